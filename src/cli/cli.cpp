#include "cli/cli.h"

#include "base/eventlog.h"
#include "base/globals.h"
#include "device/kvo.h"
#include "device/runoutputs.h"
#include "settings/settings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstdio>

namespace pelmora::cli {

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int)
{
    g_stop = 1;
}

} // namespace

void Complain(const QString &text)
{
    // One line, whatever a reader's name or a file's name holds.
    std::fprintf(stderr, "pelmora-cli: %s\n", EscapeForLog(text).toLocal8Bit().constData());
    std::fflush(stderr);
}

int UsageError(const QString &text)
{
    Complain(text);
    return kExitUsage;
}

int Failure(const QString &text)
{
    Complain(text);
    return kExitFailed;
}

void Print(const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void PrintJson(const nlohmann::ordered_json &object)
{
    // Device bytes are Latin-1 characters, so the text is always valid UTF-8.
    std::fputs(object.dump().c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString TimeStamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

std::string Utf8(const QString &text)
{
    return text.toStdString();
}

SubcommandParser::SubcommandParser(QString usage, const QString &description)
    : usage_(std::move(usage)),
      help_({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit.")),
      device_(QStringLiteral("device"),
              QStringLiteral("Use the device instance <name> for this run (default: the one stored in "
                             "the settings the window uses)."),
              QStringLiteral("name")),
      log_(QStringLiteral("log"), QStringLiteral("Append every line of the event log to <file>."),
           QStringLiteral("file")),
      trace_(QStringLiteral("trace"),
             QStringLiteral("Append the device library's request/reply trace to <file>."),
             QStringLiteral("file"))
{
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser_.setApplicationDescription(description);
    parser_.addOption(help_);
}

void SubcommandParser::AddDeviceOptions(bool chooseDevice)
{
    deviceOptions_ = true;
    chooseDevice_ = chooseDevice;
    if (chooseDevice)
        parser_.addOption(device_);
    parser_.addOptions({log_, trace_});
}

std::optional<int> SubcommandParser::Parse(const QStringList &arguments)
{
    if (!parser_.parse(arguments)) {
        // In the words of the tool's other usage errors: what is wrong, and
        // where to look.
        QString what = parser_.errorText();
        if (what.endsWith(u'.'))
            what.chop(1);
        if (!what.isEmpty())
            what[0] = what[0].toLower();
        const QString command = usage_.section(u' ', 0, 0);
        return UsageError(QStringLiteral("%1: %2 (see pelmora-cli %1 --help)").arg(command, what));
    }
    if (parser_.isSet(help_)) {
        // Qt names the program after argv[0]: the usage line names the
        // subcommand as it is typed.
        const QString text = parser_.helpText();
        std::fputs((QStringLiteral("Usage: pelmora-cli ") + usage_ + text.mid(text.indexOf(u'\n')))
                       .toLocal8Bit()
                       .constData(),
                   stdout);
        return kExitOk;
    }
    return std::nullopt;
}

std::optional<int> SubcommandParser::ApplyDeviceOptions()
{
    LoadSettings();
    if (!deviceOptions_)
        return std::nullopt;
    // For this run only: nothing here writes the settings back.
    if (chooseDevice_ && parser_.isSet(device_))
        DeviceName = parser_.value(device_);
    if (const std::optional<QString> refused =
            OpenRunOutputs(parser_.value(log_), parser_.value(trace_), Complain))
        return UsageError(*refused);
    return std::nullopt;
}

std::optional<double> PositiveSeconds(const QString &option, const QString &text)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // A day at most keeps every deadline well inside the clock's range.
    if (!ok || !(seconds > 0) || seconds > 86400) {
        UsageError(QStringLiteral("--%1: not a number of seconds from 0 to 86400: '%2'").arg(option, text));
        return std::nullopt;
    }
    return seconds;
}

std::optional<int> PositiveCount(const QString &option, const QString &text)
{
    bool ok = false;
    const int count = text.toInt(&ok);
    if (!ok || count < 1) {
        UsageError(QStringLiteral("--%1: not a whole number from 1 on: '%2'").arg(option, text));
        return std::nullopt;
    }
    return count;
}

void CatchStopSignals()
{
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

bool StopRequested()
{
    return g_stop != 0;
}

} // namespace pelmora::cli
