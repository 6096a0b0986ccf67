#include "options.h"

#include <getopt.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vreader::vicc {

namespace {

// Long options without a short form; getopt_long returns these.
enum : int {
    kConfig = 256,
    kHost,
    kPort,
    kWaitMs,
    kGetResponse,
    kResendLe,
    kPullAfter,
    kLongReply,
    kHelp,
    kVersion
};

constexpr option kLongOptions[] = {{"config", required_argument, nullptr, kConfig},
                                   {"host", required_argument, nullptr, kHost},
                                   {"port", required_argument, nullptr, kPort},
                                   {"wait-ms", required_argument, nullptr, kWaitMs},
                                   {"get-response", no_argument, nullptr, kGetResponse},
                                   {"resend-le", no_argument, nullptr, kResendLe},
                                   {"pull-after", required_argument, nullptr, kPullAfter},
                                   {"long-reply", required_argument, nullptr, kLongReply},
                                   {"help", no_argument, nullptr, kHelp},
                                   {"version", no_argument, nullptr, kVersion},
                                   {nullptr, 0, nullptr, 0}};

// "-": the card comes back in its place (as 1), whatever POSIXLY_CORRECT
// says; ":": a missing value is told apart from an unknown option.
constexpr const char *kShortOptions = "-:";

std::string NameOf(int value)
{
    for (const option &o : kLongOptions)
        if (o.name && o.val == value)
            return std::string("--") + o.name;
    return std::string("-") + static_cast<char>(value);
}

bool Number(const char *text, int min, int max, int &value)
{
    char *end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (!*text || *end || n < min || n > max)
        return false;
    value = static_cast<int>(n);
    return true;
}

} // namespace

bool ParseArguments(std::span<const std::string> args, Options &o, std::string &error)
{
    std::vector<std::string> words{"vreader-vicc"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    const auto card = [&](const std::string &id) {
        if (id.empty())
            error = "the card id is empty";
        else if (!o.card.empty())
            error = "one card at a time: \"" + o.card + "\" and \"" + id + "\"";
        else
            o.card = id;
        return error.empty();
    };
    const auto number = [&](int option, int min, int max, int &value) {
        if (Number(optarg, min, max, value))
            return true;
        error = NameOf(option) + " takes a whole number from " + std::to_string(min) + " to " +
                std::to_string(max) + ", not \"" + optarg + "\"";
        return false;
    };

    optind = 0; // glibc: start afresh, also after an earlier run
    opterr = 0; // the messages are ours
    for (;;) {
        // The word being read when getopt_long stops on a problem.
        const int at = std::max(optind, 1);
        const std::string word = at < argc ? words[static_cast<size_t>(at)] : "";
        const int c = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
        if (c == -1)
            break;
        bool fine = true;
        switch (c) {
        case 1: fine = card(optarg); break;
        case kConfig: o.configPath = optarg; break;
        case kHost: o.host = optarg; break;
        case kPort: fine = number(c, 1, 65535, o.port); break;
        case kWaitMs: fine = number(c, 0, 600000, o.waitMs); break;
        case kPullAfter: fine = number(c, 1, 1000000, o.modes.pullAfter); break;
        case kLongReply: fine = number(c, 1, 1000000, o.modes.longReply); break;
        case kGetResponse: o.modes.getResponse = true; break;
        case kResendLe: o.modes.resendLe = true; break;
        case kHelp: o.help = true; break;
        case kVersion: o.version = true; break;
        case ':':
            error = NameOf(optopt) + " needs a value";
            fine = false;
            break;
        default:
            if (optopt != 0 && word.starts_with("--") && word.find('=') != std::string::npos)
                error = NameOf(optopt) + " takes no value";
            else
                error = "unknown option " + word;
            fine = false;
        }
        if (!fine)
            return false;
    }
    // After "--", the card.
    for (int i = optind; i < argc; ++i)
        if (!card(argv[i]))
            return false;
    if (o.card.empty() && !o.help && !o.version) {
        error = "no CARD_ID given";
        return false;
    }
    return true;
}

} // namespace vreader::vicc
