# Real magnetic-stripe readers as device instances: keyboard-wedge swipe
# readers through libevdev (src/hid) and MSR605-family reader/writers on a
# serial line (src/msr). libevdev comes through pkg-config (Debian:
# libevdev-dev); without it the library lists no keyboard-wedge reader but
# still replays recorded swipes.
target_sources(kvo_vreader PRIVATE
  src/api/stripeinstances.cpp src/api/stripeinstances.h
  src/config/stripeconfig.cpp src/config/stripeconfig.h
  src/model/swipereader.cpp src/model/swipereader.h
  src/msr/msrreader.cpp src/msr/msrreader.h
  src/msr/serialline.cpp src/msr/serialline.h
  src/hid/keylayout.cpp src/hid/keylayout.h
  src/hid/swipedecoder.cpp src/hid/swipedecoder.h
  src/msr/protocol.cpp src/msr/protocol.h)

# An MSR605-family reader/writer on a pseudo-terminal, for the tests and
# for trying the program without one. It lands in bin/ of the build, where
# the tests look for it.
add_library(kvo_msrsim STATIC tools/msrsim/simulator.cpp tools/msrsim/simulator.h)
target_include_directories(kvo_msrsim PUBLIC src tools/msrsim)
target_link_libraries(kvo_msrsim PUBLIC kvo_vreader Threads::Threads)
add_executable(vreader-msrsim tools/msrsim/main.cpp)
target_link_libraries(vreader-msrsim PRIVATE kvo_msrsim)
set_target_properties(vreader-msrsim PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
target_compile_definitions(vreader-msrsim PRIVATE KVO_MSRSIM_VERSION="${PELMORA_VERSION}")
install(TARGETS vreader-msrsim RUNTIME DESTINATION bin)
configure_file(tools/msrsim/vreader-msrsim.1 ${CMAKE_CURRENT_BINARY_DIR}/man/vreader-msrsim.1 @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/vreader-msrsim.1 DESTINATION share/man/man1)

if(BUILD_TESTING)
  add_executable(kvo_vreader_stripe_tests
    tests/stripe_decode_test.cpp
    tests/msr_reader_test.cpp)
  target_link_libraries(kvo_vreader_stripe_tests PRIVATE kvo_msrsim nlohmann_json::nlohmann_json
    GTest::gtest_main)
  target_include_directories(kvo_vreader_stripe_tests PRIVATE src)
  gtest_discover_tests(kvo_vreader_stripe_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120)
endif()
