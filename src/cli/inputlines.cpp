#include "cli/inputlines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <editline/readline.h>

namespace pelmora::cli {

namespace {

// Lines kept in the history file.
constexpr int kHistoryLines = 1000;

// $XDG_STATE_HOME/pelmora/apdu_history, ~/.local/state by default.
QString HistoryPath()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/pelmora/apdu_history");
}

} // namespace

InputLines::InputLines() : interactive_(::isatty(STDIN_FILENO) == 1)
{
    if (!interactive_)
        return;
    historyFile_ = HistoryPath();
    QDir().mkpath(QFileInfo(historyFile_).absolutePath());
    using_history();
    stifle_history(kHistoryLines);
    read_history(QFile::encodeName(historyFile_).constData());
}

InputLines::~InputLines()
{
    if (interactive_ && write_history(QFile::encodeName(historyFile_).constData()) == 0)
        QFile::setPermissions(historyFile_, QFile::ReadOwner | QFile::WriteOwner);
}

std::optional<QString> InputLines::Next(const QString &prompt)
{
    tooLong_ = false;
    if (interactive_) {
        char *typed = readline(prompt.toLocal8Bit().constData());
        if (!typed)
            return std::nullopt;
        std::string line(typed);
        std::free(typed);
        if (line.size() > kMaxLineBytes) {
            line.resize(kMaxLineBytes);
            tooLong_ = true;
        }
        if (!line.empty())
            add_history(line.c_str());
        return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
    }
    std::string line;
    int c = 0;
    while ((c = std::getc(stdin)) != EOF && c != '\n') {
        if (line.size() < kMaxLineBytes)
            line.push_back(char(c));
        else
            tooLong_ = true;
    }
    if (c == EOF && line.empty() && !tooLong_)
        return std::nullopt;
    return QString::fromUtf8(line.data(), qsizetype(line.size()));
}

} // namespace pelmora::cli
