// The atrdecode command: ATR hex from the arguments or standard input, the
// decoded report on standard output.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace kvo::atr {

// Exit codes of atrdecode.
inline constexpr int kExitOk = 0;
inline constexpr int kExitParseFailure = 1;  // anything but Result=ok
inline constexpr int kExitUsage = 2;

// args excludes the program name. With no arguments, or the single argument
// "-", the hex is read from `in`.
int RunAtrDecode(std::span<const std::string> args, std::istream &in, std::ostream &out, std::ostream &err);

}  // namespace kvo::atr
