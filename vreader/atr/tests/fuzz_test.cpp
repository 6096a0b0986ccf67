// Random byte strings: the decoder must answer every one without reading
// outside it, and what it answers must add up.
#include <gtest/gtest.h>

#include <random>

#include "kvo_atr/atr.h"
#include "kvo_atr/interpret.h"
#include "kvo_atr/record.h"
#include "kvo_atr/report.h"

namespace kvo::atr::test {
namespace {

// Interface bytes announced by T0 and the TDs of a complete structure.
std::size_t InterfaceCount(const Atr &atr) {
  std::size_t n = 0;
  for (const InterfaceGroup &g : atr.groups)
    n += g.ta.has_value() + g.tb.has_value() + g.tc.has_value() +
         g.td.has_value();
  return n;
}

TEST(AtrRandomInput, EveryStringGivesAConsistentAnswer) {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<std::size_t> length(0, 40);
  for (int round = 0; round < 20000; ++round) {
    std::vector<std::uint8_t> bytes(length(rng));
    for (auto &b : bytes) b = static_cast<std::uint8_t>(byte(rng));
    // Most strings start with a valid TS so the chain parser gets exercised.
    if (!bytes.empty() && round % 4 != 0)
      bytes[0] = round % 2 ? kTsDirect : kTsInverse;
    SCOPED_TRACE(HexList(bytes));

    const ParseOutcome out = ParseAtr(bytes);
    const Atr &a = out.atr;
    if (HasStructure(out.result)) {
      EXPECT_LE(a.length, bytes.size());
      EXPECT_LE(a.length, kMaxAtrLength);
      EXPECT_EQ(a.length,
                2 + InterfaceCount(a) + a.historical.size() + (a.tck ? 1 : 0));
      EXPECT_EQ(a.historical.size(), a.t0 & 0x0Fu);
      // A bad checksum is reported before trailing bytes.
      if (out.result == ParseResult::Ok) {
        EXPECT_EQ(a.length, bytes.size());
      }
      if (out.result == ParseResult::TrailingBytes) {
        EXPECT_LT(a.length, bytes.size());
      }
      if (a.tck) {
        std::uint8_t x = 0;
        for (std::size_t i = 1; i < a.length; ++i) x ^= bytes[i];
        EXPECT_EQ(a.tckValid, x == 0);
        EXPECT_EQ(out.result == ParseResult::ChecksumError, x != 0);
      }
      const Parameters p = Interpret(a);
      EXPECT_EQ(p.clocksPerBit, ClocksPerBitForCodes(p.fiCode, p.diCode));
      EXPECT_LE(p.voltageCode, kVoltage3Or5);
    } else {
      switch (out.result) {
        case ParseResult::TooShort:
          EXPECT_LT(bytes.size(), 2u);
          break;
        case ParseResult::InvalidTs:
          EXPECT_TRUE(bytes[0] != kTsDirect && bytes[0] != kTsInverse);
          break;
        case ParseResult::TooLong:
          EXPECT_GT(bytes.size(), kMaxAtrLength);
          break;
        default:
          EXPECT_LE(bytes.size(), kMaxAtrLength) << ResultName(out.result);
          break;
      }
    }

    const std::vector<std::uint8_t> rec = BuildParameterRecord(out);
    ASSERT_EQ(rec.size(), kRecordLength);
    EXPECT_LE(rec[offset::kHistoricalCount], offset::kMaxHistorical);
    EXPECT_EQ(rec[offset::kParseResult], static_cast<std::uint8_t>(out.result));

    const std::string report = FormatReport(bytes);
    EXPECT_NE(
        report.find("Result=" + std::string(ResultName(out.result)) + "\n"),
        std::string::npos);
  }
}

// Well-formed ATRs of random shape (any chain, any K, TCK when due) parse
// back to exactly the characters they were built from.
TEST(AtrRandomInput, WellFormedAtrsRoundTrip) {
  std::mt19937 rng(7816);
  std::uniform_int_distribution<int> byte(0, 255);
  int checked = 0;
  for (int round = 0; round < 5000; ++round) {
    std::vector<std::uint8_t> bytes = {round % 2 ? kTsDirect : kTsInverse,
                                       static_cast<std::uint8_t>(byte(rng))};
    std::vector<InterfaceGroup> groups;
    bool tckDue = false;
    std::uint8_t follows = bytes[1];
    for (;;) {
      InterfaceGroup &g = groups.emplace_back();
      if (follows & 0x10)
        bytes.push_back(*(g.ta = static_cast<std::uint8_t>(byte(rng))));
      if (follows & 0x20)
        bytes.push_back(*(g.tb = static_cast<std::uint8_t>(byte(rng))));
      if (follows & 0x40)
        bytes.push_back(*(g.tc = static_cast<std::uint8_t>(byte(rng))));
      if ((follows & 0x80) == 0 || bytes.size() > kMaxAtrLength) break;
      // Let chains end now and then.
      follows = static_cast<std::uint8_t>(byte(rng) &
                                          (groups.size() > 3 ? 0x7F : 0xFF));
      bytes.push_back(*(g.td = follows));
      if ((follows & 0x0F) != 0) tckDue = true;
      if ((follows & 0xF0) == 0)
        break;  // a TD announcing nothing ends the chain
    }
    const std::vector<std::uint8_t> historical(bytes[1] & 0x0F, 0x5A);
    bytes.insert(bytes.end(), historical.begin(), historical.end());
    if (tckDue) {
      std::uint8_t x = 0;
      for (std::size_t i = 1; i < bytes.size(); ++i) x ^= bytes[i];
      bytes.push_back(x);
    }
    if (bytes.size() > kMaxAtrLength) continue;
    SCOPED_TRACE(HexList(bytes));
    ++checked;

    const ParseOutcome out = ParseAtr(bytes);
    ASSERT_EQ(out.result, ParseResult::Ok) << ResultName(out.result);
    EXPECT_EQ(out.atr.length, bytes.size());
    EXPECT_EQ(out.atr.historical, historical);
    EXPECT_EQ(out.atr.tck.has_value(), tckDue);
    ASSERT_EQ(out.atr.groups.size(), groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
      EXPECT_EQ(out.atr.groups[i].ta, groups[i].ta);
      EXPECT_EQ(out.atr.groups[i].tb, groups[i].tb);
      EXPECT_EQ(out.atr.groups[i].tc, groups[i].tc);
      EXPECT_EQ(out.atr.groups[i].td, groups[i].td);
    }
  }
  EXPECT_GT(checked, 1000)
      << "the generator should mostly stay within 33 bytes";
}

}  // namespace
}  // namespace kvo::atr::test
