// pelmora-cli: the reader's card logic for scripts, with no window and no
// display: list the devices, read cards, watch notifications, send APDUs,
// encode a stripe.

#include "base/version.h"
#include "cli/cli.h"
#include "device/kvo.h"

#include <QCoreApplication>
#include <cstdio>
#include <string_view>

namespace {

const char kHelp[] =
    "Usage: pelmora-cli <command> [options]\n"
    "Runs Tolvane card readers from scripts, on the device side of Pelmora (no window, no display).\n"
    "\n"
    "Commands:\n"
    "  list     List the device instances: model, software, a PC/SC reader's card\n"
    "  read     Read cards: stripe, answer-to-reset, cardholder and photo\n"
    "  watch    Print the reader's notifications: swiped stripes, contactless cards\n"
    "  apdu     Send command APDUs to the card or a SAM\n"
    "  encode   Write the sample tracks to the next card's stripe\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help and exit.\n"
    "  -v, --version  Show the program's name and version and exit.\n"
    "\n"
    "\"pelmora-cli <command> --help\" shows a command's options. The reader and its options are\n"
    "those the window stores (~/.config/Pelmora/Pelmora.conf); --device changes the reader for\n"
    "one run. Errors are one line on standard error; usage errors exit with status 2.\n";

struct Command {
    const char *name;
    int (*run)(const QStringList &arguments);
};
const Command kCommands[] = {
    {"list", pelmora::cli::RunList}, {"read", pelmora::cli::RunRead},     {"watch", pelmora::cli::RunWatch},
    {"apdu", pelmora::cli::RunApdu}, {"encode", pelmora::cli::RunEncode},
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pelmora-cli"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(pelmora::kVersionString));

    const QStringList arguments = QCoreApplication::arguments();
    const QString first = arguments.value(1);
    if (first == QLatin1String("-h") || first == QLatin1String("--help") || first == QLatin1String("help")) {
        std::fputs(kHelp, stdout);
        return pelmora::cli::kExitOk;
    }
    if (first == QLatin1String("-v") || first == QLatin1String("--version")) {
        std::printf("pelmora-cli %s\n", pelmora::kVersionString);
        return pelmora::cli::kExitOk;
    }
    if (first.isEmpty())
        return pelmora::cli::UsageError(QStringLiteral("no command given (see pelmora-cli --help)"));
    for (const Command &command : kCommands) {
        if (first == QLatin1String(command.name)) {
            // The device library runs on the program's clock from its first call.
            pelmora::HandClockToLibrary();
            return command.run(arguments.mid(1));
        }
    }
    return pelmora::cli::UsageError(
        QStringLiteral("unknown command '%1' (see pelmora-cli --help)").arg(first));
}
