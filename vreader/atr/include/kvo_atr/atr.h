// Splitting a card's answer-to-reset (ATR) into its characters.
//
// This file only parses: it finds TS, T0, the interface bytes of every level,
// the historical bytes and TCK, checks the lengths and the checksum, and
// returns a named result. What the bytes mean is in interpret.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kvo::atr {

// 7816-3 8.1: TS, then at most 32 further characters.
inline constexpr std::size_t kMaxAtrLength = 33;
// 7816-3 8.1: initial character of the direct convention.
inline constexpr std::uint8_t kTsDirect = 0x3B;
// 7816-3 8.1: initial character of the inverse convention.
inline constexpr std::uint8_t kTsInverse = 0x3F;

// The numeric values are stored in the parameter record (record.h); keep them.
enum class ParseResult : std::uint8_t {
  Ok = 0,
  // TCK present but T0..TCK do not XOR to zero; the structure is complete.
  ChecksumError = 1,
  // A complete ATR followed by bytes it does not announce (e.g. a TCK sent
  // although only T=0 is indicated); the structure covers the ATR proper.
  TrailingBytes = 2,
  // Nothing, or TS without T0.
  TooShort = 3,
  // TS is neither 3B nor 3F.
  InvalidTs = 4,
  // T0 or a TD announces interface bytes that are not there.
  TruncatedInterface = 5,
  // Fewer historical bytes than T0 announces.
  TruncatedHistorical = 6,
  // A protocol other than T=0 is indicated but TCK is missing.
  MissingTck = 7,
  // More than 33 bytes.
  TooLong = 8,
};

// Short stable name for tools and traces: "ok", "checksum-error", ...
std::string_view ResultName(ParseResult result);

// True when the result still carries a complete ATR structure that can be
// interpreted (ok, checksum error, trailing bytes).
bool HasStructure(ParseResult result);

// The interface bytes of one level i: TAi, TBi, TCi, TDi.
struct InterfaceGroup {
  std::optional<std::uint8_t> ta;
  std::optional<std::uint8_t> tb;
  std::optional<std::uint8_t> tc;
  std::optional<std::uint8_t> td;
};

struct Atr {
  std::uint8_t ts = 0;
  std::uint8_t t0 = 0;
  // groups[0] holds TA1..TD1, groups[1] TA2..TD2, and so on. Level 1 is
  // always there (possibly empty); a further level only when a TD announces
  // at least one byte of it.
  std::vector<InterfaceGroup> groups;
  std::vector<std::uint8_t> historical;
  std::optional<std::uint8_t> tck;
  // TCK present and T0..TCK XOR to zero.
  bool tckValid = false;
  // Bytes of the ATR proper, TS through TCK.
  std::size_t length = 0;

  // The group of level i (1-based), or nullptr when there is none.
  const InterfaceGroup *Level(std::size_t i) const;
};

struct ParseOutcome {
  ParseResult result = ParseResult::TooShort;
  // Complete when HasStructure(result); otherwise it holds what was read
  // before the failure and should only be shown, not interpreted.
  Atr atr;
  // For a truncated ATR (too short, truncated interface or historical bytes,
  // missing TCK): the bytes its structure still announces. When a missing
  // byte is a TD (or T0), more may follow: `missingOpen` is then set.
  std::size_t missing = 0;
  bool missingOpen = false;
};

// Never reads outside `bytes`; any input gives a result.
ParseOutcome ParseAtr(std::span<const std::uint8_t> bytes);

// As ParseAtr, but without the 33-byte limit (never TooLong): for showing
// how an over-long input splits into an ATR and what follows it.
ParseOutcome ParseAtrStructure(std::span<const std::uint8_t> bytes);

}  // namespace kvo::atr
