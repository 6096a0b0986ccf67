// pelmora-cli apdu: command APDUs to the card or a SAM, from the command
// line or a scriptor script.

#include "cli/cli.h"
#include "cli/inputlines.h"

#include "base/globals.h"
#include "base/hex.h"
#include "device/devicelink.h"
#include "device/directory.h"
#include "smartcard/apdu.h"
#include "smartcard/commandrunner.h"
#include "smartcard/statusword.h"

#include <QFile>
#include <QRegularExpression>

namespace pelmora::cli {

namespace {

// "card" is slot 0, "sam1" .. "sam7" the SAM sockets.
std::optional<uint8_t> SlotFromText(const QString &text)
{
    const QString t = text.toLower();
    if (t == QLatin1String("card"))
        return 0;
    static const QRegularExpression sam(QStringLiteral("^sam([1-7])$"));
    if (const QRegularExpressionMatch m = sam.match(t); m.hasMatch())
        return uint8_t(m.captured(1).toInt());
    return std::nullopt;
}

// The steps of the run: one per APDU argument (numbered as arguments), or
// the script's; an exit code after the reasons on stderr when one is bad.
struct Plan {
    std::vector<ScriptStep> steps;
    bool fromScript = false;
};

std::optional<int> PlanFromArguments(const QStringList &apdus, Plan &plan)
{
    for (qsizetype i = 0; i < apdus.size(); ++i) {
        QString error;
        const std::optional<QByteArray> command = CommandFromText(apdus[i], &error);
        if (!command)
            return UsageError(QStringLiteral("APDU %1 '%2': %3").arg(i + 1).arg(apdus[i], error));
        ScriptStep step;
        step.line = int(i + 1);
        step.text = apdus[i];
        step.command = *command;
        plan.steps.push_back(step);
    }
    return std::nullopt;
}

std::optional<int> PlanFromScript(const QString &path, Plan &plan)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return UsageError(QStringLiteral("--script: cannot read %1: %2").arg(path, file.errorString()));
    ApduScript script = ParseApduScript(QString::fromUtf8(file.readAll()));
    if (!script.errors.isEmpty()) {
        for (const QString &error : script.errors)
            Complain(path + QStringLiteral(": ") + error);
        return kExitUsage;
    }
    plan.steps = std::move(script.steps);
    plan.fromScript = true;
    return std::nullopt;
}

// Prints what making the target ready took; false (after the reason on
// stderr) when it could not be made ready.
bool ShowTarget(const TargetReady &ready)
{
    switch (ready.kind) {
    case TargetReady::Kind::Ready: break;
    case TargetReady::Kind::Activated: Print(QStringLiteral("ATR: ") + SpacedHex(ready.Atr)); break;
    case TargetReady::Kind::PoweredAgain:
        Print(QStringLiteral("Powered up again, ATR: ") + SpacedHex(ready.Atr));
        break;
    case TargetReady::Kind::Failed: Complain(ready.Failure); return false;
    }
    return true;
}

void PrintExchange(const ApduExchange &e)
{
    Print(QStringLiteral("> ") + SpacedHex(e.Command));
    if (!e.Answered) {
        Print(QStringLiteral("< no response (%1) %2 ms").arg(e.Failure).arg(e.ElapsedMs));
        return;
    }
    for (const QString &row : HexAsciiRows(e.Data))
        Print(QStringLiteral("< ") + row);
    Print(QStringLiteral("< %1 (%2) %3 ms")
              .arg(StatusWordHex(e.Sw1, e.Sw2), StatusWordText(e.Sw1, e.Sw2))
              .arg(e.ElapsedMs));
}

// Runs one step and prints what it did; false (after the reason on stderr)
// when it did not pass.
bool RunStep(CommandRunner &runner, const ScriptStep &step, bool fromScript)
{
    const QString where =
        fromScript ? QStringLiteral("line %1").arg(step.line) : QStringLiteral("APDU %1").arg(step.line);
    const StepOutcome outcome = runner.Run(step, where);
    if (!ShowTarget(outcome.target))
        return false;
    for (const ApduExchange &e : outcome.exchanges)
        PrintExchange(e);
    if (!outcome.passed)
        Complain(outcome.failure);
    return outcome.passed;
}

// A script from standard input, each line answered as it arrives (`--script
// -`). Piped, it runs as a script file does, stopping at the first bad line
// (exit 2) or unexpected status word (exit 1); typed at a terminal, a bad
// line or a failed command is said and the session goes on until exit or
// the end of input.
int RunSession(CommandRunner &runner, bool ready)
{
    InputLines input;
    const QString prompt =
        (runner.Target() == 0 ? QStringLiteral("card") : QStringLiteral("sam%1").arg(runner.Target())) +
        QStringLiteral("> ");
    if (!ready && !input.Interactive())
        return kExitFailed;
    bool failed = !ready;
    for (int number = 1;; ++number) {
        const std::optional<QString> text = input.Next(prompt);
        if (!text)
            break;
        ScriptLine line = ParseApduScriptLine(*text, number);
        if (input.TooLong()) {
            line.step.reset();
            line.error =
                QStringLiteral("line %1: longer than %2 bytes").arg(number).arg(InputLines::kMaxLineBytes);
        }
        if (line.exit)
            break;
        if (!line.error.isEmpty()) {
            Complain(QStringLiteral("stdin: ") + line.error);
            if (!input.Interactive())
                return kExitUsage;
            continue;
        }
        if (!line.step)
            continue;
        if (!RunStep(runner, *line.step, true)) {
            failed = true;
            if (!input.Interactive())
                break;
        }
    }
    return failed ? kExitFailed : kExitOk;
}

} // namespace

