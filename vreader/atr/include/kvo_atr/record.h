// The reader's ATR parameter record (smart-card interface, property 64) and
// its clock-cycles-per-bit value (property 58), built from a card's ATR.
//
// Layout, one byte per offset (all other offsets are 0):
//   0 TS                         1 T0
//   2/3 TA1 present/value        4/5 TB1 present/value
//   6/7 TC1 present/value        8/9 TD1 present/value
//   10/11 TA2 present/value      12/13 TB2 present/value
//   14/15 TC2 present/value      16/17 TD2 present/value
//   18/19 TCK present/value      (present: 1, absent: 0 with value 0)
//   20 number of historical bytes (at most 15), 21..35 the historical bytes
//   36 TCK check: 0 absent, 1 correct, 2 wrong
//   37 T=0 offered (1/0)         38 T=1 offered (1/0)
//   39 parse result (ParseResult value)
//   40 ATR length in bytes (TS through TCK)
//   41 IFSC (first TA for T=1, default 32)
//   42/43 clock cycles per bit F/D, least significant byte first (0 = RFU)
//   44/45 Fi, least significant byte first (0 = RFU code)
//   46 Di (0 = RFU code)         47 fmax in units of 100 kHz (0 = RFU)
//   48 convention: 1 inverse, 0 direct
//   49 FI code                   50 DI code
//   51/52 class indicator present/value (first TA for T=15, as received)
//   53 N (TC1, default 0)
//   54/55 protocols offered: bit T set for T=0..14, bit 15 for global bytes
//         (T=15); least significant byte first
//   56 number of interface byte levels
//   60 WI (default 10)
//   62 voltage code: 1 "5 Volt" (class A), 2 "3 Volt" (class B),
//      3 "3 or 5 Volt" (A and B), 0 none (see VoltageCodeForClasses)
//   64 CWI (default 13)          65 BWI (default 4)
//   66 EDC: 1 CRC, 0 LRC
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kvo_atr/atr.h"

namespace kvo::atr {

inline constexpr std::size_t kRecordLength = 72;

namespace offset {
inline constexpr std::size_t kTs = 0;
inline constexpr std::size_t kT0 = 1;
inline constexpr std::size_t kTa1 =
    2;  // presence; value at +1, then TB1, TC1 ...
inline constexpr std::size_t kTckPresent = 18;
inline constexpr std::size_t kTck = 19;
inline constexpr std::size_t kHistoricalCount = 20;
inline constexpr std::size_t kHistorical = 21;
inline constexpr std::size_t kMaxHistorical = 15;
inline constexpr std::size_t kTckCheck = 36;
inline constexpr std::size_t kT0Offered = 37;
inline constexpr std::size_t kT1Offered = 38;
inline constexpr std::size_t kParseResult = 39;
inline constexpr std::size_t kAtrLength = 40;
inline constexpr std::size_t kIfsc = 41;
inline constexpr std::size_t kClocksPerBit = 42;
inline constexpr std::size_t kFi = 44;
inline constexpr std::size_t kDi = 46;
inline constexpr std::size_t kFmax = 47;
inline constexpr std::size_t kConvention = 48;
inline constexpr std::size_t kFiCode = 49;
inline constexpr std::size_t kDiCode = 50;
inline constexpr std::size_t kClassIndicatorPresent = 51;
inline constexpr std::size_t kClassIndicator = 52;
inline constexpr std::size_t kN = 53;
inline constexpr std::size_t kProtocols = 54;
inline constexpr std::size_t kLevels = 56;
inline constexpr std::size_t kWi = 60;
inline constexpr std::size_t kVoltage = 62;
inline constexpr std::size_t kCwi = 64;
inline constexpr std::size_t kBwi = 65;
inline constexpr std::size_t kEdc = 66;
}  // namespace offset

inline constexpr std::uint8_t kTckAbsent = 0;
inline constexpr std::uint8_t kTckCorrect = 1;
inline constexpr std::uint8_t kTckWrong = 2;

// The record for a parse outcome. When the parse could not complete the
// structure (HasStructure false), the record holds only the bytes read before
// the failure, the result code and zeros for every interpreted value (no
// protocol, no voltage): a reader should then rather refuse the request.
std::vector<std::uint8_t> BuildParameterRecord(const ParseOutcome &parsed);
// Parses and builds in one step.
std::vector<std::uint8_t> ParameterRecordForAtr(
    std::span<const std::uint8_t> atr);

// Card clock cycles per bit, Fi/Di from TA1 rounded to a whole number (372
// without TA1), 0 when TA1 holds an RFU code or the ATR has no structure.
std::uint16_t ClockCyclesPerBit(std::span<const std::uint8_t> atr);

}  // namespace kvo::atr
