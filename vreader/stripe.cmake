# Real magnetic-stripe readers as device instances: keyboard-wedge swipe
# readers through libevdev (src/hid) and MSR605-family reader/writers on a
# serial line (src/msr). libevdev comes through pkg-config (Debian:
# libevdev-dev); without it the library lists no keyboard-wedge reader but
# still replays recorded swipes.
target_sources(kvo_vreader PRIVATE
  src/hid/keylayout.cpp src/hid/keylayout.h
  src/hid/swipedecoder.cpp src/hid/swipedecoder.h
  src/msr/protocol.cpp src/msr/protocol.h)

if(BUILD_TESTING)
  add_executable(kvo_vreader_stripe_tests
    tests/stripe_decode_test.cpp)
  target_link_libraries(kvo_vreader_stripe_tests PRIVATE kvo_vreader nlohmann_json::nlohmann_json
    GTest::gtest_main)
  target_include_directories(kvo_vreader_stripe_tests PRIVATE src)
  gtest_discover_tests(kvo_vreader_stripe_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120)
endif()
