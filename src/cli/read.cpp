// pelmora-cli read: the card cycle without a window, one record per card.

#include "cli/cardrecord.h"
#include "cli/cli.h"
#include "cli/sessionloop.h"

#include "base/globals.h"
#include "smartcard/cardnames.h"

#include <QDir>
#include <cmath>

namespace pelmora::cli {

namespace {

// The device library lists PC/SC readers under names with this prefix;
// such a reader has no magnetic head, so no read comes on withdrawal.
const QString kPcscPrefix = QStringLiteral("PCSC: ");

// Collects what the session shows of the card in the reader.
class ReadHost final : public QuietHost {
public:
    // The session blanks both areas when a card arrives, and the stripe's
    // alone while a manual reader waits for the read on withdrawal.
    void ClearSlotData() override
    {
        current_ = CardRecord{};
        processed_ = false;
    }
    void ClearStripeData() override
    {
        if (current_)
            current_->stripe.reset();
    }
    void ShowStripeRead(const MagRead &read) override
    {
        if (current_)
            current_->stripe = read;
    }
    void SlotFinished(const SlotResult &result) override
    {
        if (current_ && result.Slot == 0)
            current_->chip = result;
    }

    // The card at hand once it is done with, after a step that ran in
    // `stepState`: processed, and on a manual reader that reads the stripe
    // on withdrawal, out of the reader with that read.
    std::optional<CardRecord> Finished(int16_t stepState, const CardSession &session)
    {
        if (!current_)
            return std::nullopt;
        if (stepState == int16_t(SessionStep::ProcessCardState))
            processed_ = true;
        if (!processed_)
            return std::nullopt;
        const bool withdrawalRead =
            session.Reader().Manual && MSRReadDirManual != 0 && !DeviceName.startsWith(kPcscPrefix);
        if (withdrawalRead && session.State() != int16_t(SessionStep::WaitCardInsertedState))
            return std::nullopt;
        std::optional<CardRecord> done = std::move(current_);
        current_.reset();
        return done;
    }

private:
    std::optional<CardRecord> current_; // the card at hand, from its arrival on
    bool processed_ = false;            // it has been through ProcessCardState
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
    const auto afterStep = [&](int16_t stepState) {
        std::optional<CardRecord> record = host.Finished(stepState, session);
        if (!record)
            return false;
        record->number = ++printed;
        if (options.json)
            PrintJson(CardRecordJson(*record, names));
        else
            for (const QString &line : CardRecordText(*record, names))
                Print(line);
        return printed >= options.count;
    };
    const LoopOutcome outcome = RunSessionLoop(session, options.timeoutMs, {afterStep, nullptr});
    if (outcome.end == LoopEnd::Done)
        return kExitOk;
    const QString got = QStringLiteral("%1 of %2 cards read").arg(printed).arg(options.count);
    if (outcome.end == LoopEnd::Stopped)
        return Failure(QStringLiteral("stopped: ") + got);
    return Failure(
        QStringLiteral("timed out after %1 s: %2; %3").arg(options.timeoutText, got, outcome.stuck));
}

} // namespace pelmora::cli
