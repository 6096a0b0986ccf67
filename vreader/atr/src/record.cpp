#include "kvo_atr/record.h"

#include <algorithm>

#include "kvo_atr/interpret.h"

namespace kvo::atr {
namespace {

void PutOptional(std::vector<std::uint8_t> &rec, std::size_t at,
                 const std::optional<std::uint8_t> &b) {
  rec[at] = b ? 1 : 0;
  rec[at + 1] = b.value_or(0);
}

void PutLe16(std::vector<std::uint8_t> &rec, std::size_t at, std::uint16_t v) {
  rec[at] = static_cast<std::uint8_t>(v & 0xFF);
  rec[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

std::vector<std::uint8_t> BuildParameterRecord(const ParseOutcome &parsed) {
  std::vector<std::uint8_t> rec(kRecordLength, 0);
  const Atr &atr = parsed.atr;

  rec[offset::kTs] = atr.ts;
  rec[offset::kT0] = atr.t0;
  // TA1..TD1 then TA2..TD2, two bytes each.
  std::size_t at = offset::kTa1;
  for (std::size_t level = 1; level <= 2; ++level) {
    const InterfaceGroup *g = atr.Level(level);
    const InterfaceGroup none;
    if (!g) g = &none;
    for (const auto *b : {&g->ta, &g->tb, &g->tc, &g->td}) {
      PutOptional(rec, at, *b);
      at += 2;
    }
  }
  PutOptional(rec, offset::kTckPresent, atr.tck);
  // 7816-3 8.2.2: K is at most 15, so the historical bytes always fit.
  const std::size_t hlen =
      std::min(atr.historical.size(), offset::kMaxHistorical);
  rec[offset::kHistoricalCount] = static_cast<std::uint8_t>(hlen);
  std::copy_n(atr.historical.begin(), hlen, rec.begin() + offset::kHistorical);
  rec[offset::kParseResult] = static_cast<std::uint8_t>(parsed.result);
  rec[offset::kAtrLength] =
      static_cast<std::uint8_t>(std::min<std::size_t>(atr.length, 0xFF));
  rec[offset::kLevels] =
      static_cast<std::uint8_t>(std::min<std::size_t>(atr.groups.size(), 0xFF));
  rec[offset::kConvention] = atr.ts == kTsInverse ? 1 : 0;

  if (!HasStructure(parsed.result)) return rec;

  rec[offset::kTckCheck] = !atr.tck       ? kTckAbsent
                           : atr.tckValid ? kTckCorrect
                                          : kTckWrong;
  const Parameters p = Interpret(atr);
  rec[offset::kT0Offered] = p.Supports(0) ? 1 : 0;
  rec[offset::kT1Offered] = p.Supports(1) ? 1 : 0;
  rec[offset::kIfsc] = p.ifsc;
  PutLe16(rec, offset::kClocksPerBit, p.clocksPerBit);
  PutLe16(rec, offset::kFi, p.fi);
  rec[offset::kDi] = p.di;
  rec[offset::kFmax] = p.fmax100kHz;
  rec[offset::kFiCode] = p.fiCode;
  rec[offset::kDiCode] = p.diCode;
  PutOptional(rec, offset::kClassIndicatorPresent, p.classIndicator);
  rec[offset::kN] = p.n;
  PutLe16(rec, offset::kProtocols, p.protocols);
  rec[offset::kWi] = p.wi;
  rec[offset::kVoltage] = p.voltageCode;
  rec[offset::kCwi] = p.cwi;
  rec[offset::kBwi] = p.bwi;
  rec[offset::kEdc] = p.edc == Edc::Crc ? 1 : 0;
  return rec;
}

std::vector<std::uint8_t> ParameterRecordForAtr(
    std::span<const std::uint8_t> atr) {
  return BuildParameterRecord(ParseAtr(atr));
}

std::uint16_t ClockCyclesPerBit(std::span<const std::uint8_t> atr) {
  const ParseOutcome parsed = ParseAtr(atr);
  if (!HasStructure(parsed.result)) return 0;
  return Interpret(parsed.atr).clocksPerBit;
}

}  // namespace kvo::atr
