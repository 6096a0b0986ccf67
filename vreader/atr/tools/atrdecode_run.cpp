#include "atrdecode_run.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

#include "atrdecode_format.h"
#include "kvo_atr/atr.h"
#include "kvo_atr/examine.h"
#include "kvo_atr/report.h"
#include "kvo_atrnames/cardlist.h"

namespace kvo::atr {
namespace {

constexpr const char *kUsageLine = "usage: atrdecode [OPTIONS] [ATR ...]\n";

constexpr const char *kHelp =
    "Decodes smart cards' answers-to-reset as the reader does.\n"
    "\n"
    "Each argument is one ATR; without arguments, or with \"-\", ATRs are "
    "read\n"
    "from standard input, one a line (blank lines and # comments skipped).\n"
    "Hex as other tools print it: 3B021450, \"3B 02 14 50\", 3b:02:14:50,\n"
    "3B-02-14-50, 0x3B 0x02 ...; arguments that are single bytes\n"
    "(atrdecode 3B 02 14 50) make one ATR, and an ATR cut short continues on\n"
    "the next argument or line unless that starts with 3B or 3F.\n"
    "\n"
    "The usual Name=value fields come first, as they always have; after them\n"
    "exact F/D, guard time, bit rates, reserved values, historical bytes, "
    "card\n"
    "names and every problem found, in fields of their own.\n"
    "\n"
    "Options:\n"
    "      --json      one JSON object per ATR, one a line\n"
    "      --clock MHz give the bit rate at this card clock (repeatable;\n"
    "                  default: the ATR's fmax and 4 MHz)\n"
    "      --list FILE card names from FILE (pcsc-tools' format) instead of\n"
    "                  /usr/share/pcsc/smartcard_list.txt\n"
    "      --no-list   no card names, whatever list is installed\n"
    "  -v, --verbose   accepted and ignored: the details are always shown\n"
    "      --version   print the version\n"
    "  -h, --help      print this help\n"
    "\n"
    "Exit status: 0 every ATR decoded cleanly, 1 one did not, 2 bad usage or\n"
    "input that is not hex.\n";

// The longest excerpt of a bad input shown in an error message.
constexpr std::size_t kExcerptLength = 40;

struct Options {
  bool json = false;
  bool noList = false;
  bool version = false;
  bool help = false;
  std::vector<double> clocksMHz;
  std::optional<std::string> list;
  std::vector<std::string> atrs;
};

// Where an ATR's text came from, for error messages.
struct Piece {
  std::string_view text;
  std::string origin;
};

// Long options without a short form; getopt_long returns these.
enum : int {
  kJsonOption = 256,
  kClockOption,
  kListOption,
  kNoListOption,
  kVersionOption
};

constexpr option kLongOptions[] = {
    {"json", no_argument, nullptr, kJsonOption},
    {"clock", required_argument, nullptr, kClockOption},
    {"list", required_argument, nullptr, kListOption},
    {"no-list", no_argument, nullptr, kNoListOption},
    {"verbose", no_argument, nullptr, 'v'},
    {"version", no_argument, nullptr, kVersionOption},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0}};

// "-": operands come back in their place (as 1), whatever POSIXLY_CORRECT
// says; ":": a missing value is told apart from an unknown option.
constexpr const char *kShortOptions = "-:vh";

std::string LongName(int value) {
  for (const option &o : kLongOptions) {
    if (o.name != nullptr && o.val == value) return std::string("--") + o.name;
  }
  return std::string("-") + static_cast<char>(value);
}

bool ParseClock(const char *text, Options &o, std::ostream &err) {
  const std::string_view v = text;
  double mhz = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), mhz);
  if (ec != std::errc() || end != v.data() + v.size() ||
      !(mhz > 0 && mhz <= 1000)) {
    err << "atrdecode: --clock takes a clock in MHz, not \""
        << v.substr(0, kExcerptLength) << "\"\n";
    return false;
  }
  o.clocksMHz.push_back(mhz);
  return true;
}

