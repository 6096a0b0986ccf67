// What a parsed ATR announces: protocols, transmission factors, guard and
// waiting times, the T=1 block parameters and the card's voltage classes.
// Every value falls back to the default 7816-3 gives when its byte is absent.
#pragma once

#include <cstdint>
#include <optional>

#include "kvo_atr/atr.h"

namespace kvo::atr {

// 7816-3 8.3: TA1 absent means FI code 1 (Fi 372).
inline constexpr std::uint8_t kDefaultFiCode = 1;
// 7816-3 8.3: TA1 absent means DI code 1 (Di 1).
inline constexpr std::uint8_t kDefaultDiCode = 1;
// 7816-3 8.3: TC1 absent means no extra guard time.
inline constexpr std::uint8_t kDefaultN = 0;
// 7816-3 10.2: TC2 absent means WI 10.
inline constexpr std::uint8_t kDefaultWi = 10;
// 7816-3 11.4: no TB for T=1 means CWI 13.
inline constexpr std::uint8_t kDefaultCwi = 13;
// 7816-3 11.4: no TB for T=1 means BWI 4.
inline constexpr std::uint8_t kDefaultBwi = 4;
// 7816-3 11.4: no TA for T=1 means IFSC 32.
inline constexpr std::uint8_t kDefaultIfsc = 32;
// 7816-3 8.2.3: T=15 is no protocol; it introduces global interface bytes.
inline constexpr std::uint8_t kGlobalBytesType = 15;

// Voltage classes of the first TA for T=15 (7816-3 8.3), one bit each.
inline constexpr std::uint8_t kClassA = 0x01;  // 5 V
inline constexpr std::uint8_t kClassB = 0x02;  // 3 V
inline constexpr std::uint8_t kClassC = 0x04;  // 1.8 V
// 7816-3 8.3: bits 1..6 of that TA are the class indicator Y.
inline constexpr std::uint8_t kClassIndicatorMask = 0x3F;

// Voltage codes of the reader's parameter record.
inline constexpr std::uint8_t kVoltageNone = 0;
inline constexpr std::uint8_t kVoltage5 = 1;     // class A only
inline constexpr std::uint8_t kVoltage3 = 2;     // class B only
inline constexpr std::uint8_t kVoltage3Or5 = 3;  // classes A and B

enum class Edc : std::uint8_t { Lrc = 0, Crc = 1 };

// One entry of the 7816-3 Fi table (table 7); fi 0 marks an RFU code.
struct FiEntry {
  std::uint16_t fi;
  // Maximum clock frequency in units of 100 kHz (0 for RFU).
  std::uint8_t fmax100kHz;
};

// Fi and fmax for an FI code (bits 5..8 of TA1); codes above 15 read as RFU.
FiEntry FiForCode(std::uint8_t fiCode);
// Di for a DI code (bits 1..4 of TA1), 0 for RFU codes.
std::uint8_t DiForCode(std::uint8_t diCode);
// Clock cycles per bit, Fi/Di rounded to the nearest whole number (a half
// goes to the even neighbour, as everywhere in the program); 0 when either
// code is RFU.
std::uint16_t ClocksPerBitForCodes(std::uint8_t fiCode, std::uint8_t diCode);
// The record's voltage code for a class indicator (bits 1..6 used).
std::uint8_t VoltageCodeForClasses(std::uint8_t classIndicator);

struct Parameters {
  bool inverse = false;
  // Bit T set for each protocol T a TD names (bit 0 also when TD1 is
  // absent); bit 15 when a TD introduces global bytes with T=15.
  std::uint16_t protocols = 1;
  std::uint8_t fiCode = kDefaultFiCode;
  std::uint8_t diCode = kDefaultDiCode;
  std::uint16_t fi = 372;            // 0 when FI is RFU
  std::uint8_t di = 1;               // 0 when DI is RFU
  std::uint8_t fmax100kHz = 50;      // 0 when FI is RFU
  std::uint16_t clocksPerBit = 372;  // 0 when FI or DI is RFU
  std::uint8_t n = kDefaultN;
  std::uint8_t wi = kDefaultWi;
  std::uint8_t cwi = kDefaultCwi;
  std::uint8_t bwi = kDefaultBwi;
  std::uint8_t ifsc = kDefaultIfsc;
  Edc edc = Edc::Lrc;
  // The first TA for T=15 as received.
  std::optional<std::uint8_t> classIndicator;
  std::uint8_t voltageCode = kVoltage5;

  bool Supports(unsigned t) const {
    return t < 16 && (protocols >> t & 1u) != 0;
  }
};

// Meaningful for a complete structure (HasStructure of the parse result);
// for a partial one it interprets what is there.
Parameters Interpret(const Atr &atr);

}  // namespace kvo::atr
