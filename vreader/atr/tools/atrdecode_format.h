// The parts of atrdecode's reports beyond the classic Name=value lines: the
// detail lines of --verbose and the JSON object of --json.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "kvo_atr/examine.h"
#include "kvo_atrnames/cardlist.h"

namespace kvo::atr {

struct ReportContext {
  // Card clocks in MHz to give the bit rate at; empty for the defaults (the
  // ATR's fmax and 4 MHz).
  std::vector<double> clocksMHz;
  // Entries of the card list that match, in the list's order.
  std::vector<const atrnames::CardEntry *> cards;
  // The report of a batch already starts with ATR=.
  bool atrShown = false;
};

// Appends the lines that follow the classic report.
void AppendDetails(std::string &out, std::span<const std::uint8_t> input, const Examination &e,
                   const ReportContext &context);

// Appends one JSON object and a line end.
void AppendJson(std::string &out, std::span<const std::uint8_t> input, const Examination &e,
                const ReportContext &context);

}  // namespace kvo::atr
