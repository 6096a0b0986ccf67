// The parts of atrdecode's reports beyond the usual Name=value lines: the
// fields that follow them and the JSON object of --json.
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
};

// Appends the fields that follow the usual report, each under a name the
// usual report never uses.
void AppendDetails(std::string &out, std::span<const std::uint8_t> input,
                   const Examination &e, const ReportContext &context);

// Appends one JSON object and a line end.
void AppendJson(std::string &out, std::span<const std::uint8_t> input,
                const Examination &e, const ReportContext &context);

}  // namespace kvo::atr
