// What the reader derives from an ATR: protocols, factors, waiting times,
// T=1 parameters and voltage, with the defaults for absent bytes.
#include "kvo_atr/interpret.h"

#include <gtest/gtest.h>

#include <string>

#include "atr_cases.h"
#include "kvo_atr/record.h"

namespace kvo::atr::test {
namespace {

struct InterpretCase {
  const char *name;
  std::string_view hex;
  bool t0, t1;
  std::uint8_t fiCode, diCode;
  std::uint16_t clocksPerBit;
  std::uint8_t n, wi, cwi, bwi, ifsc;
  Edc edc;
  std::uint8_t voltage;
};

void PrintTo(const InterpretCase &c, std::ostream *os) { *os << c.name; }

class AtrInterpretTable : public ::testing::TestWithParam<InterpretCase> {};

TEST_P(AtrInterpretTable, Parameters) {
  const InterpretCase &c = GetParam();
  const ParseOutcome parsed = ParseAtr(Hex(c.hex));
  ASSERT_TRUE(HasStructure(parsed.result)) << ResultName(parsed.result);
  const Parameters p = Interpret(parsed.atr);
  EXPECT_EQ(p.Supports(0), c.t0);
  EXPECT_EQ(p.Supports(1), c.t1);
  EXPECT_EQ(p.fiCode, c.fiCode);
  EXPECT_EQ(p.diCode, c.diCode);
  EXPECT_EQ(p.clocksPerBit, c.clocksPerBit);
  EXPECT_EQ(p.n, c.n);
  EXPECT_EQ(p.wi, c.wi);
  EXPECT_EQ(p.cwi, c.cwi);
  EXPECT_EQ(p.bwi, c.bwi);
  EXPECT_EQ(p.ifsc, c.ifsc);
  EXPECT_EQ(p.edc, c.edc);
  EXPECT_EQ(p.voltageCode, c.voltage);
}

const InterpretCase kInterpretCases[] = {
    // name, hex, T=0, T=1, FI, DI, F/D, N, WI, CWI, BWI, IFSC, EDC, voltage
    {"T0PlainAllDefaults", kT0Plain, true, false, 1, 1, 372, 0, 10, 13, 4, 32,
     Edc::Lrc, kVoltage5},
    {"T0GuardTimeZero", kT0Guard, true, false, 1, 1, 372, 0, 10, 13, 4, 32,
     Edc::Lrc, kVoltage5},
    {"T1SpecificBytesAtLevel3", kT1, false, true, 1, 3, 93, 0, 10, 5, 4, 254,
     Edc::Lrc, kVoltage5},
    {"T0AndT1", kBoth, true, true, 9, 6, 16, 0, 20, 5, 4, 254, Edc::Crc,
     kVoltage3Or5},
    // TB4/TA4/TC4 also follow T=1 but only the first of each counts.
    {"FirstT1BytesWin", kLongest, true, true, 1, 1, 372, 0, 10, 5, 4, 254,
     Edc::Crc, kVoltage5},
    // TC1 = FF: N as sent (minimum guard time).
    {"ExtraGuardTime", "3B 40 FF", true, false, 1, 1, 372, 255, 10, 13, 4, 32,
     Edc::Lrc, kVoltage5},
    // TC2 after a TD1 naming T=1 is no T=0 waiting integer; TC3 for T=1 with
    // bit 1 clear is LRC.
    {"Tc2AfterT1IsNotWi", "3B 80 C1 30 61 02 00 12", false, true, 1, 1, 372, 0,
     10, 2, 0, 32, Edc::Lrc, kVoltage5},
    // TD1 naming T=1 alone: TB2 and TC2 are not T=1's bytes.
    {"Level2IsNotT1Specific", "3B 80 61 45 01 A5", false, true, 1, 1, 372, 0,
     10, 13, 4, 32, Edc::Lrc, kVoltage5},
    // T=14 only: neither flag.
    {"OtherProtocolOnly", "3B 80 0E 8E", false, false, 1, 1, 372, 0, 10, 13, 4,
     32, Edc::Lrc, kVoltage5},
    // Class indicator after T=15; T=15 offers no protocol, T=0 comes from TD1.
    {"ClassA", "3B 80 80 1F 01 1E", true, false, 1, 1, 372, 0, 10, 13, 4, 32,
     Edc::Lrc, kVoltage5},
    {"ClassB", "3B 80 80 1F 02 1D", true, false, 1, 1, 372, 0, 10, 13, 4, 32,
     Edc::Lrc, kVoltage3},
    {"ClassAB", "3B 80 80 1F 03 1C", true, false, 1, 1, 372, 0, 10, 13, 4, 32,
     Edc::Lrc, kVoltage3Or5},
    {"ClassABWithClockStop", "3B 80 80 1F 43 5C", true, false, 1, 1, 372, 0, 10,
     13, 4, 32, Edc::Lrc, kVoltage3Or5},
    {"ClassC", "3B 80 80 1F 04 1B", true, false, 1, 1, 372, 0, 10, 13, 4, 32,
     Edc::Lrc, kVoltageNone},
};

INSTANTIATE_TEST_SUITE_P(Atrs, AtrInterpretTable,
                         ::testing::ValuesIn(kInterpretCases),
                         [](const auto &param_info) {
                           return std::string(param_info.param.name);
                         });

TEST(AtrInterpret, InverseConventionFromTs) {
  EXPECT_TRUE(Interpret(ParseAtr(Hex(kInverse)).atr).inverse);
  EXPECT_FALSE(Interpret(ParseAtr(Hex(kT0Guard)).atr).inverse);
}

TEST(AtrInterpret, OnlyTheFirstClassIndicatorCounts) {
  // TD2 = 9F: TA3 = 02 (B), TD3 = 1F: TA4 = 01 (A).
  const Parameters p = Interpret(ParseAtr(Hex("3B 80 80 9F 02 1F 01 83")).atr);
  ASSERT_TRUE(p.classIndicator);
  EXPECT_EQ(*p.classIndicator, 0x02);
  EXPECT_EQ(p.voltageCode, kVoltage3);
}

// Clock cycles per bit as the reader reports them for a TA1 value.
struct RateCase {
  std::uint8_t ta1;
  std::uint16_t clocksPerBit;
};

TEST(AtrClockCyclesPerBit, FromTa1) {
  const RateCase cases[] = {
      {0x11, 372},
      {0x13, 93},
      {0x18, 31},
      {0x95, 32},
      {0x96, 16},
      {0x01, 372},   // FI 0 is 372 too, only fmax differs
      {0xD1, 2048},  // largest value
      {0x14, 46},    // 372/8 = 46.5, half to the even neighbour
      {0x44, 140},   // 1116/8 = 139.5, half to the even neighbour
      {0x29, 28},    // 558/20 = 27.9
      // RFU codes give 0 rather than a made-up rate.
      {0x71, 0},
      {0x81, 0},
      {0xE1, 0},
      {0xF1, 0},
      {0x10, 0},
      {0x1A, 0},
      {0x1F, 0},
  };
  for (const RateCase &c : cases) {
    const std::vector<std::uint8_t> atr = {0x3B, 0x10, c.ta1};
    EXPECT_EQ(ClockCyclesPerBit(atr), c.clocksPerBit)
        << "TA1 " << std::hex << int(c.ta1);
  }
  EXPECT_EQ(ClockCyclesPerBit(Hex(kT0Plain)), 372) << "no TA1";
  EXPECT_EQ(ClockCyclesPerBit(Hex("3B 10")), 0) << "TA1 promised but missing";
  EXPECT_EQ(ClockCyclesPerBit({}), 0);
}

TEST(AtrFactorTables, RfuEntriesAreZero) {
  for (std::uint8_t code : {7, 8, 14, 15})
    EXPECT_EQ(FiForCode(code).fi, 0) << int(code);
  for (std::uint8_t code : {0, 10, 11, 12, 13, 14, 15})
    EXPECT_EQ(DiForCode(code), 0) << int(code);
  EXPECT_EQ(FiForCode(16).fi, 0);
  EXPECT_EQ(DiForCode(200), 0);
  EXPECT_EQ(FiForCode(10).fmax100kHz, 75);
  EXPECT_EQ(DiForCode(8), 12);
  EXPECT_EQ(DiForCode(9), 20);
}

TEST(AtrVoltageCode, MapsClassCombinations) {
  EXPECT_EQ(VoltageCodeForClasses(0x01), kVoltage5);
  EXPECT_EQ(VoltageCodeForClasses(0x02), kVoltage3);
  EXPECT_EQ(VoltageCodeForClasses(0x03), kVoltage3Or5);
  EXPECT_EQ(VoltageCodeForClasses(0x07), kVoltage3Or5);
  EXPECT_EQ(VoltageCodeForClasses(0x06), kVoltage3);
  EXPECT_EQ(VoltageCodeForClasses(0xC1), kVoltage5)
      << "clock stop bits are not classes";
  EXPECT_EQ(VoltageCodeForClasses(0x04), kVoltageNone);
  EXPECT_EQ(VoltageCodeForClasses(0x00), kVoltageNone);
  EXPECT_EQ(VoltageCodeForClasses(0x05), kVoltageNone) << "A+C is RFU";
  EXPECT_EQ(VoltageCodeForClasses(0x09), kVoltageNone) << "bit 4 is RFU";
}

}  // namespace
}  // namespace kvo::atr::test
