#include "atrdecode_format.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "kvo_atr/report.h"

namespace kvo::atr {
namespace {

// 7816-3 8.3: TC1 = FF asks for the minimum guard time.
constexpr std::uint8_t kMinimumGuardTime = 255;
// 7816-3 7.2 / 8.3: a character takes 12 etu with no extra guard time
// (11 etu between T=1 characters at the minimum).
constexpr unsigned kCharacterEtu = 12;
constexpr unsigned kMinimumT1Etu = 11;
// The clock readers commonly give a card.
constexpr double kCommonClockMHz = 4.0;

struct Clock {
  double mhz;
  bool fmax;
};

std::vector<Clock> Clocks(const Parameters &p, const ReportContext &c) {
  std::vector<Clock> clocks;
  for (double mhz : c.clocksMHz) clocks.push_back({mhz, false});
  if (clocks.empty()) {
    if (p.fmax100kHz != 0) clocks.push_back({p.fmax100kHz / 10.0, true});
    clocks.push_back({kCommonClockMHz, false});
  }
  return clocks;
}

// Shortest text that reads back as the same double.
std::string Number(double v) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : "0";
}

std::string Hex2(std::uint8_t b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[b >> 4], kDigits[b & 0x0F]};
}

std::string FdText(const Parameters &p) {
  std::string s = ExactRatioText(p.fi, p.di);
  if (p.fi != 0 && p.di != 0 && p.fi % p.di != 0)
    s += " (reader " + std::to_string(p.clocksPerBit) + ")";
  return s;
}

std::string GuardText(std::uint8_t n) {
  if (n == kMinimumGuardTime) {
    return "minimum: " + std::to_string(kCharacterEtu) + " etu for T=0, " +
           std::to_string(kMinimumT1Etu) + " etu for T=1";
  }
  return std::to_string(kCharacterEtu + n) + " etu";
}

std::string ObjectText(const HistoricalObject &o) {
  std::string s =
      Hex2(static_cast<std::uint8_t>(o.tag << 4 | (o.value.size() & 0x0F)));
  s += o.name.empty() ? " tag " + Hex2(o.tag).substr(1) : " " + o.name;
  s += ": " + HexList(o.value);
  if (o.malformed) s += " (malformed)";
  if (!o.meaning.empty()) s += " = " + o.meaning;
  return s;
}

// The field a reserved-value problem is about; nullptr for other problems.
const char *ReservedField(std::string_view code) {
  if (code == "fi-rfu") return "FI";
  if (code == "di-rfu") return "DI";
  if (code == "ifsc-rfu") return "IFSC";
  return nullptr;
}

const char *CategoryText(HistoricalCategory c) {
  switch (c) {
    case HistoricalCategory::StatusAtEnd:
      return "COMPACT-TLV, status at the end";
    case HistoricalCategory::DirReference:
      return "DIR data reference";
    case HistoricalCategory::CompactTlv:
      return "COMPACT-TLV";
    case HistoricalCategory::Reserved:
      return "RFU";
    case HistoricalCategory::Proprietary:
      return "proprietary";
    case HistoricalCategory::None:
      break;
  }
  return "none";
}

std::string StatusText(const StatusIndicator &s) {
  std::string t;
  if (s.lifeCycle)
    t = "LCS " + Hex2(*s.lifeCycle) + " (" + LifeCycleText(*s.lifeCycle) + ")";
  if (s.statusWord) {
    if (!t.empty()) t += ", ";
    t += "SW " + Hex2(static_cast<std::uint8_t>(*s.statusWord >> 8)) + " " +
         Hex2(static_cast<std::uint8_t>(*s.statusWord & 0xFF));
  }
  return t;
}

// Appends JSON to a string; the caller keeps the nesting right.
class Json {
 public:
  explicit Json(std::string &out) : out_(out) {}