int RunApdu(const QStringList &arguments)
{
    SubcommandParser cli(
        QStringLiteral("apdu [options] APDU... | --script FILE | --script -"),
        QStringLiteral(
            "Activates the card or a SAM as slot processing does, prints its ATR, and sends each APDU\n"
            "(or each step of a scriptor script), printing every exchange: the reader's follow-ups after\n"
            "61xx and 6Cxx too. An APDU is hex in any usual form (00A40400, \"00 A4 04 00\", 00:A4:04:00).\n"
            "A script line may end with \"=> SW\" (XX matching any byte), met by the command's own status\n"
            "word or by that of the last follow-up; a command or line without it must end in 90 00. The\n"
            "run stops at the first command that does not; \"reset\" activates the target again.\n"
            "--script - reads the script from standard input and answers each line as it arrives; at a\n"
            "terminal with a prompt, line editing and a history, going on after a failed line.\n"
            "Exit status: 0 every status word as expected, 1 one was not (or the device or the slot\n"
            "could not be used), 2 usage error (a bad APDU or script line: nothing is sent)."));
    cli.AddDeviceOptions();
    const QCommandLineOption slot(QStringLiteral("slot"),
                                  QStringLiteral("The target: card (the default) or sam1 to sam7."),
                                  QStringLiteral("slot"), QStringLiteral("card"));
    const QCommandLineOption script(QStringLiteral("script"),
                                    QStringLiteral("Run the commands of a scriptor script <file> (- for "
                                                   "standard input, line by line)."),
                                    QStringLiteral("file"));
    cli.Parser().addOptions({slot, script});
    cli.Parser().addPositionalArgument(QStringLiteral("APDU"), QStringLiteral("A command APDU in hex."),
                                       QStringLiteral("APDU..."));
    if (const std::optional<int> end = cli.Parse(arguments))
        return *end;

    const std::optional<uint8_t> target = SlotFromText(cli.Value(slot));
    if (!target)
        return UsageError(QStringLiteral("--slot: not card or sam1 to sam7: '%1'").arg(cli.Value(slot)));
    if (cli.IsSet(script) && !cli.Positional().isEmpty())
        return UsageError(QStringLiteral("apdu: give APDUs or --script, not both"));
    if (!cli.IsSet(script) && cli.Positional().isEmpty())
        return UsageError(QStringLiteral("apdu: no APDU given (see pelmora-cli apdu --help)"));
    const bool fromInput = cli.IsSet(script) && cli.Value(script) == QLatin1String("-");
    Plan plan;
    if (!fromInput) {
        if (const std::optional<int> end = cli.IsSet(script) ? PlanFromScript(cli.Value(script), plan)
                                                             : PlanFromArguments(cli.Positional(), plan))
            return *end;
    }
    if (const std::optional<int> end = cli.ApplyDeviceOptions())
        return *end;

    DeviceLink link;
    if (const std::optional<QString> failure = OpenListedInstance(link, DeviceName))
        return Failure(*failure);
    SmartCardReader reader(link);
    CommandRunner runner(reader);
    runner.SetTarget(*target);
    bool ok = ShowTarget(runner.Ready());
    int exitCode = kExitOk;
    if (fromInput) {
        exitCode = RunSession(runner, ok);
    } else {
        for (size_t i = 0; ok && i < plan.steps.size(); ++i)
            ok = RunStep(runner, plan.steps[i], plan.fromScript);
        exitCode = ok ? kExitOk : kExitFailed;
    }
    runner.Finish();
    CloseInstance(link);
    return exitCode;
}

} // namespace pelmora::cli
