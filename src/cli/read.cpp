// pelmora-cli read: the card cycle without a window, one record per card.

#include "cli/cardrecord.h"
#include "cli/cli.h"
#include "cli/sessionloop.h"

#include "base/globals.h"
#include "smartcard/cardnames.h"

#include <QDir>
#include <cmath>
#include <utility>
#include <vector>

namespace pelmora::cli {

namespace {

// Keeps the cards the session reports done, for the loop to print.
class ReadHost final : public QuietHost {
public:
    void CardDone(const CardResults &card) override { done_.push_back(card); }

    // The cards done since the last call.
    std::vector<CardResults> TakeDone() { return std::exchange(done_, {}); }

private:
    std::vector<CardResults> done_;
};

struct ReadOptions {
    int count = 1;
    int64_t timeoutMs = 0;
    QString timeoutText; // as given, for the message at a time-out
    bool json = false;
    QString photoFolder; // absolute; empty: no photo file
};

// An exit code when the run ends here (help, or a usage error).
std::optional<int> ParseReadOptions(const QStringList &arguments, ReadOptions &options)
{
    SubcommandParser cli(
        QStringLiteral("read [options]"),
        QStringLiteral(
            "Runs the card cycle as the window does and prints one record per card once it has been\n"
            "processed: the stripe's read status, format and tracks, the answer-to-reset with its\n"
            "decoded fields and card names, protocol, bit rate, cardholder and photo.\n"
            "Exit status: 0 when --count cards were read, 1 when fewer came within --timeout or the\n"
            "device could not be used, 2 for a usage error."));
    cli.AddDeviceOptions();
    const QCommandLineOption count(QStringLiteral("count"), QStringLiteral("Read <n> cards (default 1)."),
                                   QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("Give up after <seconds> (default 60)."),
                                     QStringLiteral("seconds"), QStringLiteral("60"));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object per card and line."));
    const QCommandLineOption photoDir(
        QStringLiteral("photo-dir"),
        QStringLiteral("Write each cardholder's photo (timage1.jpg) to <folder>; "
                       "without it no photo file is written."),
        QStringLiteral("folder"));
    cli.Parser().addOptions({count, timeout, json, photoDir});
    if (const std::optional<int> end = cli.Parse(arguments))
        return end;
    if (!cli.Positional().isEmpty())
        return UsageError(QStringLiteral("read: unexpected argument '%1'").arg(cli.Positional().first()));
    const std::optional<int> cards = PositiveCount(QStringLiteral("count"), cli.Value(count));
    const std::optional<double> seconds = PositiveSeconds(QStringLiteral("timeout"), cli.Value(timeout));
    if (!cards || !seconds)
        return kExitUsage;
    options.count = *cards;
    options.timeoutMs = int64_t(std::llround(*seconds * 1000));
    options.timeoutText = cli.Value(timeout);
    options.json = cli.IsSet(json);
    if (cli.IsSet(photoDir)) {
        if (!QDir(cli.Value(photoDir)).exists())
            return UsageError(QStringLiteral("--photo-dir: no such folder: ") + cli.Value(photoDir));
        options.photoFolder = QDir(cli.Value(photoDir)).absolutePath();
    }
    return cli.ApplyDeviceOptions();
}

} // namespace

int RunRead(const QStringList &arguments)
{
    ReadOptions options;
    if (const std::optional<int> end = ParseReadOptions(arguments, options))
        return *end;

    ReadHost host;
    CardSession session(host, options.photoFolder);
    session.SmartCard().SetPhotoFileWritten(!options.photoFolder.isEmpty());
    CatchStopSignals();
    if (const std::optional<int> end = StartSession(session))
        return *end;

    CardNames names;
    int printed = 0;
    const auto afterStep = [&](SessionStep) {
        for (const CardResults &card : host.TakeDone()) {
            if (printed >= options.count)
                break;
            const CardRecord record{++printed, card.stripe, card.chip};
            if (options.json)
                PrintJson(CardRecordJson(record, names));
            else
                for (const QString &line : CardRecordText(record, names))
                    Print(line);
        }
        return printed >= options.count;
    };
    // A tapped card is answered as watch answers it, so that a deck (or a
    // person) waiting for the beep goes on to the next card.
    const auto tap = [&session](const ReaderNotification &n) { AnswerTap(session, n); };
    const LoopOutcome outcome = RunSessionLoop(session, options.timeoutMs, {afterStep, tap});
    if (outcome.end == LoopEnd::Done)
        return kExitOk;
    const QString got = QStringLiteral("%1 of %2 cards read").arg(printed).arg(options.count);
    if (outcome.end == LoopEnd::Stopped)
        return Failure(QStringLiteral("stopped: ") + got);
    return Failure(
        QStringLiteral("timed out after %1 s: %2; %3").arg(options.timeoutText, got, outcome.stuck));
}

} // namespace pelmora::cli
