#include "kvo_atr/report.h"

#include "kvo_atr/atr.h"
#include "kvo_atr/interpret.h"
#include "kvo_atr/record.h"

namespace kvo::atr {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' ||
         c == '\v';
}

// Batches format many reports: hex digits without printf.
constexpr char kHexDigits[] = "0123456789ABCDEF";

std::string Hex2(std::uint8_t b) {
  return {kHexDigits[b >> 4], kHexDigits[b & 0x0F]};
}

std::string Hex1(std::uint8_t nibble) {
  return std::string(1, kHexDigits[nibble & 0x0Fu]);
}

std::uint16_t Le16(const std::vector<std::uint8_t> &rec, std::size_t at) {
  return static_cast<std::uint16_t>(rec[at] | rec[at + 1] << 8);
}

std::string Fmax(std::uint8_t fmax100kHz) {
  if (fmax100kHz == 0) return "RFU";
  std::string s = std::to_string(fmax100kHz / 10);
  if (fmax100kHz % 10 != 0) {
    s += '.';
    s += kHexDigits[fmax100kHz % 10];
  }
  return s + " MHz";
}

std::string VoltageText(std::uint8_t code) {
  switch (code) {
    case kVoltage5:
      return "5 Volt";
    case kVoltage3:
      return "3 Volt";
    case kVoltage3Or5:
      return "3 or 5 Volt";
    default:
      return "NA";
  }
}

std::string TckText(std::uint8_t check) {
  switch (check) {
    case kTckCorrect:
      return "ok";
    case kTckWrong:
      return "bad";
    default:
      return "absent";
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ParseHexText(std::string_view text) {
  std::vector<std::uint8_t> out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsBlank(text[i])) {
      ++i;
      continue;
    }
    // One group of hex digits up to the next blank, read in pairs.
    std::size_t end = i;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    if ((end - i) % 2 != 0) return std::nullopt;
    for (; i < end; i += 2) {
      const int hi = HexDigit(text[i]);
      const int lo = HexDigit(text[i + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
  }
  return out;
}

bool ReadHexText(std::string_view text, std::vector<std::uint8_t> &out,
                 HexTextError &error) {
  auto separator = [](char c) {
    return IsBlank(c) || c == ':' || c == '-' || c == ',';
  };
  out.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    if (separator(text[i])) {
      ++i;
      continue;
    }
    if (text[i] == '0' && i + 1 < text.size() &&
        (text[i + 1] == 'x' || text[i + 1] == 'X'))
      i += 2;
    const std::size_t start = i;
    while (i < text.size() && HexDigit(text[i]) >= 0) ++i;
    if (i < text.size() && !separator(text[i])) {
      error = {i, "not a hex digit"};
      return false;
    }
    if (i == start) {
      error = {start - 1, "0x without digits"};
      return false;
    }
    if ((i - start) % 2 != 0) {
      error = {i - 1, "odd number of hex digits"};
      return false;
    }
    for (std::size_t k = start; k < i; k += 2) {
      out.push_back(static_cast<std::uint8_t>(HexDigit(text[k]) << 4 |
                                              HexDigit(text[k + 1])));
    }
  }
  return true;
}

std::string HexList(std::span<const std::uint8_t> bytes) {
  std::string s;
  s.reserve(3 * bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) s += ' ';
    s += kHexDigits[bytes[i] >> 4];
    s += kHexDigits[bytes[i] & 0x0F];
  }
  return s;
}

std::string FormatReport(std::span<const std::uint8_t> bytes) {
  const ParseOutcome parsed = ParseAtr(bytes);
  std::string out;
  auto line = [&out](std::string_view name, const std::string &value) {
    out.append(name).append("=").append(value).append("\n");
  };
  if (!HasStructure(parsed.result)) {
    line("Result", std::string(ResultName(parsed.result)));
    return out;
  }

  const Atr &atr = parsed.atr;
  const std::vector<std::uint8_t> rec = BuildParameterRecord(parsed);
  auto optionalByte = [&rec](std::size_t presentAt) {
    return rec[presentAt] != 0 ? Hex2(rec[presentAt + 1]) : std::string("NA");
  };

  line("ATR", HexList(bytes.first(atr.length)));
  if (atr.length < bytes.size())
    line("Trailing", HexList(bytes.subspan(atr.length)));
  line("TS", Hex2(rec[offset::kTs]));
  line("T0", Hex2(rec[offset::kT0]));
  static constexpr const char *kNames[] = {"TA", "TB", "TC", "TD"};
  for (std::size_t k = 0; k < 8; ++k) {
    line(std::string(kNames[k % 4]) + std::to_string(k / 4 + 1),
         optionalByte(offset::kTa1 + 2 * k));
  }
  // The record stops at level 2; deeper interface bytes are listed as they
  // came.
  for (std::size_t level = 3; level <= atr.groups.size(); ++level) {
    const InterfaceGroup &g = atr.groups[level - 1];
    const std::optional<std::uint8_t> *slots[] = {&g.ta, &g.tb, &g.tc, &g.td};
    for (std::size_t k = 0; k < 4; ++k) {
      if (*slots[k])
        line(std::string(kNames[k]) + std::to_string(level), Hex2(**slots[k]));
    }
  }
  line("TCKByte", optionalByte(offset::kTckPresent));
  const std::size_t hlen = rec[offset::kHistoricalCount];
  line("HLen", Hex2(static_cast<std::uint8_t>(hlen)));
  line("Hist", HexList(std::span(rec).subspan(offset::kHistorical, hlen)));
  line("Convention", rec[offset::kConvention] == 1 ? "Inverse" : "Direct");

  const std::uint16_t protocols = Le16(rec, offset::kProtocols);
  std::string list;
  for (unsigned t = 0; t < kGlobalBytesType; ++t) {
    if ((protocols >> t & 1u) == 0) continue;
    if (!list.empty()) list += ", ";
    list += "T=" + std::to_string(t);
  }
  line("Protocols", list.empty() ? "none" : list);
  line("GlobalBytes", (protocols >> kGlobalBytesType & 1u) ? "yes" : "no");

  const bool t0 = rec[offset::kT0Offered] == 1;
  const bool t1 = rec[offset::kT1Offered] == 1;
  const std::uint16_t fi = Le16(rec, offset::kFi);
  line("FI", Hex1(rec[offset::kFiCode]));
  line("DI", Hex1(rec[offset::kDiCode]));
  line("F", fi != 0 ? std::to_string(fi) : "RFU");
  line("D", rec[offset::kDi] != 0 ? std::to_string(rec[offset::kDi]) : "RFU");
  line("F/D", std::to_string(Le16(rec, offset::kClocksPerBit)));
  line("fmax", Fmax(rec[offset::kFmax]));
  line("N", std::to_string(rec[offset::kN]));
  line("WI", t0 ? std::to_string(rec[offset::kWi]) : "NA");
  line("Class", optionalByte(offset::kClassIndicatorPresent));
  line("Voltage", VoltageText(rec[offset::kVoltage]));
  line("IFSC", t1 ? std::to_string(rec[offset::kIfsc]) : "NA");
  line("CWI", t1 ? std::to_string(rec[offset::kCwi]) : "NA");
  line("BWI", t1 ? std::to_string(rec[offset::kBwi]) : "NA");
  line("EDC", rec[offset::kEdc] == 1 ? "CRC" : "LRC");
  line("TCK", TckText(rec[offset::kTckCheck]));
  line("Result", std::string(ResultName(
                     static_cast<ParseResult>(rec[offset::kParseResult]))));
  return out;
}

}  // namespace kvo::atr
