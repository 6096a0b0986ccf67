// The parameter record the program reads, byte by byte.
#include "kvo_atr/record.h"

#include <gtest/gtest.h>

#include <map>

#include "atr_cases.h"

namespace kvo::atr::test {
namespace {

// Checks the listed offsets and that every offset not listed is 0.
void ExpectRecord(const std::vector<std::uint8_t> &rec,
                  const std::map<std::size_t, std::uint8_t> &expected) {
  ASSERT_EQ(rec.size(), kRecordLength);
  for (std::size_t i = 0; i < rec.size(); ++i) {
    const auto it = expected.find(i);
    EXPECT_EQ(int(rec[i]), it == expected.end() ? 0 : int(it->second))
        << "offset " << i;
  }
}

TEST(AtrParameterRecord, T0CardWithoutInterfaceBytes) {
  ExpectRecord(
      ParameterRecordForAtr(Hex(kT0Plain)),
      {
          {0, 0x3B},        {1, 0x02},  // TS, T0; every interface byte absent
          {20, 2},          {21, 0x14},     {22, 0x50},  // historical bytes
          {37, 1},                                       // T=0 only
          {40, 4},                                       // ATR length
          {41, 32},                                      // IFSC default
          {42, 372 & 0xFF}, {43, 372 >> 8},              // F/D
          {44, 372 & 0xFF}, {45, 372 >> 8},              // Fi
          {46, 1},          {47, 50},                    // Di, fmax 5 MHz
          {49, 1},          {50, 1},                     // FI, DI codes
          {54, 0x01},                                    // protocols: T=0
          {56, 1},                                       // one level
          {60, 10},                                      // WI
          {62, 1},                    // class A by default: "5 Volt"
          {64, 13},         {65, 4},  // CWI, BWI defaults
      });
}

TEST(AtrParameterRecord, T0AndT1CardWithClassIndicator) {
  ExpectRecord(
      ParameterRecordForAtr(Hex(kBoth)),
      {
          {0, 0x3B},        {1, 0x9F},         {2, 1},
          {3, 0x96},                     // TA1
          {8, 1},           {9, 0xC0},   // TD1
          {14, 1},          {15, 0x14},  // TC2
          {16, 1},          {17, 0xF1},  // TD2
          {18, 1},          {19, 0x40},  // TCK
          {20, 15},         {21, 0x80},        {22, 0x31},
          {23, 0xA0},       {24, 0x73},        {25, 0xBE},
          {26, 0x21},       {27, 0x13},        {28, 0x67},
          {29, 0x44},       {30, 0x01},        {31, 0x02},
          {32, 0x03},       {33, 0x04},        {34, 0x05},
          {35, 0x06},       {36, kTckCorrect}, {37, 1},
          {38, 1},          {40, 27},          {41, 0xFE},
          {42, 16},  // 512/32
          {44, 512 & 0xFF}, {45, 512 >> 8},    {46, 32},
          {47, 50},         {49, 9},           {50, 6},
          {51, 1},          {52, 0x03},  // class indicator
          {54, 0x03},       {55, 0x80},  // T=0, T=1, global bytes (T=15)
          {56, 4},          {60, 20},          {62, 3},  // "3 or 5 Volt"
          {64, 5},          {65, 4},           {66, 1},  // CRC
      });
}

TEST(AtrParameterRecord, InverseConventionAndGuardTime) {
  const std::vector<std::uint8_t> rec = ParameterRecordForAtr(Hex(kInverse));
  EXPECT_EQ(rec[offset::kTs], 0x3F);
  EXPECT_EQ(rec[offset::kConvention], 1);
  EXPECT_EQ(rec[4], 1) << "TB1 present";
  EXPECT_EQ(rec[5], 0x25);
  EXPECT_EQ(rec[6], 1) << "TC1 present even though it is 00";
  EXPECT_EQ(rec[7], 0x00);
  EXPECT_EQ(rec[offset::kN], 0);
}

TEST(AtrParameterRecord, BadTckStillGivesTheRecordWithTheFlag) {
  const std::vector<std::uint8_t> rec = ParameterRecordForAtr(
      Hex("3B F8 13 00 00 81 31 FE 45 4A 43 4F 50 76 32 34 31 B6"));
  EXPECT_EQ(rec[offset::kParseResult],
            static_cast<std::uint8_t>(ParseResult::ChecksumError));
  EXPECT_EQ(rec[offset::kTckCheck], kTckWrong);
  EXPECT_EQ(rec[offset::kTckPresent], 1);
  EXPECT_EQ(rec[offset::kTck], 0xB6);
  EXPECT_EQ(rec[offset::kT1Offered], 1);
  EXPECT_EQ(rec[offset::kDiCode], 3);
  EXPECT_EQ(rec[offset::kCwi], 5);
}

TEST(AtrParameterRecord, FailedParseKeepsBytesReadButClaimsNothing) {
  // TD1 promises TD2 which never came: TD1 shows, no protocol or voltage is
  // claimed.
  const std::vector<std::uint8_t> rec = ParameterRecordForAtr(Hex("3B 80 81"));
  ASSERT_EQ(rec.size(), kRecordLength);
  EXPECT_EQ(rec[offset::kParseResult],
            static_cast<std::uint8_t>(ParseResult::TruncatedInterface));
  EXPECT_EQ(rec[offset::kTs], 0x3B);
  EXPECT_EQ(rec[8], 1);
  EXPECT_EQ(rec[9], 0x81);
  EXPECT_EQ(rec[offset::kT0Offered], 0);
  EXPECT_EQ(rec[offset::kT1Offered], 0);
  EXPECT_EQ(rec[offset::kVoltage], 0);
  EXPECT_EQ(rec[offset::kClocksPerBit], 0);

  const std::vector<std::uint8_t> empty = ParameterRecordForAtr({});
  ASSERT_EQ(empty.size(), kRecordLength);
  EXPECT_EQ(empty[offset::kParseResult],
            static_cast<std::uint8_t>(ParseResult::TooShort));
}

}  // namespace
}  // namespace kvo::atr::test
