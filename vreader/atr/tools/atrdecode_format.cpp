#include "atrdecode_format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>

#include "kvo_atr/record.h"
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
// The card clock Pelmora's window computes its data rate for.
constexpr double kReaderClockHz = 3571200.0;
// 7816-3 8.3: bits 7 and 8 of the first TA for T=15 are the clock stop
// indicator X.
constexpr unsigned kClockStopShift = 6;
// 7816-3 8.3: the class indicator values it defines (A, B, C, A and B, B and
// C, all three); the others are RFU.
constexpr std::uint8_t kDefinedClasses[] = {
    kClassA,           kClassB,           kClassC,
    kClassA | kClassB, kClassB | kClassC, kClassA | kClassB | kClassC};
// 7816-3:1997 8.3: TB1 holds II (maximum programming current) in bits 6
// and 7 and PI1 (programming voltage in volts, 5 to 25) in bits 1 to 5; TB2
// holds PI2, the voltage in units of 100 mV (50 to 250), which takes
// precedence.
constexpr unsigned kIiShift = 5;
constexpr std::uint8_t kPi1Mask = 0x1F;
constexpr unsigned kPi1Min = 5, kPi1Max = 25;
constexpr unsigned kPi2Min = 50, kPi2Max = 250;
constexpr unsigned kProgrammingCurrentMa[] = {25, 50, 100};
// The shortest run of printable characters that makes historical bytes text.
constexpr std::size_t kMinTextRun = 4;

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

// The minimum (N = 255) differs by protocol: named for those offered, or
// for both when the ATR offers neither.
std::string GuardText(const Parameters &p) {
  if (p.n != kMinimumGuardTime)
    return std::to_string(kCharacterEtu + p.n) + " etu";
  const bool neither = !p.Supports(0) && !p.Supports(1);
  const bool t0 = p.Supports(0) || neither;
  const bool t1 = p.Supports(1) || neither;
  std::string s = "minimum: ";
  if (t0) s += std::to_string(kCharacterEtu) + " etu for T=0";
  if (t0 && t1) s += ", ";
  if (t1) s += std::to_string(kMinimumT1Etu) + " etu for T=1";
  return s;
}

std::string Tb1Text(std::uint8_t tb1, std::optional<std::uint8_t> tb2) {
  const unsigned pi1 = tb1 & kPi1Mask;
  if (pi1 == 0) return "VPP not connected";
  std::string volts;
  if (tb2 && *tb2 >= kPi2Min && *tb2 <= kPi2Max) {
    volts = std::to_string(*tb2 / 10);
    if (*tb2 % 10 != 0) volts += "." + std::to_string(*tb2 % 10);
    volts += " V";
  } else if (pi1 >= kPi1Min && pi1 <= kPi1Max) {
    volts = std::to_string(pi1) + " V";
  } else {
    volts = "RFU";
  }
  const unsigned ii = tb1 >> kIiShift & 0x03u;
  const std::string current =
      ii < std::size(kProgrammingCurrentMa)
          ? std::to_string(kProgrammingCurrentMa[ii]) + " mA"
          : "RFU";
  return "programming voltage " + volts + ", current " + current;
}

std::string Tc1Text(std::uint8_t tc1) {
  if (tc1 == kMinimumGuardTime) return "minimum guard time (N = 255)";
  return "extra guard time " + std::to_string(tc1) + " etu";
}

// The classes a class indicator names, and whether 7816-3 defines that
// combination.
std::vector<const char *> ClassLetters(std::uint8_t indicator, bool &defined) {
  const std::uint8_t y = indicator & kClassIndicatorMask;
  defined = std::find(std::begin(kDefinedClasses), std::end(kDefinedClasses),
                      y) != std::end(kDefinedClasses);
  std::vector<const char *> letters;
  if (y & kClassA) letters.push_back("A");
  if (y & kClassB) letters.push_back("B");
  if (y & kClassC) letters.push_back("C");
  return letters;
}

