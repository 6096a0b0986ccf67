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

bool TakeCard(const std::string &id, Options &o, std::string &error)
{
    if (id.empty())
        error = "the card id is empty";
    else if (!o.card.empty())
        error = "one card at a time: \"" + o.card + "\" and \"" + id + "\"";
    else
        o.card = id;
    return error.empty();
}

bool TakeNumber(int which, int min, int max, int &value, std::string &error)
{
    if (Number(optarg, min, max, value))
        return true;
    error = NameOf(which) + " takes a whole number from " + std::to_string(min) + " to " +
            std::to_string(max) + ", not \"" + optarg + "\"";
    return false;
}

// One option or the card getopt_long returned; false, saying why in
// `error`, on a bad value.
bool TakeOption(int c, Options &o, std::string &error)
{
    switch (c) {
    case 1: return TakeCard(optarg, o, error);
    case kConfig: o.configPath = optarg; break;
    case kHost: o.host = optarg; break;
    case kPort: return TakeNumber(c, 1, 65535, o.port, error);
    case kWaitMs: return TakeNumber(c, 0, 600000, o.waitMs, error);
    case kPullAfter: return TakeNumber(c, 1, 1000000, o.modes.pullAfter, error);
    case kLongReply: return TakeNumber(c, 1, 1000000, o.modes.longReply, error);
    case kGetResponse: o.modes.getResponse = true; break;
    case kResendLe: o.modes.resendLe = true; break;
    case kHelp: o.help = true; break;
    case kVersion: o.version = true; break;
    }
    return true;
}

// What is wrong with `word`, where getopt_long stopped with ':' or '?'.
std::string ProblemWith(int c, const std::string &word)
{
    if (c == ':')
        return NameOf(optopt) + " needs a value";
    if (optopt != 0 && word.starts_with("--") && word.find('=') != std::string::npos)
        return NameOf(optopt) + " takes no value";
    return "unknown option " + word;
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

    optind = 0; // glibc: start afresh, also after an earlier run
    opterr = 0; // the messages are ours
    for (;;) {
        // The word being read, should getopt_long stop on it.
        const int at = std::max(optind, 1);
        const std::string word = at < argc ? words[static_cast<size_t>(at)] : "";
        const int c = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
        if (c == -1)
            break;
        if (c == ':' || c == '?') {
            error = ProblemWith(c, word);
            return false;
        }
        if (!TakeOption(c, o, error))
            return false;
    }
    // After "--", the card.
    for (int i = optind; i < argc; ++i)
        if (!TakeCard(argv[i], o, error))
            return false;
    if (o.card.empty() && !o.help && !o.version) {
        error = "no CARD_ID given";
        return false;
    }
    return true;
}

} // namespace vreader::vicc
