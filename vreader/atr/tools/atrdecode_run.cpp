#include "atrdecode_run.h"

#include <iostream>
#include <iterator>
#include <sstream>

#include "kvo_atr/atr.h"
#include "kvo_atr/report.h"

namespace kvo::atr {
namespace {

constexpr const char *kUsage =
    "usage: atrdecode [HEX ...]\n"
    "Decodes a smart card's answer-to-reset as the reader does.\n"
    "The ATR is given as hex bytes, with or without blanks between them\n"
    "(atrdecode 3B 02 14 50, atrdecode 3B021450); without arguments, or with\n"
    "\"-\", it is read from standard input.\n"
    "Exit status: 0 ok, 1 the ATR does not decode cleanly, 2 bad usage.\n";

}  // namespace

int RunAtrDecode(std::span<const std::string> args, std::istream &in, std::ostream &out, std::ostream &err) {
  std::string text;
  if (args.empty() || (args.size() == 1 && args[0] == "-")) {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    for (const std::string &a : args) {
      if (a == "-h" || a == "--help") {
        out << kUsage;
        return kExitOk;
      }
      text += a;
      text += ' ';
    }
  }

  const auto bytes = ParseHexText(text);
  if (!bytes) {
    err << "atrdecode: not hex bytes: " << text << "\n" << kUsage;
    return kExitUsage;
  }
  out << FormatReport(*bytes);
  return ParseAtr(*bytes).result == ParseResult::Ok ? kExitOk : kExitParseFailure;
}

}  // namespace kvo::atr