  void Open(char bracket) {
    Separate();
    out_ += bracket;
    first_ = true;
  }
  void Close(char bracket) {
    out_ += bracket;
    first_ = false;
  }
  Json &Key(std::string_view key) {
    Separate();
    Quoted(key);
    out_ += ':';
    first_ = true;
    return *this;
  }
  void Text(std::string_view s) {
    Separate();
    Quoted(s);
  }
  void Int(long long v) {
    Separate();
    out_ += std::to_string(v);
  }
  void Real(double v) {
    Separate();
    out_ += Number(v);
  }
  void Bool(bool v) {
    Separate();
    out_ += v ? "true" : "false";
  }
  void Bytes(std::span<const std::uint8_t> bytes) {
    Open('[');
    for (std::uint8_t b : bytes) Int(b);
    Close(']');
  }

 private:
  void Separate() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  // Text from a card or a list is shown as it is; bytes that are not UTF-8
  // are taken as Latin-1 so the line stays valid JSON.
  void Quoted(std::string_view s) {
    out_ += '"';
    for (std::size_t i = 0; i < s.size(); ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += static_cast<char>(c);
      } else if (c < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04X", c);
        out_ += buf;
      } else if (c < 0x80) {
        out_ += static_cast<char>(c);
      } else {
        const std::size_t n = Utf8Length(s.substr(i));
        if (n == 0) {
          out_ += static_cast<char>(0xC0 | c >> 6);
          out_ += static_cast<char>(0x80 | (c & 0x3F));
        } else {
          out_.append(s.substr(i, n));
          i += n - 1;
        }
      }
    }
    out_ += '"';
  }
  // Length of the valid UTF-8 sequence at the start of s, 0 if there is none.
  static std::size_t Utf8Length(std::string_view s) {
    const auto c = static_cast<unsigned char>(s[0]);
    const std::size_t n = c >= 0xF0 && c <= 0xF4  ? 4
                          : c >= 0xE0             ? 3
                          : c >= 0xC2 && c < 0xE0 ? 2
                                                  : 0;
    if (n == 0 || s.size() < n) return 0;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return 0;
    }
    return n;
  }

  std::string &out_;
  bool first_ = true;
};

void JsonHistorical(Json &j, const HistoricalBytes &h) {
  j.Open('{');
  j.Key("category").Text(CategoryName(h.category));
  if (h.category != HistoricalCategory::None)
    j.Key("categoryByte").Int(h.categoryByte);
  if (!h.objects.empty()) {
    j.Key("objects").Open('[');
    for (const HistoricalObject &o : h.objects) {
      j.Open('{');
      j.Key("tag").Int(o.tag);
      if (!o.name.empty()) j.Key("name").Text(o.name);
      j.Key("value").Bytes(o.value);
      if (!o.meaning.empty()) j.Key("meaning").Text(o.meaning);
      j.Key("malformed").Bool(o.malformed);
      j.Close('}');
    }
    j.Close(']');
  }
  if (h.status) {
    j.Key("status").Open('{');
    if (h.status->lifeCycle) {
      j.Key("lifeCycle").Int(*h.status->lifeCycle);
      j.Key("lifeCycleText").Text(LifeCycleText(*h.status->lifeCycle));
    }
    if (h.status->statusWord) j.Key("statusWord").Int(*h.status->statusWord);
    j.Close('}');
  }
  if (h.dirReference) j.Key("dirReference").Int(*h.dirReference);
  if (!h.rest.empty()) j.Key("data").Bytes(h.rest);
  j.Close('}');
}

}  // namespace

