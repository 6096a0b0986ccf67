#pragma once
// The program's command line. Parsed before any window exists, so that
// --help and --version work without a display.

#include <QString>
#include <QStringList>

namespace pelmora {

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    QString device;   // --device: the instance for this run
    QString log;      // --log: a file that takes a copy of every event line
    QString trace;    // --trace: the device library's request/reply trace
    QString photoDir; // --photo-dir: where the photo file goes
    QString text;     // the help or version text, or the error
};

// `arguments` as the program got them, the program's own name first. Qt's
// own options (-platform, -style, ...) are accepted and left for Qt.
CommandLine ParseCommandLine(const QStringList &arguments);

} // namespace pelmora
