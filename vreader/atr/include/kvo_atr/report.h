// Text forms of an ATR for tools and traces: reading hex text, and a stable
// one-field-per-line report of everything the reader decodes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvo::atr {

// Hex bytes as typed by a user: "3B 02 14 50", "3B021450" or a mix. Blanks
// (spaces, tabs, line ends) separate groups; each group must be an even
// number of hex digits, either case. Empty text gives no bytes. nullopt for
// anything else.
std::optional<std::vector<std::uint8_t>> ParseHexText(std::string_view text);

// Where hex text stops being readable: the offset of the first character
// that is wrong and why.
struct HexTextError {
  std::size_t position = 0;
  std::string reason;
};

// Hex bytes in the forms tools print them: run together or separated by
// blanks, ':', '-' or ',' ("3B 02 14 50", "3b:02:14:50", "3B-02-14-50",
// "3B021450"), each group optionally led by 0x, either case. Each group must
// hold an even number of digits. Replaces `out`; on failure fills `error`
// and returns false.
bool ReadHexText(std::string_view text, std::vector<std::uint8_t> &out,
                 HexTextError &error);

// Bytes as upper-case hex pairs separated by one blank ("3B 02 14 50").
std::string HexList(std::span<const std::uint8_t> bytes);

// The decoded ATR, one "Name=value" line each, in a fixed order, ending with
// "Result=<ResultName>". When the parse gives no structure the report is the
// Result line alone.
std::string FormatReport(std::span<const std::uint8_t> atr);

}  // namespace kvo::atr
