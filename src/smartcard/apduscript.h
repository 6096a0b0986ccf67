#pragma once
// Scripts of command APDUs in the format of pcsc-tools' scriptor, for the
// command console and the command line:
//   # select the application
//   reset
//   00 A4 04 00 07 A0 00 00 00 03 10 10 => 61 XX
//   00C0000010   # the status word may go unchecked
//   exit
// One APDU per line in any hex form BytesFromHexText reads, '#' to the end
// of the line is a comment, blank lines are skipped, "reset" (any case)
// activates the target again, "exit" or "quit" ends the script. A line may
// expect a status word after "=>", XX matching any byte. Pure functions.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace pelmora {

// The status word a script line expects; a byte left out (XX) matches any.
struct StatusExpectation {
    std::optional<uint8_t> sw1, sw2;

    bool operator==(const StatusExpectation &) const = default;
};

// Whether `sw1 sw2` is the status word expected.
bool StatusMatches(const StatusExpectation &expected, uint8_t sw1, uint8_t sw2);
// The expectation as written back: "90 00", "61 XX".
QString ExpectationText(const StatusExpectation &expected);

// One thing a script does, from one of its lines.
struct ScriptStep {
    enum class Kind { Apdu, Reset };

    Kind kind = Kind::Apdu;
    int line = 0;       // 1-based line number
    QString text;       // the line as written, without its line end
    QByteArray command; // Kind::Apdu: the command APDU
    std::optional<StatusExpectation> expected;

    bool operator==(const ScriptStep &) const = default;
};

// A script read in full.
struct ApduScript {
    std::vector<ScriptStep> steps; // in order, up to an exit line
    QStringList errors;            // "line 3: ..." for each bad line; none to run

    bool operator==(const ApduScript &) const = default;
};

// One line of a script as it comes (standard input, typed): a step,
// nothing for a line that does nothing, the reason it is wrong, or the end
// of the script (exit, quit).
struct ScriptLine {
    std::optional<ScriptStep> step;
    QString error; // "line 3: ..." when the line is wrong
    bool exit = false;
};
ScriptLine ParseApduScriptLine(QString line, int number);

// Reads a script. Every bad line is reported, not just the first, so the
// user can mend the script in one go; a script with errors must not run.
// An APDU must be a well-formed command of one of the four cases. Lines
// after exit or quit are not read, as scriptor stops there.
ApduScript ParseApduScript(const QString &text);

} // namespace pelmora
