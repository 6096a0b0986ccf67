#include "app/commandline.h"

#include "base/version.h"

#include <QCommandLineParser>

namespace pelmora {

namespace {

// Options Qt's application object takes for itself: accepted here, so they
// reach it, but not shown in the help.
const char *const kQtValueOptions[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowtitle",
    "qwindowicon", "geometry",           "display",       "style",  "stylesheet",      "session"};
const char *const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb"};

} // namespace

CommandLine ParseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Exercises Tolvane insert-type card readers: magnetic stripe, chip, contactless."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the program's name and version and exit."));
    const QCommandLineOption device(QStringLiteral("device"),
                                    QStringLiteral("Use the device instance <name> for this run (stored only "
                                                   "when chosen with OK in Setup)."),
                                    QStringLiteral("name"));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Append every line of the event log to <file> as well."),
                                 QStringLiteral("file"));
    const QCommandLineOption trace(
        QStringLiteral("trace"), QStringLiteral("Append the device library's request/reply trace to <file>."),
        QStringLiteral("file"));
    const QCommandLineOption photoDir(
        QStringLiteral("photo-dir"),
        QStringLiteral(
            "Write the cardholder's photo (timage1.jpg) to <folder> (default: the current folder)."),
        QStringLiteral("folder"));
    parser.addOptions({help, version, device, log, trace, photoDir});
    for (const char *name : kQtValueOptions) {
        QCommandLineOption o(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
    for (const char *name : kQtFlagOptions) {
        QCommandLineOption o(QString::fromLatin1(name));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }

    CommandLine result;
    if (!parser.parse(arguments)) {
        result.action = CommandLine::Action::Error;
        result.text = parser.errorText();
        return result;
    }
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::Help;
        // Qt names the program after argv[0], or not at all before the
        // application object exists: the usage line names it plainly.
        const QString text = parser.helpText();
        result.text = QStringLiteral("Usage: pelmora [options]") + text.mid(text.indexOf(u'\n'));
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::Version;
        // The plain version, as every tool of the tree prints it; the window
        // caption keeps its two-digit form.
        result.text = QStringLiteral("pelmora ") + QLatin1String(kVersionString) + u'\n';
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.action = CommandLine::Action::Error;
        result.text = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
        return result;
    }
    result.device = parser.value(device);
    result.log = parser.value(log);
    result.trace = parser.value(trace);
    result.photoDir = parser.value(photoDir);
    return result;
}

} // namespace pelmora
