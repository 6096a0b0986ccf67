// pelmora-cli apdu: command APDUs to the card or a SAM, from the command
// line or a scriptor script.

#include "cli/cli.h"

#include "base/globals.h"
#include "base/hex.h"
#include "device/devicerecord.h"
#include "device/kvo.h"
#include "device/requests.h"
#include "device/resultname.h"
#include "kvo/contract.h"
#include "smartcard/apdu.h"
#include "smartcard/apduchannel.h"
#include "smartcard/apduscript.h"
#include "smartcard/scevents.h"
#include "smartcard/statusword.h"

#include <QFile>
#include <QRegularExpression>

namespace pelmora::cli {

namespace {

// What a command must end with when its line expects nothing.
const StatusExpectation kNormal{kSwNormal1, kSwNormal2};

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

// Opens DeviceName after checking that the library lists it; an exit code
// after the reason on stderr when it cannot be used.
std::optional<int> OpenDevice()
{
    PrepareRecord();
    bool listed = false;
    for (;;) {
        const DeviceReply r = Enum(false, Keep::Nothing);
        if (!r.ok())
            break;
        if (QString::fromLatin1(r.text) == DeviceName) {
            listed = true;
            break;
        }
    }
    if (!listed)
        return Failure(NotListedText(DeviceName, LibraryConfigOrigin(), PcscReadersFor(DeviceName)));
    const DeviceReply opened = Open(DeviceName.toLatin1(), Keep::Nothing);
    if (!opened.ok())
        return Failure(OpenFailureText(DeviceName, opened.result, LibraryConfigOrigin()));
    return std::nullopt;
}

bool Activate(ApduChannel &channel, uint8_t slot)
{
    QString failure;
    const std::optional<QByteArray> atr = channel.Activate(slot, &failure);
    if (!atr) {
        Complain(failure);
        return false;
    }
    Print(QStringLiteral("ATR: ") + SpacedHex(*atr));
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

// Sends one step's command; false (after the reason on stderr) when its
// status word is not the one expected.
bool RunCommand(ApduChannel &channel, const ScriptStep &step, bool fromScript)
{
    const std::vector<ApduExchange> exchanges = channel.Transmit(step.command);
    for (const ApduExchange &e : exchanges)
        PrintExchange(e);
    const QString where =
        fromScript ? QStringLiteral("line %1").arg(step.line) : QStringLiteral("APDU %1").arg(step.line);
    const ApduExchange &last = exchanges.back();
    if (!last.Answered) {
        Complain(where + QStringLiteral(": no response (") + last.Failure + u')');
        return false;
    }
    // The reader answers 61xx and 6Cxx itself: an expectation is met by the
    // command's own status word or by that of the last follow-up.
    const StatusExpectation expected = step.expected.value_or(kNormal);
    const ApduExchange &first = exchanges.front();
    if (StatusMatches(expected, last.Sw1, last.Sw2) ||
        (step.expected && first.Answered && StatusMatches(expected, first.Sw1, first.Sw2)))
        return true;
    ScriptStep checked = step;
    checked.expected = expected;
    QString failure = ExpectationFailure(checked, last.Sw1, last.Sw2);
    if (!fromScript)
        failure.replace(0, failure.indexOf(u':'), where);
    Complain(failure);
    return false;
}

} // namespace

int RunApdu(const QStringList &arguments)
{
    SubcommandParser cli(
        QStringLiteral("apdu [options] APDU... | --script FILE"),
        QStringLiteral(
            "Activates the card or a SAM as slot processing does, prints its ATR, and sends each APDU\n"
            "(or each step of a scriptor script), printing every exchange: the reader's follow-ups after\n"
            "61xx and 6Cxx too. An APDU is hex in any usual form (00A40400, \"00 A4 04 00\", 00:A4:04:00).\n"
            "A script line may end with \"=> SW\" (XX matching any byte), met by the command's own status\n"
            "word or by that of the last follow-up; a command or line without it must end in 90 00. The\n"
            "run stops at the first command that does not; \"reset\" activates the target again.\n"
            "Exit status: 0 every status word as expected, 1 one was not (or the device or the slot\n"
            "could not be used), 2 usage error (a bad APDU or script line: nothing is sent)."));
    cli.AddDeviceOptions();
    const QCommandLineOption slot(QStringLiteral("slot"),
                                  QStringLiteral("The target: card (the default) or sam1 to sam7."),
                                  QStringLiteral("slot"), QStringLiteral("card"));
    const QCommandLineOption script(QStringLiteral("script"),
                                    QStringLiteral("Run the commands of a scriptor script <file>."),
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
    Plan plan;
    if (const std::optional<int> end = cli.IsSet(script) ? PlanFromScript(cli.Value(script), plan)
                                                         : PlanFromArguments(cli.Positional(), plan))
        return *end;
    if (const std::optional<int> end = cli.ApplyDeviceOptions())
        return *end;

    if (const std::optional<int> end = OpenDevice())
        return *end;
    SmartCardReader reader;
    ApduChannel channel(reader);
    bool ok = Activate(channel, *target);
    for (size_t i = 0; ok && i < plan.steps.size(); ++i) {
        const ScriptStep &step = plan.steps[i];
        if (step.kind == ScriptStep::Kind::Reset) {
            channel.Deactivate();
            ok = Activate(channel, *target);
        } else {
            ok = RunCommand(channel, step, plan.fromScript);
        }
    }
    channel.Deactivate();
    Close(Keep::Nothing);
    return ok ? kExitOk : kExitFailed;
}

} // namespace pelmora::cli