// One option or ATR getopt_long returned; false on a bad value.
bool TakeOption(int c, Options &o, std::ostream &err) {
  switch (c) {
    case 1:
      o.atrs.push_back(optarg);
      break;
    case 'v':
      // The details it used to ask for are part of every report now.
      break;
    case 'h':
      o.help = true;
      break;
    case kJsonOption:
      o.json = true;
      break;
    case kNoListOption:
      o.noList = true;
      break;
    case kVersionOption:
      o.version = true;
      break;
    case kListOption:
      o.list = optarg;
      break;
    case kClockOption:
      return ParseClock(optarg, o, err);
  }
  return true;
}

// What is wrong with `word`, where getopt_long stopped with ':' or '?'.
std::string ProblemWith(int c, const std::string &word) {
  if (c == ':') return LongName(optopt) + " needs a value";
  if (optopt != 0 && word.starts_with("--") &&
      word.find('=') != std::string::npos)
    return LongName(optopt) + " takes no value";
  // A negative number is no option, but "-3B" is no ATR either: both are
  // reported as unknown options.
  return "unknown option " + word.substr(0, kExcerptLength);
}

// Options may come before, between and after the ATRs; "--opt value" and
// "--opt=value" alike, "--" ends them.
bool ParseOptions(std::span<const std::string> args, Options &o,
                  std::ostream &err) {
  std::vector<std::string> words{"atrdecode"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  optind = 0;  // glibc: start afresh, also after an earlier run
  opterr = 0;  // the messages are ours
  for (;;) {
    // The word being read, should getopt_long stop on it.
    const int at = std::max(optind, 1);
    const std::string word =
        at < argc ? words[static_cast<std::size_t>(at)] : "";
    const int c =
        getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
    if (c == -1) break;
    if (c == ':' || c == '?') {
      err << "atrdecode: " << ProblemWith(c, word) << "\n";
      return false;
    }
    if (!TakeOption(c, o, err)) return false;
  }
  // After "--", everything is an ATR.
  for (int i = optind; i < argc; ++i) o.atrs.push_back(argv[i]);
  return true;
}

// Input text for a message: control and non-ASCII bytes as \xNN.
std::string Printable(std::string_view text) {
  std::string s;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      s += c;
    } else {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      s.append("\\x").append(1, kDigits[u >> 4]).append(1, kDigits[u & 0x0F]);
    }
  }
  return s;
}

// At most kExcerptLength characters of `text` around position `at`.
std::string Excerpt(std::string_view text, std::size_t at) {
  const std::size_t start =
      at > kExcerptLength / 2 ? at - kExcerptLength / 2 : 0;
  std::string s = start > 0 ? "..." : "";
  s += Printable(text.substr(start, kExcerptLength));
  if (start + kExcerptLength < text.size()) s += "...";
  return s;
}

// The bytes of every ATR, one after the other, and where each ends.
struct Batch {
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> ends;
  bool badInput = false;

  std::span<const std::uint8_t> Atr(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::span(bytes).subspan(begin, ends[i] - begin);
  }
};

bool StartsAtr(std::span<const std::uint8_t> bytes) {
  return !bytes.empty() && (bytes[0] == kTsDirect || bytes[0] == kTsInverse);
}

// Whether the last ATR of the batch is cut short and may go on.
bool Incomplete(const Batch &b) {
  if (b.ends.empty()) return false;
  const auto atr = b.Atr(b.ends.size() - 1);
  if (!StartsAtr(atr)) return false;
  const ParseResult r = ParseAtr(atr).result;
  return r == ParseResult::TooShort || r == ParseResult::TruncatedInterface ||
         r == ParseResult::TruncatedHistorical || r == ParseResult::MissingTck;
}

void Collect(const std::vector<Piece> &pieces, bool oneAtr, Batch &batch,
             std::ostream &err) {
  std::vector<std::uint8_t> bytes;
  HexTextError error;
  bool continuable = false;
  for (const Piece &p : pieces) {
    if (!ReadHexText(p.text, bytes, error)) {
      err << "atrdecode: " << p.origin << ": " << error.reason << " at column "
          << error.position + 1 << " ('"
          << Printable(p.text.substr(error.position, 1))
          << "'): " << Excerpt(p.text, error.position) << "\n";
      batch.badInput = true;
      continuable = false;
      continue;
    }
    if (bytes.empty()) {
      continuable = false;
      continue;
    }
    const bool joins =
        !batch.ends.empty() &&
        (oneAtr || (continuable && !StartsAtr(bytes) && Incomplete(batch)));
    batch.bytes.insert(batch.bytes.end(), bytes.begin(), bytes.end());
    if (joins)
      batch.ends.back() = batch.bytes.size();
    else
      batch.ends.push_back(batch.bytes.size());
    continuable = true;
  }
}

