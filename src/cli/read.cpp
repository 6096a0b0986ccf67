// pelmora-cli read: the card cycle without a window, one record per card.

#include "cli/cardrecord.h"
#include "cli/cli.h"
#include "cli/sessionloop.h"

#include "base/clock.h"
#include "base/filepattern.h"
#include "base/globals.h"
#include "smartcard/cardnames.h"

#include <QDateTime>
#include <QDir>
#include <cmath>
#include <cstdio>
#include <unistd.h>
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
    QString timeoutText;       // as given, for the message at a time-out
    int64_t cardTimeoutMs = 0; // the wait for each card; 0: only --timeout
    QString cardTimeoutText;
    bool json = false;
    QString photoFolder; // absolute; empty: no photo file
    QString photoName;   // the pattern each photo file is named by; empty: timage1.jpg
};

// Progress on a terminal's standard error, on one line written over and
// over: which card the run waits for, how many a minute came, how long it
// has run. Nothing when standard error is no terminal.
class Progress {
public:
    explicit Progress(int count)
        : count_(count), shown_(::isatty(STDERR_FILENO) == 1), start_(AppClock().NowMs())
    {
    }
    ~Progress() { Clear(); }

    void Show(int done)
    {
        if (!shown_)
            return;
        const int64_t now = AppClock().NowMs();
        if (done == lastDone_ && now - lastShownMs_ < 1000)
            return;
        lastDone_ = done;
        lastShownMs_ = now;
        const double minutes = double(now - start_) / 60000.0;
        const int64_t seconds = (now - start_) / 1000;
        QString line = QStringLiteral("card %1 of %2, waiting").arg(done + 1).arg(count_);
        if (done > 0 && minutes > 0)
            line += QStringLiteral(" (%1 cards/min)").arg(double(done) / minutes, 0, 'f', 1);
        line +=
            QStringLiteral(", %1:%2 elapsed").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
        std::fprintf(stderr, "\r%-70s", line.toLocal8Bit().constData());
        std::fflush(stderr);
        written_ = true;
    }
    // Takes the line away before anything else goes to the terminal.
    void Clear()
    {
        if (!written_)
            return;
        std::fprintf(stderr, "\r%70s\r", "");
        std::fflush(stderr);
        written_ = false;
    }

private:
    int count_;
    bool shown_;
    int64_t start_;
    int lastDone_ = -1;
    int64_t lastShownMs_ = 0;
    bool written_ = false;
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
    const QCommandLineOption cardTimeout(
        QStringLiteral("card-timeout"),
        QStringLiteral("Give up when no card has come for <seconds> (default: only --timeout)."),
        QStringLiteral("seconds"));
    const QCommandLineOption photoName(
        QStringLiteral("photo-name"),
        QStringLiteral("Name each photo file by <pattern> in --photo-dir: {n} the card's number, {time} "
                       "when it was read, {atr} its ATR (default timage1.jpg, one file for every card)."),
        QStringLiteral("pattern"));
    const QCommandLineOption photoDir(
        QStringLiteral("photo-dir"),
        QStringLiteral("Write each cardholder's photo (timage1.jpg) to <folder>; "
                       "without it no photo file is written."),
        QStringLiteral("folder"));
    cli.Parser().addOptions({count, timeout, cardTimeout, json, photoDir, photoName});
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
    if (cli.IsSet(cardTimeout)) {
        const std::optional<double> s =
            PositiveSeconds(QStringLiteral("card-timeout"), cli.Value(cardTimeout));
        if (!s)
            return kExitUsage;
        options.cardTimeoutMs = int64_t(std::llround(*s * 1000));
        options.cardTimeoutText = cli.Value(cardTimeout);
    }
    if (cli.IsSet(photoDir)) {
        if (!QDir(cli.Value(photoDir)).exists())
            return UsageError(QStringLiteral("--photo-dir: no such folder: ") + cli.Value(photoDir));
        options.photoFolder = QDir(cli.Value(photoDir)).absolutePath();
    }
    if (cli.IsSet(photoName)) {
        if (!cli.IsSet(photoDir))
            return UsageError(QStringLiteral("--photo-name: give the folder with --photo-dir"));
        if (const std::optional<QString> error = FilePatternError(cli.Value(photoName)))
            return UsageError(QStringLiteral("--photo-name: ") + *error);
        options.photoName = cli.Value(photoName);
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
    int printed = 0;
    if (!options.photoName.isEmpty())
        // The card at hand is the next one to be printed.
        session.SmartCard().SetPhotoFileNamer([&options, &printed](const QByteArray &atr) {
            return FileNameFromPattern(options.photoName, printed + 1, QDateTime::currentDateTime(), atr);
        });
    CatchStopSignals();
    if (const std::optional<int> end = StartSession(session))
        return *end;

    CardNames names;
    Progress progress(options.count);
    Clock &clock = AppClock();
    int64_t cardDeadline = options.cardTimeoutMs > 0 ? clock.NowMs() + options.cardTimeoutMs : 0;
    QString cardStuck; // why no card came within --card-timeout
    const auto afterStep = [&](SessionStep) {
        for (const CardResults &card : host.TakeDone()) {
            if (printed >= options.count)
                break;
            progress.Clear();
            const CardRecord record{++printed, card.stripe, card.chip, TimeStamp(), DeviceName};
            if (options.cardTimeoutMs > 0)
                cardDeadline = clock.NowMs() + options.cardTimeoutMs;
            if (options.json)
                PrintJson(CardRecordJson(record, names));
            else
                for (const QString &line : CardRecordText(record, names))
                    Print(line);
        }
        if (printed >= options.count)
            return true;
        if (cardDeadline > 0 && clock.NowMs() >= cardDeadline) {
            cardStuck = StuckText(session);
            return true;
        }
        progress.Show(printed);
        return false;
    };
    // A tapped card is answered as watch answers it, so that a deck (or a
    // person) waiting for the beep goes on to the next card.
    const auto tap = [&session](const ReaderNotification &n) { AnswerTap(session, n); };
    const LoopOutcome outcome = RunSessionLoop(session, options.timeoutMs, {afterStep, tap});
    progress.Clear();
    const QString got = QStringLiteral("%1 of %2 cards read").arg(printed).arg(options.count);
    if (outcome.end == LoopEnd::Done && !cardStuck.isEmpty())
        return Failure(QStringLiteral("no card for %1 s (--card-timeout): %2; %3")
                           .arg(options.cardTimeoutText, got, cardStuck));
    if (outcome.end == LoopEnd::Done)
        return kExitOk;
    if (outcome.end == LoopEnd::NotOpened)
        return Failure(outcome.stuck);
    if (outcome.end == LoopEnd::Stopped)
        return Failure(QStringLiteral("stopped: ") + got);
    return Failure(
        QStringLiteral("timed out after %1 s: %2; %3").arg(options.timeoutText, got, outcome.stuck));
}

} // namespace pelmora::cli
