// vreader-msrsim: an MSR605-family reader/writer on a pseudo-terminal.
// Prints the terminal's device node on the first line of its output and
// answers the reader's protocol on it until SIGINT or SIGTERM.

#include "simulator.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopped = 0;

void Stop(int)
{
    stopped = 1;
}

constexpr char kUsage[] =
    "usage: vreader-msrsim [--model C] [--firmware TEXT] [--delay-ms N] [--mute] [--record FILE] STEP...\n"
    "       vreader-msrsim --help | --version\n"
    "Answers an MSR605-family reader's protocol on a pseudo-terminal, whose device node it\n"
    "prints first. Each ISO read (ESC r) and write (ESC w) is answered by the next STEP:\n"
    "  swipe=T1|T2|T3        a card swiped: its tracks as the reader sends them, status 0\n"
    "  swipe-error=T1|T2|T3  a swipe read with errors: status 1\n"
    "  write=ok              the card to write is swiped and written: status 0\n"
    "  write=S               the write fails with status character S (1, 2, 4 or 9)\n"
    "  silence               that command is never answered\n"
    "Once the steps are used up, reads and writes wait for ever. --record appends each\n"
    "written card's tracks to FILE, one line each, T1|T2|T3. --mute answers nothing at all.\n";

int Usage(const std::string &why)
{
    std::fprintf(stderr, "vreader-msrsim: %s\n%s", why.c_str(), kUsage);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace vreader::msrsim;
    Options options;
    std::string record;
    std::vector<Step> script;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::puts("vreader-msrsim " KVO_MSRSIM_VERSION);
            return 0;
        } else if (arg == "--model") {
            const std::string model = value();
            if (model.size() != 1)
                return Usage("--model takes one character");
            options.model = model[0];
        } else if (arg == "--firmware") {
            options.firmware = value();
        } else if (arg == "--delay-ms") {
            options.delayMs = std::atoi(value().c_str());
        } else if (arg == "--mute") {
            options.mute = true;
        } else if (arg == "--record") {
            record = value();
        } else {
            std::string why;
            const std::optional<Step> step = ParseStep(arg, why);
            if (!step)
                return Usage(why);
            script.push_back(*step);
        }
    }
    std::signal(SIGINT, Stop);
    std::signal(SIGTERM, Stop);
    Simulator simulator(script, options);
    std::string why;
    if (!simulator.Start(why)) {
        std::fprintf(stderr, "vreader-msrsim: %s\n", why.c_str());
        return 1;
    }
    std::printf("%s\n", simulator.Port().c_str());
    std::fflush(stdout);
    size_t recorded = 0;
    while (!stopped) {
        ::usleep(50 * 1000);
        const auto written = simulator.Written();
        if (record.empty())
            continue;
        std::ofstream out(record, std::ios::app);
        for (; recorded < written.size(); ++recorded) {
            const auto &t = written[recorded];
            out << t[0] << '|' << t[1] << '|' << t[2] << '\n';
        }
    }
    return 0;
}
