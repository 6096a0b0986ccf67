#include "smartcard/apduscript.h"

#include "base/hex.h"
#include "smartcard/apdu.h"
#include "smartcard/statusword.h"

namespace pelmora {

namespace {

const QString kArrow = QStringLiteral("=>");

bool IsSeparator(QChar c)
{
    return c.isSpace() || c == QLatin1Char(':') || c == QLatin1Char('-') || c == QLatin1Char(',');
}

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

bool IsWildcardDigit(QChar c)
{
    return c == QLatin1Char('x') || c == QLatin1Char('X');
}

// The status word after "=>", in the characters [from, to) of `line`: two
// bytes, each two hex digits or XX, in the hex forms of an APDU.
std::optional<StatusExpectation> ParseExpectation(const QString &line, int from, int to, QString *error)
{
    auto fail = [error](const QString &why, int at) {
        *error = QStringLiteral("%1 at column %2").arg(why, QString::number(at + 1));
        return std::nullopt;
    };
    std::vector<std::optional<uint8_t>> bytes;
    int i = from;
    while (i < to) {
        if (IsSeparator(line[i])) {
            ++i;
            continue;
        }
        // A byte may be written "0x90", as in the APDU.
        if (line[i] == QLatin1Char('0') && i + 2 < to && IsWildcardDigit(line[i + 1]) &&
            !IsSeparator(line[i + 2]))
            i += 2;
        while (i < to && !IsSeparator(line[i])) {
            if (i + 1 >= to || IsSeparator(line[i + 1]))
                return fail(QStringLiteral("odd number of hex digits"), i);
            const int hi = HexValue(line[i]), lo = HexValue(line[i + 1]);
            if (hi >= 0 && lo >= 0)
                bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
            else if (IsWildcardDigit(line[i]) && IsWildcardDigit(line[i + 1]))
                bytes.push_back(std::nullopt);
            else
                return fail(QStringLiteral("'%1' is neither a hex byte nor XX").arg(line.mid(i, 2)), i);
            i += 2;
        }
    }
    if (bytes.size() != 2) {
        *error = bytes.empty()
                     ? QStringLiteral("no status word after =>")
                     : QStringLiteral("the expected status word is 2 bytes, not %1").arg(bytes.size());
        return std::nullopt;
    }
    return StatusExpectation{bytes[0], bytes[1]};
}

// One line of a script: a step, nothing for a line that does nothing, or
// the reason it is wrong in `error`. `exit` is set by exit and quit.
std::optional<ScriptStep> ParseLine(const QString &line, QString *error, bool *exit)
{
    qsizetype end = line.indexOf(QLatin1Char('#'));
    if (end < 0)
        end = line.size();
    if (line.left(end).trimmed().isEmpty())
        return std::nullopt;
    const qsizetype arrow = line.left(end).indexOf(kArrow);
    const qsizetype commandEnd = arrow < 0 ? end : arrow;

    ScriptStep step;
    const QString word = line.left(commandEnd).trimmed().toLower();
    if (word == QLatin1String("reset") || word == QLatin1String("exit") || word == QLatin1String("quit")) {
        if (arrow >= 0) {
            *error = QStringLiteral("%1 takes no expected status word").arg(word);
            return std::nullopt;
        }
        if (word != QLatin1String("reset")) {
            *exit = true;
            return std::nullopt;
        }
        step.kind = ScriptStep::Kind::Reset;
        return step;
    }

    if (word.isEmpty()) {
        *error = QStringLiteral("no APDU before =>");
        return std::nullopt;
    }
    const std::optional<QByteArray> command = BytesFromHexText(line, 0, static_cast<int>(commandEnd), error);
    if (!command || !ClassifyCommand(*command, error))
        return std::nullopt;
    step.command = *command;
    if (arrow >= 0) {
        step.expected =
            ParseExpectation(line, static_cast<int>(arrow + kArrow.size()), static_cast<int>(end), error);
        if (!step.expected)
            return std::nullopt;
    }
    return step;
}

} // namespace

bool StatusMatches(const StatusExpectation &expected, uint8_t sw1, uint8_t sw2)
{
    return (!expected.sw1 || *expected.sw1 == sw1) && (!expected.sw2 || *expected.sw2 == sw2);
}

QString ExpectationText(const StatusExpectation &expected)
{
    const auto byte = [](const std::optional<uint8_t> &b) { return b ? HexByte(*b) : QStringLiteral("XX"); };
    return byte(expected.sw1) + QLatin1Char(' ') + byte(expected.sw2);
}

ScriptLine ParseApduScriptLine(QString line, int number)
{
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    ScriptLine parsed;
    QString error;
    parsed.step = ParseLine(line, &error, &parsed.exit);
    if (!error.isEmpty()) {
        parsed.step.reset();
        parsed.error = QStringLiteral("line %1: %2").arg(number).arg(error);
    } else if (parsed.step) {
        parsed.step->line = number;
        parsed.step->text = line;
    }
    return parsed;
}

ApduScript ParseApduScript(const QString &text)
{
    ApduScript script;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        ScriptLine line = ParseApduScriptLine(lines[i], static_cast<int>(i + 1));
        if (line.exit)
            break;
        if (!line.error.isEmpty())
            script.errors << line.error;
        else if (line.step)
            script.steps.push_back(std::move(*line.step));
    }
    return script;
}

} // namespace pelmora
