// Everything a decoder can say about one ATR, also a faulty one: the bytes as
// far as they go, what they announce, the historical bytes and each problem.
// The parameter record (record.h) stays the reader's view; this is the view
// of a person looking at the card.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kvo_atr/atr.h"
#include "kvo_atr/historical.h"
#include "kvo_atr/interpret.h"

namespace kvo::atr {

struct Problem {
  // Stable short name: "checksum", "truncated", "fi-rfu", ...
  std::string code;
  // One sentence for people.
  std::string text;
};

struct Examination {
  // As ParseAtr gives it; the reader goes by this.
  ParseResult result = ParseResult::TooShort;
  // The structure as far as it was read; for a too-long input it is read
  // without the length limit, so that its ATR and trailing bytes show.
  ParseOutcome structure;
  // The ATR proper (TS through TCK), or every byte read when it is cut short.
  std::vector<std::uint8_t> atr;
  std::vector<std::uint8_t> trailing;
  // The TCK the bytes need, when the one sent is wrong or missing.
  std::optional<std::uint8_t> expectedTck;
  // The first trailing byte after an ATR that offers T=0 alone (and so
  // needs no TCK), when it is what a TCK would be: cards that send one
  // anyway.
  std::optional<std::uint8_t> trailingTck;
  // Present once TS is valid and T0 was read.
  std::optional<Parameters> parameters;
  // Decoded once all of them were received.
  std::optional<HistoricalBytes> historical;
  std::vector<Problem> problems;
};

Examination Examine(std::span<const std::uint8_t> bytes);

// Fi/Di exactly: "93", "46.5", "42.67 (512/12)"; "RFU" when either is 0.
std::string ExactRatioText(unsigned fi, unsigned di);

// Bits per second at a card clock of `clockHz`: clockHz * Di / Fi (0 for RFU).
double BitRate(const Parameters &p, double clockHz);

}  // namespace kvo::atr