// Lines of standard input; '#' starts a comment.
std::vector<Piece> Lines(std::string_view text) {
  std::vector<Piece> pieces;
  std::size_t pos = 0, number = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    if (const auto hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
      // A comment line neither ends nor continues an ATR.
      if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    }
    pieces.push_back({line, "line " + std::to_string(number)});
  }
  return pieces;
}

bool AllSingleBytes(const std::vector<std::string> &args) {
  std::vector<std::uint8_t> bytes;
  HexTextError error;
  for (const std::string &a : args) {
    if (!ReadHexText(a, bytes, error) || bytes.size() != 1) return false;
  }
  return true;
}

}  // namespace

int RunAtrDecode(std::span<const std::string> args, std::istream &in,
                 std::ostream &out, std::ostream &err,
                 const AtrDecodeEnvironment &environment) {
  Options o;
  if (!ParseOptions(args, o, err)) {
    err << kUsageLine << "Try atrdecode --help.\n";
    return kExitUsage;
  }
  if (o.help) {
    out << kUsageLine << kHelp;
    return kExitOk;
  }
  if (o.version) {
    out << "atrdecode " << KVO_ATRDECODE_VERSION << "\n";
    return kExitOk;
  }

  std::string input;
  std::vector<Piece> pieces;
  const bool fromInput =
      o.atrs.empty() || (o.atrs.size() == 1 && o.atrs[0] == "-");
  if (fromInput) {
    std::ostringstream text;
    text << in.rdbuf();
    input = std::move(text).str();
    pieces = Lines(input);
  } else {
    for (std::size_t i = 0; i < o.atrs.size(); ++i) {
      pieces.push_back({o.atrs[i], "argument " + std::to_string(i + 1)});
    }
  }
  Batch batch;
  Collect(pieces, !fromInput && AllSingleBytes(o.atrs), batch, err);
  // A bad argument is a usage error; a bad line does not stop the others.
  if (batch.badInput && !fromInput) {
    err << kUsageLine << "Try atrdecode --help.\n";
    return kExitUsage;
  }
  // No ATR at all is decoded as the empty one (too short), as a single
  // empty argument is.
  if (batch.ends.empty() && !batch.badInput) batch.ends.push_back(0);

  std::optional<atrnames::CardList> cards;
  const std::string listPath =
      o.noList ? "" : o.list.value_or(environment.defaultCardList);
  if (!listPath.empty()) {
    cards = atrnames::CardList::FromFile(listPath);
    if (!cards && o.list) {
      err << "atrdecode: cannot read the card list " << listPath << "\n";
      return kExitUsage;
    }
  }

  const bool several = batch.ends.size() > 1;
  bool allClean = true;
  std::string report;
  ReportContext context;
  context.clocksMHz = o.clocksMHz;
  constexpr std::size_t kFlushSize = 1 << 16;
  for (std::size_t i = 0; i < batch.ends.size(); ++i) {
    const auto atr = batch.Atr(i);
    context.cards.clear();
    if (cards) cards->Lookup(atr, context.cards);
    if (o.json) {
      const Examination e = Examine(atr);
      allClean = allClean && e.result == ParseResult::Ok;
      AppendJson(report, atr, e, context);
    } else {
      if (i != 0) report += '\n';
      const std::string classic = FormatReport(atr);
      // A batch report starts with its ATR, also when it has no structure.
      if (several && classic.rfind("ATR=", 0) != 0)
        report.append("ATR=").append(HexList(atr)).append("\n");
      report += classic;
      const Examination e = Examine(atr);
      AppendDetails(report, atr, e, context);
      allClean = allClean && e.result == ParseResult::Ok;
    }
    if (report.size() >= kFlushSize) {
      out.write(report.data(), static_cast<std::streamsize>(report.size()));
      report.clear();
    }
  }
  out.write(report.data(), static_cast<std::streamsize>(report.size()));
  out.flush();
  if (batch.badInput) {
    err << kUsageLine << "Try atrdecode --help.\n";
    return kExitUsage;
  }
  return allClean ? kExitOk : kExitParseFailure;
}

}  // namespace kvo::atr
