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
    std::optional<CardRecord> current; // the card at hand, from its arrival on

    // The session blanks both areas when a card arrives, and the stripe's
    // alone while a manual reader waits for the read on withdrawal.
    void ClearSlotData() override { current = CardRecord{}; }
    void ClearStripeData() override
    {
        if (current)
            current->stripe.reset();
    }
    void ShowStripeRead(const MagRead &read) override
    {
        if (current)
            current->stripe = read;
    }
    void SlotFinished(const SlotResult &result) override
    {
        if (current && result.Slot == 0)
            current->chip = result;
    }
};

} // namespace

int RunRead(const QStringList &arguments)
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
        return *end;
    if (!cli.Positional().isEmpty())
        return UsageError(QStringLiteral("read: unexpected argument '%1'").arg(cli.Positional().first()));
    const std::optional<int> cards = PositiveCount(QStringLiteral("count"), cli.Value(count));
    const std::optional<double> seconds = PositiveSeconds(QStringLiteral("timeout"), cli.Value(timeout));
    if (!cards || !seconds)
        return kExitUsage;
    QString folder;
    if (cli.IsSet(photoDir)) {
        if (!QDir(cli.Value(photoDir)).exists())
            return UsageError(QStringLiteral("--photo-dir: no such folder: ") + cli.Value(photoDir));
        folder = QDir(cli.Value(photoDir)).absolutePath();
    }
    if (const std::optional<int> end = cli.ApplyDeviceOptions())
        return *end;

    ReadHost host;
    CardSession session(host, folder);
    session.SmartCard().SetPhotoFileWritten(!folder.isEmpty());
    CatchStopSignals();
    if (const std::optional<int> end = StartSession(session))
        return *end;

    CardNames names;
    const bool asJson = cli.IsSet(json);
    const bool noHead = DeviceName.startsWith(kPcscPrefix);
    int printed = 0;
    bool processed = false; // the card at hand has been through ProcessCardState
    const auto afterStep = [&](int16_t stepState) {
        if (!host.current)
            return false;
        if (stepState == int16_t(SessionStep::ProcessCardState))
            processed = true;
        if (!processed)
            return false;
        // A manual reader set to read on withdrawal has the stripe to come:
        // the record waits until the card is out.
        const bool withdrawalRead = session.Reader().Manual && MSRReadDirManual != 0 && !noHead;
        const bool cardOut = session.State() == int16_t(SessionStep::WaitCardInsertedState);
        if (withdrawalRead && !cardOut)
            return false;
        CardRecord record = std::move(*host.current);
        host.current.reset();
        processed = false;
        record.number = ++printed;
        if (asJson)
            PrintJson(CardRecordJson(record, names));
        else
            for (const QString &line : CardRecordText(record, names))
                Print(line);
        return printed >= *cards;
    };

    const LoopOutcome outcome =
        RunSessionLoop(session, int64_t(std::llround(*seconds * 1000)), {afterStep, nullptr});
    if (outcome.end == LoopEnd::Done)
        return kExitOk;
    const QString got = QStringLiteral("%1 of %2 cards read").arg(printed).arg(*cards);
    if (outcome.end == LoopEnd::Stopped)
        return Failure(QStringLiteral("stopped: ") + got);
    return Failure(
        QStringLiteral("timed out after %1 s: %2; %3").arg(cli.Value(timeout), got, outcome.stuck));
}

} // namespace pelmora::cli