std::string ClassesText(std::uint8_t indicator) {
  bool defined = false;
  std::string s;
  for (const char *letter : ClassLetters(indicator, defined)) {
    if (!s.empty()) s += ", ";
    s += letter;
    s += *letter == 'A' ? " 5 V" : *letter == 'B' ? " 3 V" : " 1.8 V";
  }
  if (s.empty()) s = "none";
  return defined ? s : s + " (RFU)";
}

const char *ClockStopText(std::uint8_t indicator) {
  static constexpr const char *kTexts[] = {"not supported", "state L",
                                           "state H", "no preference"};
  return kTexts[indicator >> kClockStopShift];
}

// The data rate Pelmora's window shows for the reader's clock cycles per
// bit (Fi/Di as the reader rounds it): 3 571 200 Hz divided by them,
// rounded to the nearest, a half to the even neighbour; 0 for none.
long long ReaderDataRate(std::span<const std::uint8_t> input) {
  const std::uint16_t clocksPerBit = ClockCyclesPerBit(input);
  if (clocksPerBit == 0) return 0;
  return static_cast<long long>(std::nearbyint(kReaderClockHz / clocksPerBit));
}

// The historical bytes as text, '.' for a byte that is no printable ASCII,
// when they hold a run of printable characters with a letter in it; empty
// otherwise.
std::string HistoricalText(std::span<const std::uint8_t> bytes) {
  auto printable = [](std::uint8_t b) { return b >= 0x20 && b < 0x7F; };
  bool text = false;
  for (std::size_t i = 0; i < bytes.size() && !text;) {
    std::size_t end = i;
    bool letter = false;
    while (end < bytes.size() && printable(bytes[end])) {
      letter = letter || std::isalpha(bytes[end]) != 0;
      ++end;
    }
    text = end - i >= kMinTextRun && letter;
    i = end + 1;
  }
  if (!text) return "";
  std::string s;
  for (std::uint8_t b : bytes) s += printable(b) ? static_cast<char>(b) : '.';
  return s;
}

std::string ObjectText(const HistoricalObject &o) {
  // The object under the bytes that introduced it, as the card sent them.
  std::string s = HexList(o.header);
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

using Json = nlohmann::ordered_json;

// Length of the UTF-8 sequence at the start of s (RFC 3629: no overlong
// forms, no surrogates, nothing past U+10FFFF), 0 if there is none.
std::size_t Utf8Length(std::string_view s) {
  const auto c = static_cast<unsigned char>(s[0]);
  // The range the second byte must be in, which rules out the forms above.
  unsigned char low = 0x80, high = 0xBF;
  std::size_t n = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  }
  if (n == 0 || s.size() < n) return 0;
  const auto second = static_cast<unsigned char>(s[1]);
  if (second < low || second > high) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

// Text from a card or a list is shown as it is; bytes that are not UTF-8
// are taken as Latin-1, so the text stays valid UTF-8 for the JSON writer.
std::string Utf8Text(std::string_view s) {
  std::string t;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : Utf8Length(s.substr(i));
    if (n == 0) {
      t += static_cast<char>(0xC0 | c >> 6);
      t += static_cast<char>(0x80 | (c & 0x3F));
      ++i;
    } else {
      t.append(s.substr(i, n));
      i += n;
    }
  }
  return t;
}

Json ByteArray(std::span<const std::uint8_t> bytes) {
  Json array = Json::array();
  for (std::uint8_t b : bytes) array.push_back(b);
  return array;
}

