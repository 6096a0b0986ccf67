// ATRs shared by the decoder's tests, written as hex text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "kvo_atr/report.h"

namespace kvo::atr::test {

// T=0 only, no interface bytes, two historical bytes.
inline constexpr std::string_view kT0Plain = "3B 02 14 50";
// T=0 only with TB1 and TC1, five historical bytes.
inline constexpr std::string_view kT0Guard = "3B 65 00 00 9C 11 01 01 03";
// T=1 only: TA1 13, TD1/TD2 naming T=1, IFSC FE, TB3 45, eight historical
// bytes.
inline constexpr std::string_view kT1 =
    "3B F8 13 00 00 81 31 FE 45 4A 43 4F 50 76 32 34 31 B7";
// T=0 (with TC2 = WI 20) and T=1 (TA3, TB3, TC3 CRC), then class A+B after
// T=15.
inline constexpr std::string_view kBoth =
    "3B 9F 96 C0 14 F1 FE 45 01 1F 03 80 31 A0 73 BE 21 13 67 44 01 02 03 04 "
    "05 06 40";
// The longest ATR: 33 bytes, four levels, fifteen historical bytes.
inline constexpr std::string_view kLongest =
    "3B FF 11 00 00 E0 00 0A F1 FE 45 01 F1 20 55 00 01 "
    "80 31 A0 73 BE 21 13 67 44 01 02 03 04 05 07 01";
// Inverse convention, T=0 only.
inline constexpr std::string_view kInverse = "3F 65 25 00 2C 09 69 90 00";

inline std::vector<std::uint8_t> Hex(std::string_view text) {
  const auto bytes = ParseHexText(text);
  EXPECT_TRUE(bytes.has_value()) << "bad hex in test: " << text;
  return bytes.value_or(std::vector<std::uint8_t>{});
}

}  // namespace kvo::atr::test
