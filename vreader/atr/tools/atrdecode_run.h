// The atrdecode command: ATRs in hex from the arguments or standard input,
// a report for each on standard output.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace kvo::atr {

// Exit codes of atrdecode.
inline constexpr int kExitOk = 0;
inline constexpr int kExitParseFailure =
    1;                                // an ATR gave anything but Result=ok
inline constexpr int kExitUsage = 2;  // bad options or input that is not hex

// pcsc-tools' list of cards, looked up when it is installed.
inline constexpr const char *kSystemCardList =
    "/usr/share/pcsc/smartcard_list.txt";

struct AtrDecodeEnvironment {
  // The card list read when no --list is given; empty for none. The command
  // names kSystemCardList; runs inside a program (tests) get none unless
  // they ask, so their reports do not depend on what the machine has.
  std::string defaultCardList;
};

// args excludes the program name. With no ATR arguments, or the single
// argument "-", the ATRs are read from `in`, one a line.
int RunAtrDecode(std::span<const std::string> args, std::istream &in,
                 std::ostream &out, std::ostream &err,
                 const AtrDecodeEnvironment &environment = {});

}  // namespace kvo::atr
