#include "atrdecode_run.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <optional>
#include <vector>

#include "atrdecode_format.h"
#include "atrdecode_lines.h"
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
    "from standard input, one a line (blank lines and # comments skipped),\n"
    "each decoded as it arrives. Hex as other tools print it: 3B021450,\n"
    "\"3B 02 14 50\", 3b:02:14:50, 3B-02-14-50, 0x3B 0x02 ..., after \"ATR:\" "
    "or\n"
    "\"ATR=\", or as a C array {0x3B, 0x02, ...}; arguments that are single\n"
    "bytes (atrdecode 3B 02 14 50) make one ATR, and an ATR cut short\n"
    "continues on the next argument or line unless that starts with 3B or 3F\n"
    "(or \"ATR\" or \"{\").\n"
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
    "Exit status: 0 every ATR decoded cleanly (or there was none), 1 one did\n"
    "not, 2 bad usage or a line that is not hex (or too long) was skipped.\n";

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

// Reports and messages, kept and written in large pieces: a batch costs few
// writes, and a stream of bad lines does not write a message a byte at a
// time. Everything kept is written before atrdecode waits for input.
class Output {
 public:
  Output(std::ostream &out, std::ostream &err) : out_(out), err_(err) {}

  // Append to these, then call Kept().
  std::string &Reports() { return reports_; }
  std::string &Messages() { return messages_; }

  void Kept() {
    if (reports_.size() >= kChunk) WriteReports();
    if (messages_.size() >= kChunk) WriteMessages();
  }
  void Flush() {
    WriteReports();
    WriteMessages();
  }

 private:
  static constexpr std::size_t kChunk = 1 << 16;

  void WriteReports() {
    out_.write(reports_.data(), static_cast<std::streamsize>(reports_.size()));
    out_.flush();
    reports_.clear();
  }
  void WriteMessages() {
    err_.write(messages_.data(),
               static_cast<std::streamsize>(messages_.size()));
    err_.flush();
    messages_.clear();
  }

  std::ostream &out_;
  std::ostream &err_;
  std::string reports_;
  std::string messages_;
};

// Decodes each ATR as it is complete and keeps its report.
class Reporter {
 public:
  Reporter(const Options &o, const std::optional<atrnames::CardList> &cards,
           Output &output)
      : json_(o.json), cards_(cards), output_(output) {
    context_.clocksMHz = o.clocksMHz;
  }

  void Report(std::span<const std::uint8_t> atr) {
    std::string &out = output_.Reports();
    context_.cards.clear();
    if (cards_) cards_->Lookup(atr, context_.cards);
    const Examination e = Examine(atr);
    allClean_ = allClean_ && e.result == ParseResult::Ok;
    if (json_) {
      AppendJson(out, atr, e, context_);
    } else {
      if (count_ != 0) out += '\n';
      const std::string classic = FormatReport(atr);
      // A report starts with its ATR, also when it has no structure.
      if (!classic.starts_with("ATR="))
        out.append("ATR=").append(HexList(atr)).append("\n");
      out += classic;
      AppendDetails(out, atr, e, context_);
    }
    ++count_;
    output_.Kept();
  }

  bool AllClean() const { return allClean_; }

 private:
  bool json_;
  const std::optional<atrnames::CardList> &cards_;
  Output &output_;
  ReportContext context_;
  std::size_t count_ = 0;
  bool allClean_ = true;
};

bool StartsAtr(std::span<const std::uint8_t> bytes) {
  return !bytes.empty() && (bytes[0] == kTsDirect || bytes[0] == kTsInverse);
}

// An ATR cut short, which the next piece may continue.
bool Incomplete(std::span<const std::uint8_t> atr) {
  if (!StartsAtr(atr)) return false;
  const ParseResult r = ParseAtr(atr).result;
  return r == ParseResult::TooShort || r == ParseResult::TruncatedInterface ||
         r == ParseResult::TruncatedHistorical || r == ParseResult::MissingTck;
}

// Joins pieces of hex (arguments or lines) into ATRs: an ATR cut short goes
// on in the next piece unless that starts an ATR of its own. An ATR is
// reported as soon as nothing can follow it.
class Assembler {
 public:
  explicit Assembler(Reporter &reporter) : reporter_(reporter) {}

  void Piece(std::span<const std::uint8_t> bytes, bool startsAtr) {
    if (!open_ || startsAtr || StartsAtr(bytes)) {
      Break();
      atr_.clear();
    }
    atr_.insert(atr_.end(), bytes.begin(), bytes.end());
    open_ = true;
    if (!Incomplete(atr_)) Break();
  }
  // A blank or bad piece, or the end: the ATR so far is all there is.
  void Break() {
    if (open_) reporter_.Report(atr_);
    open_ = false;
  }

