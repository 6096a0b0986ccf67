// vreader-vicc: puts a demo card of the virtual reader into a real PC/SC
// stack. It connects to vpcd (vsmartcard's virtual reader driver, loaded by
// pcscd) as that reader's card and answers it until it is stopped: pcscd
// and every PC/SC application then see the demo card in "Virtual PCD".

#include "cardsource.h"
#include "config/builtinconfig.h"
#include "options.h"
#include "virtualicc.h"
#include "vpcdlink.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char *kUsage =
    "Usage: vreader-vicc [options] CARD_ID   (or --help, --version)\n"
    "Serves the chip of a demo card of the virtual reader to pcscd through vpcd,\n"
    "or a contactless card as a reader's contactless field presents it (CARD_ID\n"
    "picc_...; put it in vpcd's second reader, --port 35964).\n"
    "  --config FILE    the configuration holding the card (default: the built-in one)\n"
    "  --host HOST      where vpcd listens (default 127.0.0.1)\n"
    "  --port PORT      vpcd's port (default 35963, its first reader)\n"
    "  --wait-ms MS     how long to keep trying to reach vpcd (default 5000)\n"
    "  --get-response   answer READ BINARY with 61xx; the data follow with GET RESPONSE\n"
    "  --resend-le      refuse each READ BINARY once with 6Cxx, xx its exact length\n"
    "  --pull-after N   leave the reader when command APDU N arrives, unanswered\n"
    "  --long-reply N   answer command APDU N with 65000 bytes and 90 00, in 61xx parts\n"
    "Stops on SIGTERM or SIGINT (the card leaves the reader). Exit status: 0\n"
    "stopped or left, 1 vpcd closed the connection, 2 bad arguments or card,\n"
    "3 vpcd not reached.\n";

enum Exit { kStopped = 0, kVpcdClosed = 1, kBadUse = 2, kNoVpcd = 3 };

std::atomic<bool> g_stop{false};

void OnSignal(int)
{
    g_stop = true;
}

bool ReadText(const std::string &path, std::string &text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return !in.bad();
}

} // namespace

int main(int argc, char **argv)
{
    vreader::vicc::Options o;
    std::string error;
    if (!vreader::vicc::ParseArguments(std::vector<std::string>(argv + 1, argv + argc), o, error)) {
        std::fprintf(stderr, "vreader-vicc: %s; see vreader-vicc --help\n", error.c_str());
        return kBadUse;
    }
    std::string config(vreader::BuiltinConfigText());
    const bool configRead = o.configPath.empty() || ReadText(o.configPath, config);
    if (!configRead && !o.version) {
        std::fprintf(stderr, "vreader-vicc: cannot read %s\n", o.configPath.c_str());
        return kBadUse;
    }
    if (o.help) {
        std::vector<vreader::vicc::CardListing> chips;
        try {
            chips = vreader::vicc::ChipCards(config);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "vreader-vicc: %s\n", e.what());
            return kBadUse;
        }
        std::fputs(kUsage, stdout);
        std::printf("Chip cards (%s):\n",
                    o.configPath.empty() ? "the built-in configuration" : o.configPath.c_str());
        for (const vreader::vicc::CardListing &chip : chips)
            std::printf("  %-18s %s\n", chip.id.c_str(), chip.label.c_str());
        std::fputs("Contactless cards:\n", stdout);
        for (const vreader::vicc::Picc &picc : vreader::vicc::Piccs())
            std::printf("  %-18s %s\n", picc.id.c_str(), picc.label.c_str());
        return kStopped;
    }
    if (o.version) {
        std::fputs("vreader-vicc " KVO_VICC_VERSION "\n", stdout);
        return kStopped;
    }
    const std::optional<vreader::vicc::Picc> picc = vreader::vicc::PiccOf(o.card);
    vreader::ChipRef chip;
    try {
        if (!picc)
            chip = vreader::vicc::ChipOfCard(config, o.card);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "vreader-vicc: %s; see vreader-vicc --help\n", e.what());
        return kBadUse;
    }

    // No SA_RESTART: a signal also ends a wait at once.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    vreader::vicc::VpcdLink link;
    std::string why;
    if (!link.Connect(o.host, o.port, o.waitMs, why)) {
        std::fprintf(stderr, "vreader-vicc: vpcd at %s:%d not reached: %s\n", o.host.c_str(), o.port,
                     why.c_str());
        return kNoVpcd;
    }
    std::printf("vreader-vicc: card \"%s\" is in the reader (vpcd %s:%d)\n", o.card.c_str(), o.host.c_str(),
                o.port);
    std::fflush(stdout);

    vreader::vicc::VirtualIcc icc =
        picc ? vreader::vicc::VirtualIcc(*picc, o.modes) : vreader::vicc::VirtualIcc(chip, o.modes);
    vreader::Bytes message, answer;
    for (;;) {
        switch (link.Receive(message, g_stop)) {
        case vreader::vicc::VpcdLink::Received::Stopped:
            return kStopped; // the link closes on the way out: the card is removed
        case vreader::vicc::VpcdLink::Received::Closed:
            std::fputs("vreader-vicc: vpcd closed the connection\n", stderr);
            return kVpcdClosed;
        case vreader::vicc::VpcdLink::Received::Message: break;
        }
        switch (icc.Handle(message, answer)) {
        case vreader::vicc::VirtualIcc::Step::Answer:
            if (!link.Send(answer))
                return kVpcdClosed;
            break;
        case vreader::vicc::VirtualIcc::Step::Silent: break;
        case vreader::vicc::VirtualIcc::Step::Leave: return kStopped;
        }
    }
}
