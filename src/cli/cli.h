#pragma once
// What the subcommands of pelmora-cli share: exit codes, one-line errors,
// output that scripts read as it comes, the options every device command
// takes, and the stop signals.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

namespace pelmora::cli {

// Exit codes every subcommand uses; encode adds 3 (not written).
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Writes "pelmora-cli: " and `text` as one line on stderr.
void Complain(const QString &text);
// Complain, then the exit code for a usage error (2) or a failed run (1).
int UsageError(const QString &text);
int Failure(const QString &text);

// One line on stdout, flushed at once so that a pipe sees it as it happens.
void Print(const QString &line);
// Now, in ISO 8601 with milliseconds and the offset from UTC
// (2026-12-18T10:49:52.786Z), as every record and event carries it.
QString TimeStamp();

// One JSON object on one line (JSON Lines).
void PrintJson(const nlohmann::ordered_json &object);
// Text for JSON: UTF-8 of the Qt string.
std::string Utf8(const QString &text);

// A subcommand's command line. `usage` is its synopsis after the program's
// name ("read [options]"), `description` what it does, with its exit codes.
class SubcommandParser {
public:
    SubcommandParser(QString usage, const QString &description);

    QCommandLineParser &Parser() { return parser_; }
    // Adds --log and --trace, and --device unless `chooseDevice` is false,
    // for subcommands that use the device library.
    void AddDeviceOptions(bool chooseDevice = true);

    // Parses `arguments` (the subcommand's name first). An exit code when
    // the run ends here: 0 after --help, 2 after a mistake (said on stderr).
    std::optional<int> Parse(const QStringList &arguments);
    // Loads the user's settings and applies --device, --log and --trace;
    // an exit code when one of them cannot be used.
    std::optional<int> ApplyDeviceOptions();

    bool IsSet(const QCommandLineOption &option) const { return parser_.isSet(option); }
    QString Value(const QCommandLineOption &option) const { return parser_.value(option); }
    QStringList Positional() const { return parser_.positionalArguments(); }

private:
    QString usage_;
    QCommandLineParser parser_;
    QCommandLineOption help_;
    QCommandLineOption device_;
    QCommandLineOption log_;
    QCommandLineOption trace_;
    bool deviceOptions_ = false;
    bool chooseDevice_ = false;
};

// A positive number of seconds or a count from an option's text; nothing
// (after a usage error on stderr) when it is not one.
std::optional<double> PositiveSeconds(const QString &option, const QString &text);
std::optional<int> PositiveCount(const QString &option, const QString &text);

// SIGINT and SIGTERM set a flag rather than end the program, so that the
// reader is left as on any other exit.
void CatchStopSignals();
bool StopRequested();

// The subcommands, each given its arguments with its own name first.
int RunList(const QStringList &arguments);
int RunRead(const QStringList &arguments);
int RunWatch(const QStringList &arguments);
int RunApdu(const QStringList &arguments);
int RunEncode(const QStringList &arguments);

} // namespace pelmora::cli