 private:
  Reporter &reporter_;
  std::vector<std::uint8_t> atr_;
  bool open_ = false;
};

// "line 3: not a hex digit at column 5 ('G'): 3B 0G 14"; the column counts
// in the text as given.
std::string HexError(const std::string &origin, std::string_view text,
                     std::size_t offset, const HexTextError &error) {
  const std::size_t at = offset + error.position;
  return "atrdecode: " + origin + ": " + error.reason + " at column " +
         std::to_string(at + 1) + " ('" + Printable(text.substr(at, 1)) +
         "'): " + Excerpt(text, at) + "\n";
}

// Standard input, one line after the other as it arrives. A bad line is
// named and skipped; the others are still decoded.
bool DecodeLines(std::istream &in, Output &output, Assembler &atrs) {
  bool bad = false;
  std::vector<std::uint8_t> bytes;
  HexTextError error;
  LineReader lines(*in.rdbuf(), kMaxLineLength, [&output] { output.Flush(); });
  std::string_view line;
  for (LineReader::Status status;
       (status = lines.Next(line)) != LineReader::Status::End;) {
    auto origin = [&lines] { return "line " + std::to_string(lines.Number()); };
    if (status == LineReader::Status::TooLong) {
      output.Messages() += "atrdecode: " + origin() + ": longer than " +
                           std::to_string(kMaxLineLength) +
                           " characters, skipped\n";
      output.Kept();
      bad = true;
      atrs.Break();
      continue;
    }
    if (const auto hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
      // A comment line neither ends nor continues an ATR.
      if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    }
    const AtrText atr = UnwrapAtrText(line);
    if (!ReadHexText(atr.text, bytes, error)) {
      output.Messages() += HexError(origin(), line, atr.offset, error);
      output.Kept();
      bad = true;
      atrs.Break();
    } else if (bytes.empty()) {
      atrs.Break();
    } else {
      atrs.Piece(bytes, atr.starts);
    }
  }
  atrs.Break();
  return !bad;
}

// The arguments, all read before any is decoded: a bad one is a usage
// error. Arguments that each hold a single byte make one ATR.
bool ReadArguments(const std::vector<std::string> &args,
                   std::vector<std::vector<std::uint8_t>> &pieces,
                   std::vector<bool> &starts, std::ostream &err) {
  bool good = true;
  HexTextError error;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string origin = "argument " + std::to_string(i + 1);
    const AtrText atr = UnwrapAtrText(args[i]);
    // "ATR:" or a brace as a word of its own: atrdecode ATR: 3B 02 14 50.
    if (atr.wrappingOnly) continue;
    std::vector<std::uint8_t> bytes;
    if (!ReadHexText(atr.text, bytes, error)) {
      err << HexError(origin, args[i], atr.offset, error);
      good = false;
    } else if (bytes.empty()) {
      err << "atrdecode: " << origin << " holds no ATR\n";
      good = false;
    } else {
      pieces.push_back(std::move(bytes));
      starts.push_back(atr.starts);
    }
  }
  if (good && pieces.empty()) {
    err << "atrdecode: the arguments hold no ATR\n";
    good = false;
  }
  return good;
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

  const bool fromInput =
      o.atrs.empty() || (o.atrs.size() == 1 && o.atrs[0] == "-");
  std::vector<std::vector<std::uint8_t>> pieces;
  std::vector<bool> starts;
  if (!fromInput && !ReadArguments(o.atrs, pieces, starts, err)) {
    err << kUsageLine << "Try atrdecode --help.\n";
    return kExitUsage;
  }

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

  Output output(out, err);
  Reporter reporter(o, cards, output);
  Assembler atrs(reporter);
  bool goodInput = true;
  if (fromInput) {
    goodInput = DecodeLines(in, output, atrs);
  } else {
    const bool oneAtr =
        std::all_of(pieces.begin(), pieces.end(),
                    [](const auto &bytes) { return bytes.size() == 1; });
    if (oneAtr) {
      std::vector<std::uint8_t> atr;
      for (const auto &bytes : pieces) atr.push_back(bytes[0]);
      reporter.Report(atr);
    } else {
      for (std::size_t i = 0; i < pieces.size(); ++i)
        atrs.Piece(pieces[i], starts[i]);
      atrs.Break();
    }
  }
  output.Flush();
  // A line that is not hex is no usage error, but the exit status says
  // that input was skipped.
  if (!goodInput) return kExitUsage;
  return reporter.AllClean() ? kExitOk : kExitParseFailure;
}

}  // namespace kvo::atr
