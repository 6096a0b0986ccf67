// pelmora-cli encode: the window's Encode button for the next card.

#include "cli/cli.h"
#include "cli/sessionloop.h"

#include <cmath>

namespace pelmora::cli {

namespace {

// Exit code when a manual reader left the card unwritten.
constexpr int kExitNotWritten = 3;

} // namespace

int RunEncode(const QStringList &arguments)
{
    SubcommandParser cli(
        QStringLiteral("encode [options]"),
        QStringLiteral(
            "Runs the card cycle until a card has been taken in and processed, then writes the\n"
            "sample tracks to its stripe as the window's Encode button does, and prints the outcome.\n"
            "Exit status: 0 written, 1 the write failed (or no card came within --timeout, or the\n"
            "device could not be used), 2 usage error, 3 not written (a manual reader cannot write)."));
    cli.AddDeviceOptions();
    const QCommandLineOption timeout(
        QStringLiteral("timeout"), QStringLiteral("Give up waiting for a card after <seconds> (default 60)."),
        QStringLiteral("seconds"), QStringLiteral("60"));
    cli.Parser().addOption(timeout);
    if (const std::optional<int> end = cli.Parse(arguments))
        return *end;
    if (!cli.Positional().isEmpty())
        return UsageError(QStringLiteral("encode: unexpected argument '%1'").arg(cli.Positional().first()));
    const std::optional<double> seconds = PositiveSeconds(QStringLiteral("timeout"), cli.Value(timeout));
    if (!seconds)
        return kExitUsage;
    if (const std::optional<int> end = cli.ApplyDeviceOptions())
        return *end;

    QuietHost host;
    CardSession session(host);
    session.SmartCard().SetPhotoFileWritten(false);
    CatchStopSignals();
    if (const std::optional<int> end = StartSession(session))
        return *end;

    std::optional<EncodeOutcome> outcome;
    const auto afterStep = [&](SessionStep stepState) {
        if (stepState != SessionStep::ProcessCardState)
            return false;
        outcome = session.Encode(SampleTracks::Track1, SampleTracks::Track2, SampleTracks::Track3);
        return true;
    };
    const LoopOutcome loop =
        RunSessionLoop(session, int64_t(std::llround(*seconds * 1000)), {afterStep, nullptr});
    if (!outcome) {
        if (loop.end == LoopEnd::NotOpened)
            return Failure(loop.stuck);
        if (loop.end == LoopEnd::Stopped)
            return Failure(QStringLiteral("stopped before a card came"));
        return Failure(QStringLiteral("timed out after %1 s: %2").arg(cli.Value(timeout), loop.stuck));
    }
    switch (*outcome) {
    case EncodeOutcome::Written: Print(QStringLiteral("Encode successful")); return kExitOk;
    case EncodeOutcome::Failed: Print(QStringLiteral("Encode failed")); return kExitFailed;
    case EncodeOutcome::NotWritten:
        Print(QStringLiteral("Not written: a manual reader cannot write"));
        return kExitNotWritten;
    }
    return kExitFailed;
}

} // namespace pelmora::cli
