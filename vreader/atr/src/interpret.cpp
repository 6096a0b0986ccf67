#include "kvo_atr/interpret.h"

#include <array>

namespace kvo::atr {
namespace {

// 7816-3 8.3, table 7: Fi and fmax (MHz x 10) by FI code; 7, 8, E, F are RFU.
constexpr std::array<FiEntry, 16> kFiTable = {{
    {372, 40},
    {372, 50},
    {558, 60},
    {744, 80},
    {1116, 120},
    {1488, 160},
    {1860, 200},
    {0, 0},
    {0, 0},
    {512, 50},
    {768, 75},
    {1024, 100},
    {1536, 150},
    {2048, 200},
    {0, 0},
    {0, 0},
}};

// 7816-3 8.3, table 8: Di by DI code; 0 and A..F are RFU.
constexpr std::array<std::uint8_t, 16> kDiTable = {
    0, 1, 2, 4, 8, 16, 32, 64, 12, 20, 0, 0, 0, 0, 0, 0,
};

// 7816-3 8.2.3: bits 1..4 of TD give the protocol type T.
constexpr std::uint8_t kProtocolMask = 0x0F;
// 7816-3 11.4: bit 1 of the first TC for T=1 selects CRC (1) or LRC (0).
constexpr std::uint8_t kEdcCrcBit = 0x01;
// 7816-3 11.4: the first TB for T=1 holds BWI in bits 5..8, CWI in bits 1..4.
constexpr unsigned kBwiShift = 4;
constexpr std::uint8_t kCwiMask = 0x0F;

unsigned HighNibble(std::uint8_t b) { return b >> 4; }
unsigned LowNibble(std::uint8_t b) { return b & 0x0Fu; }

}  // namespace

FiEntry FiForCode(std::uint8_t fiCode) {
  return fiCode < kFiTable.size() ? kFiTable[fiCode] : FiEntry{0, 0};
}

std::uint8_t DiForCode(std::uint8_t diCode) {
  return diCode < kDiTable.size() ? kDiTable[diCode] : 0;
}

std::uint16_t ClocksPerBitForCodes(std::uint8_t fiCode, std::uint8_t diCode) {
  const unsigned fi = FiForCode(fiCode).fi;
  const unsigned di = DiForCode(diCode);
  if (fi == 0 || di == 0) return 0;
  unsigned q = fi / di;
  const unsigned twiceRest = 2 * (fi % di);
  if (twiceRest > di || (twiceRest == di && (q & 1u) != 0)) ++q;
  return static_cast<std::uint16_t>(q);
}

std::uint8_t VoltageCodeForClasses(std::uint8_t classIndicator) {
  switch (classIndicator & kClassIndicatorMask) {
    case kClassA:
      return kVoltage5;
    case kClassB:
      return kVoltage3;
    case kClassA | kClassB:
      return kVoltage3Or5;
    // The record has no code for 1.8 V: a card that also takes class C is
    // shown by the classes it shares with the codes (A+B+C as "3 or 5 Volt",
    // B+C as "3 Volt").
    case kClassA | kClassB | kClassC:
      return kVoltage3Or5;
    case kClassB | kClassC:
      return kVoltage3;
    // Class C alone and the RFU combinations (none, A+C, bits 4..6) have no
    // code: the reader reports none rather than guess.
    default:
      return kVoltageNone;
  }
}

Parameters Interpret(const Atr &atr) {
  Parameters p;
  p.inverse = atr.ts == kTsInverse;

  const InterfaceGroup *first = atr.Level(1);
  const InterfaceGroup *second = atr.Level(2);

  // 7816-3 8.2.3: without TD1 only T=0 is offered; otherwise each TD names one.
  p.protocols = (first && first->td) ? 0 : 1;
  for (const InterfaceGroup &g : atr.groups) {
    if (g.td)
      p.protocols |= static_cast<std::uint16_t>(1u << (*g.td & kProtocolMask));
  }

  if (first && first->ta) {
    p.fiCode = static_cast<std::uint8_t>(HighNibble(*first->ta));
    p.diCode = static_cast<std::uint8_t>(LowNibble(*first->ta));
  }
  const FiEntry fi = FiForCode(p.fiCode);
  p.fi = fi.fi;
  p.fmax100kHz = fi.fmax100kHz;
  p.di = DiForCode(p.diCode);
  p.clocksPerBit = ClocksPerBitForCodes(p.fiCode, p.diCode);

  if (first && first->tc) p.n = *first->tc;
  // 7816-3 10.2: TC2 is the waiting integer of T=0, so it counts only when
  // TD1 names T=0.
  if (second && second->tc && first->td && (*first->td & kProtocolMask) == 0)
    p.wi = *second->tc;

  // 7816-3 11.4 and 8.3: the bytes specific to T=1 and the global bytes after
  // T=15 start at level 3 (level 2 holds the global TA2/TB2 and T=0's TC2).
  bool t1Ta = false, t1Tb = false, t1Tc = false;
  for (std::size_t i = 3; i <= atr.groups.size(); ++i) {
    const InterfaceGroup &prev = atr.groups[i - 2];
    const InterfaceGroup &g = atr.groups[i - 1];
    if (!prev.td)
      continue;  // a parsed ATR always has it; a hand-built one may not
    const unsigned t = *prev.td & kProtocolMask;
    if (t == 1) {
      if (g.ta && !t1Ta) {
        t1Ta = true;
        p.ifsc = *g.ta;
      }
      if (g.tb && !t1Tb) {
        t1Tb = true;
        p.bwi = static_cast<std::uint8_t>(*g.tb >> kBwiShift);
        p.cwi = static_cast<std::uint8_t>(*g.tb & kCwiMask);
      }
      if (g.tc && !t1Tc) {
        t1Tc = true;
        p.edc = (*g.tc & kEdcCrcBit) ? Edc::Crc : Edc::Lrc;
      }
    } else if (t == kGlobalBytesType && g.ta && !p.classIndicator) {
      p.classIndicator = *g.ta;
    }
  }
  // 7816-3 8.3: a card without a class indicator supports class A only, so
  // it is reported as a 5 V card.
  p.voltageCode =
      p.classIndicator ? VoltageCodeForClasses(*p.classIndicator) : kVoltage5;
  return p;
}

}  // namespace kvo::atr
