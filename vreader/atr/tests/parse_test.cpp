// Splitting ATRs: results, lengths and the characters found, for real card
// shapes and for every way an ATR can be cut short or malformed.
#include <gtest/gtest.h>

#include <string>

#include "atr_cases.h"
#include "kvo_atr/atr.h"

namespace kvo::atr::test {
namespace {

constexpr int kNoTck = -1;

struct ParseCase {
  const char *name;
  std::string_view hex;
  ParseResult result;
  std::size_t length;      // ATR proper, when the structure is complete
  std::size_t levels;      // interface byte levels found
  std::size_t historical;  // historical bytes found
  int tck;                 // TCK value or kNoTck
};

void PrintTo(const ParseCase &c, std::ostream *os) { *os << c.name; }

class AtrParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(AtrParseTable, ResultAndShape) {
  const ParseCase &c = GetParam();
  const std::vector<std::uint8_t> bytes = Hex(c.hex);
  const ParseOutcome out = ParseAtr(bytes);

  EXPECT_EQ(out.result, c.result) << ResultName(out.result);
  EXPECT_EQ(out.atr.groups.size(), c.levels);
  EXPECT_EQ(out.atr.historical.size(), c.historical);
  EXPECT_EQ(out.atr.tck.has_value() ? int(*out.atr.tck) : kNoTck, c.tck);
  if (HasStructure(c.result)) {
    EXPECT_EQ(out.atr.length, c.length);
    EXPECT_EQ(out.atr.ts, bytes[0]);
    EXPECT_EQ(out.atr.t0, bytes[1]);
    EXPECT_EQ(out.atr.tckValid,
              c.tck != kNoTck && c.result != ParseResult::ChecksumError);
  }
}

const ParseCase kParseCases[] = {
    // Complete ATRs.
    {"MinimalNoInterfaceNoHistory", "3B 00", ParseResult::Ok, 2, 1, 0, kNoTck},
    {"T0Plain", kT0Plain, ParseResult::Ok, 4, 1, 2, kNoTck},
    {"T0WithGuardBytes", kT0Guard, ParseResult::Ok, 9, 1, 5, kNoTck},
    {"T1WithTck", kT1, ParseResult::Ok, 18, 3, 8, 0xB7},
    {"T0AndT1AndClass", kBoth, ParseResult::Ok, 27, 4, 15, 0x40},
    {"InverseConvention", kInverse, ParseResult::Ok, 9, 1, 5, kNoTck},
    {"ClassIndicatorOnlyNeedsTck", "3B 80 80 1F 03 1C", ParseResult::Ok, 6, 3,
     0, 0x1C},
    {"Longest33Bytes", kLongest, ParseResult::Ok, 33, 4, 15, 0x01},
    // Complete but flawed: the structure is still returned.
    {"BadTck", "3B F8 13 00 00 81 31 FE 45 4A 43 4F 50 76 32 34 31 B6",
     ParseResult::ChecksumError, 18, 3, 8, 0xB6},
    {"T0CardSendingATck", "3B 02 14 50 46", ParseResult::TrailingBytes, 4, 1, 2,
     kNoTck},
    // Nothing usable.
    {"Empty", "", ParseResult::TooShort, 0, 0, 0, kNoTck},
    {"TsOnly", "3B", ParseResult::TooShort, 0, 0, 0, kNoTck},
    {"InverseTsOnly", "3F", ParseResult::TooShort, 0, 0, 0, kNoTck},
    {"OneInvalidByte", "FF", ParseResult::InvalidTs, 0, 0, 0, kNoTck},
    {"InvalidTs", "3C 02 14 50", ParseResult::InvalidTs, 0, 0, 0, kNoTck},
    {"InverseSeenWithoutConversion", "03 02 14 50", ParseResult::InvalidTs, 0,
     0, 0, kNoTck},
    // Cut short.
    {"T0PromisesFourInterfaceBytes", "3B F8 13 00",
     ParseResult::TruncatedInterface, 0, 1, 0, kNoTck},
    {"Td1PromisesTd2", "3B 80 81", ParseResult::TruncatedInterface, 0, 2, 0,
     kNoTck},
    {"Td2PromisesTwoGetsOne", "3B 80 81 31 FE", ParseResult::TruncatedInterface,
     0, 3, 0, kNoTck},
    {"FewerHistoricalThanK", "3B 02 14", ParseResult::TruncatedHistorical, 0, 1,
     1, kNoTck},
    {"NoHistoricalAtAll", "3B 0F", ParseResult::TruncatedHistorical, 0, 1, 0,
     kNoTck},
    {"T1WithoutTck", "3B F8 13 00 00 81 31 FE 45 4A 43 4F 50 76 32 34 31",
     ParseResult::MissingTck, 0, 3, 8, kNoTck},
    {"T1NoHistoryWithoutTck", "3B 80 01", ParseResult::MissingTck, 0, 1, 0,
     kNoTck},
    // Over the 33-byte limit.
    {"ChainNeeds34Bytes",
     "3B FF 11 00 00 E0 00 0A F1 FE 45 01 F1 20 55 00 11 7F "
     "80 31 A0 73 BE 21 13 67 44 01 02 03 04 05 07 6E",
     ParseResult::TooLong, 0, 0, 0, kNoTck},
    {"Longest33PlusOne",
     "3B FF 11 00 00 E0 00 0A F1 FE 45 01 F1 20 55 00 01 "
     "80 31 A0 73 BE 21 13 67 44 01 02 03 04 05 07 01 00",
     ParseResult::TooLong, 0, 0, 0, kNoTck},
};

INSTANTIATE_TEST_SUITE_P(Atrs, AtrParseTable, ::testing::ValuesIn(kParseCases),
                         [](const auto &param_info) {
                           return std::string(param_info.param.name);
                         });

TEST(AtrParse, SplitsEveryLevelInOrder) {
  const ParseOutcome out = ParseAtr(Hex(kBoth));
  ASSERT_EQ(out.result, ParseResult::Ok);
  const Atr &a = out.atr;
  ASSERT_EQ(a.groups.size(), 4u);
  // Level 1: TA1 and TD1 (T0 = 9F).
  EXPECT_EQ(a.groups[0].ta, 0x96);
  EXPECT_FALSE(a.groups[0].tb);
  EXPECT_FALSE(a.groups[0].tc);
  EXPECT_EQ(a.groups[0].td, 0xC0);
  // Level 2: TC2 and TD2 (TD1 = C0).
  EXPECT_FALSE(a.groups[1].ta);
  EXPECT_FALSE(a.groups[1].tb);
  EXPECT_EQ(a.groups[1].tc, 0x14);
  EXPECT_EQ(a.groups[1].td, 0xF1);
  // Level 3: all four (TD2 = F1).
  EXPECT_EQ(a.groups[2].ta, 0xFE);
  EXPECT_EQ(a.groups[2].tb, 0x45);
  EXPECT_EQ(a.groups[2].tc, 0x01);
  EXPECT_EQ(a.groups[2].td, 0x1F);
  // Level 4: TA4 only (TD3 = 1F).
  EXPECT_EQ(a.groups[3].ta, 0x03);
  EXPECT_FALSE(a.groups[3].td);
  EXPECT_EQ(a.historical.front(), 0x80);
  EXPECT_EQ(a.historical.back(), 0x06);
  EXPECT_EQ(a.Level(4), &a.groups[3]);
  EXPECT_EQ(a.Level(5), nullptr);
  EXPECT_EQ(a.Level(0), nullptr);
}

TEST(AtrHexText, AcceptsBlanksOrNoneAndRejectsHalfBytes) {
  EXPECT_EQ(ParseHexText("3B 02 14 50"), ParseHexText("3b021450"));
  EXPECT_EQ(ParseHexText("3B0214\t50\n"),
            (std::vector<std::uint8_t>{0x3B, 0x02, 0x14, 0x50}));
  EXPECT_EQ(ParseHexText("  "), std::vector<std::uint8_t>{});
  EXPECT_FALSE(ParseHexText("3B 2 14"));
  EXPECT_FALSE(ParseHexText("3B021"));
  EXPECT_FALSE(ParseHexText("3B 0G"));
  EXPECT_FALSE(ParseHexText("0x3B"));
}

}  // namespace
}  // namespace kvo::atr::test