// atrdecode has always escaped a control character in a string as \u00XX,
// upper case, and written a number with a fraction in its shortest form
// (std::to_chars: 4, 0.5, 1e-04), where nlohmann writes \n or \u001f, and
// 4.0 or 0.0001. The JSON nlohmann wrote, with those bytes as they were.
std::string AsAtrdecodeWritesIt(std::string_view json) {
  static constexpr std::string_view kNumberChars = "0123456789+-.eE";
  std::string out;
  out.reserve(json.size());
  std::size_t i = 0;
  while (i < json.size()) {
    const char c = json[i];
    if (c == '"') {
      out += c;
      for (++i; i < json.size() && json[i] != '"'; ++i) {
        if (json[i] != '\\') {
          out += json[i];
          continue;
        }
        const char e = json[++i];
        const char *control = e == 'b'   ? "0008"
                              : e == 'f' ? "000C"
                              : e == 'n' ? "000A"
                              : e == 'r' ? "000D"
                              : e == 't' ? "0009"
                                         : nullptr;
        out += '\\';
        if (control != nullptr) {
          out.append("u").append(control);
        } else if (e == 'u') {
          out += e;
          for (int k = 0; k < 4; ++k)
            out += static_cast<char>(
                std::toupper(static_cast<unsigned char>(json[++i])));
        } else {
          out += e;
        }
      }
      if (i < json.size()) out += json[i++];
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t end =
          std::min(json.find_first_not_of(kNumberChars, i), json.size());
      const std::string_view token = json.substr(i, end - i);
      double v = 0;
      // An integer has neither a fraction nor an exponent: kept as it is.
      if (token.find_first_of(".eE") != std::string_view::npos &&
          std::from_chars(token.data(), token.data() + token.size(), v).ec ==
              std::errc()) {
        out += Number(v);
      } else {
        out.append(token);
      }
      i = end;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

Json HistoricalJson(const HistoricalBytes &h,
                    std::span<const std::uint8_t> bytes) {
  Json j = Json::object();
  j["category"] = CategoryName(h.category);
  if (h.category != HistoricalCategory::None)
    j["categoryByte"] = h.categoryByte;
  if (!h.objects.empty()) {
    Json objects = Json::array();
    for (const HistoricalObject &o : h.objects) {
      Json object = Json::object();
      object["tag"] = o.tag;
      if (!o.name.empty()) object["name"] = Utf8Text(o.name);
      object["value"] = ByteArray(o.value);
      if (!o.meaning.empty()) object["meaning"] = Utf8Text(o.meaning);
      object["malformed"] = o.malformed;
      object["header"] = ByteArray(o.header);
      objects.push_back(std::move(object));
    }
    j["objects"] = std::move(objects);
  }
  if (h.status) {
    Json status = Json::object();
    if (h.status->lifeCycle) {
      status["lifeCycle"] = *h.status->lifeCycle;
      status["lifeCycleText"] = Utf8Text(LifeCycleText(*h.status->lifeCycle));
    }
    if (h.status->statusWord) status["statusWord"] = *h.status->statusWord;
    j["status"] = std::move(status);
  }
  if (h.dirReference) j["dirReference"] = *h.dirReference;
  if (!h.rest.empty()) j["data"] = ByteArray(h.rest);
  if (const std::string text = HistoricalText(bytes); !text.empty())
    j["text"] = text;
  if (h.storageCard) {
    Json card = Json::object();
    card["standard"] = h.storageCard->standard;
    if (const char *name = StorageStandardName(h.storageCard->standard))
      card["standardName"] = name;
    card["name"] = h.storageCard->name;
    if (const char *name = StorageCardName(h.storageCard->name))
      card["cardName"] = name;
    j["storageCard"] = std::move(card);
  }
  return j;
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
  if (e.trailingTck) line("TrailingTCK", Hex2(*e.trailingTck));
  if (e.parameters) {
    const Parameters &p = *e.parameters;
    line("FDExact", FdText(p));
    line("GuardTime", GuardText(p));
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
    if (const long long rate = ReaderDataRate(input); rate > 0)
      line("ReaderDataRate", std::to_string(rate) + " bits/sec");
    if (const InterfaceGroup *first = atr.Level(1)) {
      const InterfaceGroup *second = atr.Level(2);
      if (first->tb)
        line("TB1Meaning",
             Tb1Text(*first->tb, second ? second->tb : std::nullopt));
      if (first->tc) line("TC1Meaning", Tc1Text(*first->tc));
    }
    if (p.classIndicator) {
      line("Classes", ClassesText(*p.classIndicator));
      line("ClockStop", ClockStopText(*p.classIndicator));
    }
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
    if (const std::string text = HistoricalText(atr.historical); !text.empty())
      line("HistText", text);
    if (h.storageCard) {
      const StorageCard &card = *h.storageCard;
      const char *standard = StorageStandardName(card.standard);
      const char *name = StorageCardName(card.name);
      line("PCSCStandard",
           Hex2(card.standard) + " " + (standard ? standard : "unknown"));
      line("PCSCCardName",
           Hex2(static_cast<std::uint8_t>(card.name >> 8)) + " " +
               Hex2(static_cast<std::uint8_t>(card.name & 0xFF)) + " " +
               (name ? name : "unknown"));
    }
  }
  std::size_t names = 0;
  for (const atrnames::CardEntry *card : context.cards) {
    for (const std::string &name : card->names) numbered("Card", names++, name);
  }
  for (std::size_t i = 0; i < e.problems.size(); ++i)
    numbered("Problem", i, e.problems[i].text);
}

namespace {

// The ATR's bytes as parsed: T0, the interface groups, the historical bytes
// and the check byte.
void AppendInterfaceJson(Json &j, const Examination &e) {
  const Atr &atr = e.structure.atr;
  j["t0"] = atr.t0;
  j["convention"] = e.parameters->inverse ? "inverse" : "direct";
  Json groups = Json::array();
  for (const InterfaceGroup &g : atr.groups) {
    Json group = Json::object();
    if (g.ta) group["ta"] = *g.ta;
    if (g.tb) group["tb"] = *g.tb;
    if (g.tc) group["tc"] = *g.tc;
    if (g.td) group["td"] = *g.td;
    groups.push_back(std::move(group));
  }
  j["interface"] = std::move(groups);
  j["historical"] = ByteArray(atr.historical);
  if (atr.tck) {
    j["tck"] = *atr.tck;
    j["tckValid"] = atr.tckValid;
  }
  if (e.expectedTck) j["tckExpected"] = *e.expectedTck;
  if (e.trailingTck) j["trailingTck"] = *e.trailingTck;
}

// The protocols offered and the transmission factors: Fi/Di, N, WI.
void AppendFactorsJson(Json &j, const Parameters &p) {
  Json protocols = Json::array();
  for (unsigned t = 0; t < kGlobalBytesType; ++t) {
    if (p.Supports(t)) protocols.push_back(t);
  }
  j["protocols"] = std::move(protocols);
  j["globalBytes"] = p.Supports(kGlobalBytesType);
  j["fiCode"] = p.fiCode;
  j["diCode"] = p.diCode;
  if (p.fi != 0) j["fi"] = p.fi;
  if (p.di != 0) j["di"] = p.di;
  if (p.fi != 0 && p.di != 0) {
    Json fd = Json::object();
    fd["exact"] = static_cast<double>(p.fi) / p.di;
    fd["text"] = ExactRatioText(p.fi, p.di);
    fd["reader"] = p.clocksPerBit;
    j["fd"] = std::move(fd);
  }
  if (p.fmax100kHz != 0) j["fmaxMHz"] = p.fmax100kHz / 10.0;
  j["n"] = p.n;
  Json guard = Json::object();
  if (p.n == kMinimumGuardTime) {
    guard["minimum"] = true;
    guard["t0Etu"] = kCharacterEtu;
    guard["t1Etu"] = kMinimumT1Etu;
  } else {
    guard["minimum"] = false;
    guard["etu"] = kCharacterEtu + p.n;
  }
  j["guardTime"] = std::move(guard);
  if (p.Supports(0)) j["wi"] = p.wi;
}

// The classes of operating conditions and the T=1 parameters.
void AppendConditionsJson(Json &j, const Parameters &p) {
  if (p.classIndicator) j["classIndicator"] = *p.classIndicator;
  j["voltageCode"] = p.voltageCode;
  if (p.classIndicator) {
    bool defined = false;
    Json classes = Json::array();
    for (const char *letter : ClassLetters(*p.classIndicator, defined))
      classes.push_back(letter);
    j["classes"] = std::move(classes);
    j["clockStop"] = ClockStopText(*p.classIndicator);
  }
  if (p.Supports(1)) {
    j["ifsc"] = p.ifsc;
    j["cwi"] = p.cwi;
    j["bwi"] = p.bwi;
    j["edc"] = p.edc == Edc::Crc ? "CRC" : "LRC";
  }
}

// Bit rates at the clocks asked for, and at the reader's own.
void AppendRatesJson(Json &j, const Parameters &p,
                     std::span<const std::uint8_t> input,
                     const ReportContext &context) {
  Json rates = Json::array();
  for (const Clock &c : Clocks(p, context)) {
    Json rate = Json::object();
    rate["clockMHz"] = c.mhz;
    if (c.fmax) rate["fmax"] = true;
    const double bitsPerSecond = BitRate(p, c.mhz * 1e6);
    if (bitsPerSecond > 0) rate["bitsPerSecond"] = bitsPerSecond;
    rates.push_back(std::move(rate));
  }
  j["bitRates"] = std::move(rates);
  if (const long long rate = ReaderDataRate(input); rate > 0)
    j["readerDataRate"] = rate;
}

// The names the list of known cards gives, and what is wrong with the ATR.
void AppendCardsAndProblemsJson(Json &j, const Examination &e,
                                const ReportContext &context) {
  Json cards = Json::array();
  for (const atrnames::CardEntry *card : context.cards) {
    Json names = Json::array();
    for (const std::string &name : card->names) names.push_back(Utf8Text(name));
    Json entry = Json::object();
    entry["atr"] = Utf8Text(card->atr);
    entry["names"] = std::move(names);
    cards.push_back(std::move(entry));
  }
  j["cards"] = std::move(cards);
  Json problems = Json::array();
  for (const Problem &p : e.problems) {
    Json problem = Json::object();
    problem["code"] = Utf8Text(p.code);
    problem["text"] = Utf8Text(p.text);
    problems.push_back(std::move(problem));
  }
  j["problems"] = std::move(problems);
}

}  // namespace

void AppendJson(std::string &out, std::span<const std::uint8_t> input,
                const Examination &e, const ReportContext &context) {
  const ParseOutcome &s = e.structure;
  Json j = Json::object();
  j["input"] = HexList(input);
  j["atr"] = HexList(e.atr);
  j["result"] = ResultName(e.result);
  j["clean"] = e.result == ParseResult::Ok;
  if (!e.trailing.empty()) j["trailing"] = ByteArray(e.trailing);
  if (s.missing != 0) {
    j["missing"] = static_cast<long long>(s.missing);
    j["missingAtLeast"] = s.missingOpen;
  }
  if (!input.empty()) j["ts"] = s.atr.ts;
  // Keys in the order users' scripts know them.
  if (e.parameters) {
    AppendInterfaceJson(j, e);
    AppendFactorsJson(j, *e.parameters);
    AppendConditionsJson(j, *e.parameters);
    AppendRatesJson(j, *e.parameters, input, context);
  }
  if (e.historical)
    j["historicalBytes"] = HistoricalJson(*e.historical, s.atr.historical);
  AppendCardsAndProblemsJson(j, e, context);
  // Compact, text as it is; `replace` only guards a text Utf8Text missed.
  out += AsAtrdecodeWritesIt(
      j.dump(-1, ' ', false, Json::error_handler_t::replace));
  out += '\n';
}

}  // namespace kvo::atr
