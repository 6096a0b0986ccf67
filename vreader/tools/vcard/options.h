#pragma once
// vreader-vicc's command line, read with getopt_long: options before or
// after the card, a value as the next argument or after "="
// ("--port 35964", "--port=35964"), "--" before a card id that starts
// with "-".

#include "virtualicc.h"

#include <span>
#include <string>

namespace vreader::vicc {

struct Options {
    std::string configPath;
    std::string host = "127.0.0.1";
    int port = 35963;
    int waitMs = 5000;
    Modes modes;
    std::string card;
    bool help = false;
    bool version = false;
};

// `args` without the program's name. False on a usage error, with one line
// in `error` that names the argument at fault.
bool ParseArguments(std::span<const std::string> args, Options &options, std::string &error);

} // namespace vreader::vicc