void AppendDetails(std::string &out, std::span<const std::uint8_t> input,
                   const Examination &e, const ReportContext &context) {
  auto line = [&out](std::string_view name, std::string_view value) {
    out.append(name).append("=").append(value).append("\n");
  };
  // Names that come more than once carry a number, so that every name is
  // unique within a report.
  auto numbered = [&line](std::string_view name, std::size_t index,
                          std::string_view value) {
    line(std::string(name) + std::to_string(index + 1), value);
  };
  const ParseOutcome &s = e.structure;
  const Atr &atr = s.atr;
  // The usual report of an ATR without structure is its result alone: the
  // bytes that did arrive follow here, under names of their own.
  if (!HasStructure(e.result)) {
    line("Received", HexList(e.atr));
    if (!input.empty()) line("ReceivedTS", Hex2(atr.ts));
    if (e.parameters) {
      line("ReceivedT0", Hex2(atr.t0));
      static constexpr const char *kNames[] = {"TA", "TB", "TC", "TD"};
      for (std::size_t level = 1; level <= atr.groups.size(); ++level) {
        const InterfaceGroup &g = atr.groups[level - 1];
        const std::optional<std::uint8_t> *slots[] = {&g.ta, &g.tb, &g.tc,
                                                      &g.td};
        for (std::size_t k = 0; k < 4; ++k) {
          if (*slots[k])
            line("Received" + std::string(kNames[k]) + std::to_string(level),
                 Hex2(**slots[k]));
        }
      }
      line("ReceivedHist", HexList(atr.historical));
    }
  }
  if (s.missing != 0)
    line("Missing",
         (s.missingOpen ? "at least " : "") + std::to_string(s.missing));
  if (e.expectedTck) line("TCKExpected", Hex2(*e.expectedTck));
  if (e.parameters) {
    const Parameters &p = *e.parameters;
    line("FDExact", FdText(p));
    line("GuardTime", GuardText(p.n));
    std::string rates;
    for (const Clock &c : Clocks(p, context)) {
      if (!rates.empty()) rates += ", ";
      const double rate = BitRate(p, c.mhz * 1e6);
      rates += rate > 0 ? std::to_string(static_cast<long long>(rate + 0.5)) +
                              " bit/s"
                        : "RFU";
      rates += " at " + Number(c.mhz) + " MHz" + (c.fmax ? " (fmax)" : "");
    }
    line("BitRate", rates);
  }
  std::string reserved;
  for (const Problem &p : e.problems) {
    const char *field = ReservedField(p.code);
    if (field == nullptr) continue;
    if (!reserved.empty()) reserved += ", ";
    reserved += field;
  }
  if (!reserved.empty()) line("Reserved", reserved);
  if (e.historical && e.historical->category != HistoricalCategory::None) {
    const HistoricalBytes &h = *e.historical;
    line("HistCategory", Hex2(h.categoryByte) + " " + CategoryText(h.category));
    for (std::size_t i = 0; i < h.objects.size(); ++i)
      numbered("HistObject", i, ObjectText(h.objects[i]));
    if (h.status) line("HistStatus", StatusText(*h.status));
    if (h.dirReference) line("HistDirReference", Hex2(*h.dirReference));
    if (!h.rest.empty()) line("HistData", HexList(h.rest));
  }
  std::size_t names = 0;
  for (const atrnames::CardEntry *card : context.cards) {
    for (const std::string &name : card->names) numbered("Card", names++, name);
  }
  for (std::size_t i = 0; i < e.problems.size(); ++i)
    numbered("Problem", i, e.problems[i].text);
}

