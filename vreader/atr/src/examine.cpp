#include "kvo_atr/examine.h"

#include <cstdio>

namespace kvo::atr {
namespace {

// 7816-3 8.2.3: bits 1..4 of TD give the protocol type T; T=0..14 transmit.
constexpr std::uint16_t kTransmissionProtocols = 0x7FFF;
// 7816-3 11.4: IFSC 00 and FF are reserved.
constexpr std::uint8_t kIfscReservedLow = 0x00;
constexpr std::uint8_t kIfscReservedHigh = 0xFF;

std::string Hex2(std::uint8_t b) {
  char buf[3];
  std::snprintf(buf, sizeof buf, "%02X", b);
  return buf;
}

std::string Bytes(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

std::uint8_t XorOf(std::span<const std::uint8_t> bytes) {
  std::uint8_t x = 0;
  for (std::uint8_t b : bytes) x ^= b;
  return x;
}

// The first TA after a TD naming T=1 (level 3 on), when there is one.
std::optional<std::uint8_t> IfscByte(const Atr &atr) {
  for (std::size_t i = 3; i <= atr.groups.size(); ++i) {
    const InterfaceGroup &prev = atr.groups[i - 2];
    if (prev.td && (*prev.td & 0x0F) == 1 && atr.groups[i - 1].ta)
      return atr.groups[i - 1].ta;
  }
  return std::nullopt;
}

void ResultProblems(Examination &e, std::size_t inputSize) {
  const ParseOutcome &s = e.structure;
  auto add = [&e](const char *code, std::string text) {
    e.problems.push_back({code, std::move(text)});
  };
  switch (e.result) {
    case ParseResult::Ok:
      break;
    case ParseResult::InvalidTs:
      add("invalid-ts", "TS " + Hex2(s.atr.ts) + " is neither 3B nor 3F");
      return;
    case ParseResult::TooLong:
      add("too-long", Bytes(inputSize) + ", an ATR has at most 33");
      break;
    default:
      break;
  }
  switch (s.result) {
    case ParseResult::TooShort:
      if (inputSize == 0)
        add("too-short", "no bytes");
      else
        add("truncated", "T0 missing, at least 1 byte missing");
      break;
    case ParseResult::TruncatedInterface:
    case ParseResult::TruncatedHistorical:
      add("truncated", std::string(s.missingOpen ? "at least " : "") +
                           Bytes(s.missing) + " missing");
      break;
    case ParseResult::MissingTck:
      add("missing-tck",
          "TCK missing, expected " + Hex2(e.expectedTck.value_or(0)));
      break;
    case ParseResult::ChecksumError:
      add("checksum", "TCK " + Hex2(s.atr.tck.value_or(0)) +
                          " is wrong, expected " +
                          Hex2(e.expectedTck.value_or(0)));
      break;
    default:
      break;
  }
  if (!e.trailing.empty())
    add("trailing-bytes", Bytes(e.trailing.size()) + " after the ATR");
}

void ParameterProblems(Examination &e) {
  const Parameters &p = *e.parameters;
  auto add = [&e](const char *code, std::string text) {
    e.problems.push_back({code, std::move(text)});
  };
  char buf[64];
  if (p.fi == 0) {
    std::snprintf(buf, sizeof buf, "FI %X (TA1 %02X) is RFU", p.fiCode,
                  (p.fiCode << 4 | p.diCode) & 0xFF);
    add("fi-rfu", buf);
  }
  if (p.di == 0) {
    std::snprintf(buf, sizeof buf, "DI %X (TA1 %02X) is RFU", p.diCode,
                  (p.fiCode << 4 | p.diCode) & 0xFF);
    add("di-rfu", buf);
  }
  const auto ifsc = IfscByte(e.structure.atr);
  if (ifsc && (*ifsc == kIfscReservedLow || *ifsc == kIfscReservedHigh))
    add("ifsc-rfu", "IFSC " + Hex2(*ifsc) + " is RFU");
  const InterfaceGroup *first = e.structure.atr.Level(1);
  if (first && first->td && (p.protocols & kTransmissionProtocols) == 0) {
    add("t15-only", "the TDs announce only T=15, no transmission protocol");
  }
}

}  // namespace

Examination Examine(std::span<const std::uint8_t> bytes) {
  Examination e;
  e.structure = ParseAtr(bytes);
  e.result = e.structure.result;
  if (e.result == ParseResult::TooLong) e.structure = ParseAtrStructure(bytes);
  const ParseOutcome &s = e.structure;
  const Atr &atr = s.atr;

  if (HasStructure(s.result)) {
    e.atr.assign(bytes.begin(),
                 bytes.begin() + static_cast<std::ptrdiff_t>(atr.length));
    e.trailing.assign(bytes.begin() + static_cast<std::ptrdiff_t>(atr.length),
                      bytes.end());
    if (atr.tck && !atr.tckValid)
      e.expectedTck = XorOf(bytes.subspan(1, atr.length - 2));
    // 7816-3 8.2.5: T0 to TCK XOR to zero, so the byte that would be TCK is
    // the XOR of T0 to the last historical byte.
    if (!atr.tck && !e.trailing.empty() &&
        e.trailing[0] == XorOf(bytes.subspan(1, atr.length - 1)))
      e.trailingTck = e.trailing[0];
  } else {
    e.atr.assign(bytes.begin(), bytes.end());
    if (s.result == ParseResult::MissingTck)
      e.expectedTck = XorOf(bytes.subspan(1));
  }
  const bool validTs =
      !bytes.empty() && (bytes[0] == kTsDirect || bytes[0] == kTsInverse);
  if (validTs && bytes.size() >= 2) e.parameters = Interpret(atr);
  if (HasStructure(s.result) || s.result == ParseResult::MissingTck)
    e.historical = DecodeHistorical(atr.historical);

  ResultProblems(e, bytes.size());
  if (e.parameters) ParameterProblems(e);
  if (e.historical) {
    for (const std::string &text : e.historical->problems)
      e.problems.push_back({"historical", text});
  }
  return e;
}

std::string ExactRatioText(unsigned fi, unsigned di) {
  if (fi == 0 || di == 0) return "RFU";
  if (fi % di == 0) return std::to_string(fi / di);
  char buf[48];
  if (fi * 100 % di == 0) {
    const unsigned hundredths = fi * 100 / di;
    std::snprintf(
        buf, sizeof buf, hundredths % 10 == 0 ? "%u.%01u" : "%u.%02u",
        hundredths / 100,
        hundredths % 10 == 0 ? hundredths % 100 / 10 : hundredths % 100);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.2f (%u/%u)", static_cast<double>(fi) / di,
                fi, di);
  return buf;
}

double BitRate(const Parameters &p, double clockHz) {
  if (p.fi == 0 || p.di == 0) return 0;
  return clockHz * p.di / p.fi;
}

}  // namespace kvo::atr
