# PC/SC readers as device instances. The library lists every reader pcscd
# reports (src/pcsc) and serves its card; vreader-vicc puts a demo card of
# the virtual reader into a real PC/SC stack through vsmartcard's vpcd, for
# the tests. pcsc-lite comes through pkg-config; a machine without it
# builds a library that lists no PC/SC instance.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(PCSCLITE QUIET IMPORTED_TARGET GLOBAL libpcsclite)
endif()

target_sources(kvo_vreader PRIVATE
  src/pcsc/pcscapi.h
  src/pcsc/cardworker.cpp src/pcsc/cardworker.h
  src/pcsc/contactinterface.cpp src/pcsc/contactinterface.h
  src/pcsc/contactlessdata.cpp src/pcsc/contactlessdata.h
  src/pcsc/contactlessfield.cpp src/pcsc/contactlessfield.h
  src/pcsc/exchange.cpp src/pcsc/exchange.h
  src/pcsc/pcscdevice.cpp src/pcsc/pcscdevice.h
  src/pcsc/pcscinstances.cpp src/pcsc/pcscinstances.h
  src/pcsc/readergroups.cpp src/pcsc/readergroups.h)
if(PCSCLITE_FOUND)
  target_sources(kvo_vreader PRIVATE src/pcsc/pcsclite.cpp)
  target_link_libraries(kvo_vreader PRIVATE PkgConfig::PCSCLITE)
else()
  message(STATUS "pcsc-lite not found (pkg-config libpcsclite): no PC/SC instances")
  target_sources(kvo_vreader PRIVATE src/pcsc/pcscnone.cpp)
endif()

# The card tool links the reader's own chip and configuration code. It lands
# in bin/ of the build, where the tests look for it.
add_library(kvo_vicc STATIC
  tools/vcard/cardsource.cpp tools/vcard/cardsource.h
  tools/vcard/options.cpp tools/vcard/options.h
  tools/vcard/picc.cpp tools/vcard/picc.h
  tools/vcard/virtualicc.cpp tools/vcard/virtualicc.h
  tools/vcard/vpcdlink.cpp tools/vcard/vpcdlink.h)
target_include_directories(kvo_vicc PUBLIC src tools/vcard)
target_link_libraries(kvo_vicc PUBLIC kvo_vreader nlohmann_json::nlohmann_json kvo_atr)

add_executable(vreader-vicc tools/vcard/main.cpp)
target_link_libraries(vreader-vicc PRIVATE kvo_vicc)
set_target_properties(vreader-vicc PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
install(TARGETS vreader-vicc RUNTIME DESTINATION bin)

if(BUILD_TESTING)
  # Tests of the PC/SC side: with stand-ins for pcscd, and against a real
  # pcscd with vpcd (scripts/pcscd-test-env.sh), which they skip without.
  add_executable(kvo_vreader_pcsc_tests
    tests/pcsc_config_test.cpp
    tests/pcsc_contactless_test.cpp
    tests/pcsc_exchange_test.cpp
    tests/pcsc_device_test.cpp tests/pcsc_fake.h
    tests/pcsc_field_test.cpp
    tests/pcsc_instances_test.cpp
    tests/pcsc_vicc_test.cpp
    tests/pcsc_stack_test.cpp tests/pcsc_stack.h
    tests/vicc_options_test.cpp)
  target_link_libraries(kvo_vreader_pcsc_tests PRIVATE kvo_vicc GTest::gtest_main)
  add_dependencies(kvo_vreader_pcsc_tests vreader-vicc)
  gtest_discover_tests(kvo_vreader_pcsc_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120)
endif()