void AppendJson(std::string &out, std::span<const std::uint8_t> input,
                const Examination &e, const ReportContext &context) {
  Json j(out);
  const ParseOutcome &s = e.structure;
  const Atr &atr = s.atr;
  j.Open('{');
  j.Key("input").Text(HexList(input));
  j.Key("atr").Text(HexList(e.atr));
  j.Key("result").Text(ResultName(e.result));
  j.Key("clean").Bool(e.result == ParseResult::Ok);
  if (!e.trailing.empty()) j.Key("trailing").Bytes(e.trailing);
  if (s.missing != 0) {
    j.Key("missing").Int(static_cast<long long>(s.missing));
    j.Key("missingAtLeast").Bool(s.missingOpen);
  }
  if (!input.empty()) j.Key("ts").Int(atr.ts);
  if (e.parameters) {
    const Parameters &p = *e.parameters;
    j.Key("t0").Int(atr.t0);
    j.Key("convention").Text(p.inverse ? "inverse" : "direct");
    j.Key("interface").Open('[');
    for (const InterfaceGroup &g : atr.groups) {
      j.Open('{');
      if (g.ta) j.Key("ta").Int(*g.ta);
      if (g.tb) j.Key("tb").Int(*g.tb);
      if (g.tc) j.Key("tc").Int(*g.tc);
      if (g.td) j.Key("td").Int(*g.td);
      j.Close('}');
    }
    j.Close(']');
    j.Key("historical").Bytes(atr.historical);
    if (atr.tck) {
      j.Key("tck").Int(*atr.tck);
      j.Key("tckValid").Bool(atr.tckValid);
    }
    if (e.expectedTck) j.Key("tckExpected").Int(*e.expectedTck);

    j.Key("protocols").Open('[');
    for (unsigned t = 0; t < kGlobalBytesType; ++t) {
      if (p.Supports(t)) j.Int(t);
    }
    j.Close(']');
    j.Key("globalBytes").Bool(p.Supports(kGlobalBytesType));
    j.Key("fiCode").Int(p.fiCode);
    j.Key("diCode").Int(p.diCode);
    if (p.fi != 0) j.Key("fi").Int(p.fi);
    if (p.di != 0) j.Key("di").Int(p.di);
    if (p.fi != 0 && p.di != 0) {
      j.Key("fd").Open('{');
      j.Key("exact").Real(static_cast<double>(p.fi) / p.di);
      j.Key("text").Text(ExactRatioText(p.fi, p.di));
      j.Key("reader").Int(p.clocksPerBit);
      j.Close('}');
    }
    if (p.fmax100kHz != 0) j.Key("fmaxMHz").Real(p.fmax100kHz / 10.0);
    j.Key("n").Int(p.n);
    j.Key("guardTime").Open('{');
    if (p.n == kMinimumGuardTime) {
      j.Key("minimum").Bool(true);
      j.Key("t0Etu").Int(kCharacterEtu);
      j.Key("t1Etu").Int(kMinimumT1Etu);
    } else {
      j.Key("minimum").Bool(false);
      j.Key("etu").Int(kCharacterEtu + p.n);
    }
    j.Close('}');
    if (p.Supports(0)) j.Key("wi").Int(p.wi);
    if (p.classIndicator) j.Key("classIndicator").Int(*p.classIndicator);
    j.Key("voltageCode").Int(p.voltageCode);
    if (p.Supports(1)) {
      j.Key("ifsc").Int(p.ifsc);
      j.Key("cwi").Int(p.cwi);
      j.Key("bwi").Int(p.bwi);
      j.Key("edc").Text(p.edc == Edc::Crc ? "CRC" : "LRC");
    }
    j.Key("bitRates").Open('[');
    for (const Clock &c : Clocks(p, context)) {
      j.Open('{');
      j.Key("clockMHz").Real(c.mhz);
      if (c.fmax) j.Key("fmax").Bool(true);
      const double rate = BitRate(p, c.mhz * 1e6);
      if (rate > 0) j.Key("bitsPerSecond").Real(rate);
      j.Close('}');
    }
    j.Close(']');
  }
  if (e.historical) {
    j.Key("historicalBytes");
    JsonHistorical(j, *e.historical);
  }
  j.Key("cards").Open('[');
  for (const atrnames::CardEntry *card : context.cards) {
    j.Open('{');
    j.Key("atr").Text(card->atr);
    j.Key("names").Open('[');
    for (const std::string &name : card->names) j.Text(name);
    j.Close(']');
    j.Close('}');
  }
  j.Close(']');
  j.Key("problems").Open('[');
  for (const Problem &p : e.problems) {
    j.Open('{');
    j.Key("code").Text(p.code);
    j.Key("text").Text(p.text);
    j.Close('}');
  }
  j.Close(']');
  j.Close('}');
  out += '\n';
}

}  // namespace kvo::atr
