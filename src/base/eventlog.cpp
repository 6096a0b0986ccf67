#include "base/eventlog.h"

#include "base/clock.h"
#include "base/outputfile.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace pelmora {

EventLog::EventLog() = default;
EventLog::~EventLog() = default;

void EventLog::Add(const QString &text)
{
    const QString shown =
        text.size() > kMaxLineChars
            ? EscapeForLog(text.left(kMaxLineChars)) +
                  QStringLiteral("\u2026 %1 more characters").arg(text.size() - kMaxLineChars)
            : EscapeForLog(text);
    const QString line = ClockStamp(AppClock().NowMs()) + QStringLiteral("  ") + shown;
    Keep(line);
    WriteToFile(line);
}

void EventLog::Keep(const QString &line)
{
    lines_.push_back(line);
    while (lines_.size() > size_t(kMaxLines))
        lines_.pop_front();
    Q_EMIT lineAdded(line);
}

void EventLog::WriteToFile(const QString &line)
{
    if (!file_)
        return;
    // Unbuffered: the line reaches the file now, or says why not.
    const QByteArray bytes = line.toUtf8() + '\n';
    if (file_->write(bytes) == bytes.size() || fileFailureReported_)
        return;
    fileFailureReported_ = true;
    const QString text = QStringLiteral("Event log file ") + Quoted(filePath_) +
                         QStringLiteral(": a line could not be written (") + file_->errorString() +
                         QStringLiteral("); later lines may be missing from it");
    // Kept with the window's lines; the file is not tried with it.
    Keep(ClockStamp(AppClock().NowMs()) + QStringLiteral("  ") + EscapeForLog(text));
    Q_EMIT fileWriteFailed(text);
}

QStringList EventLog::Lines() const
{
    return QStringList(lines_.begin(), lines_.end());
}

void EventLog::Clear()
{
    lines_.clear();
    Q_EMIT cleared();
}

bool EventLog::AppendTo(const QString &path, QString *error)
{
    const int fd = OpenForAppending(path, error);
    if (fd < 0)
        return false;
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        if (error)
            *error = file->errorString();
        ::close(fd);
        return false;
    }
    file_ = std::move(file);
    filePath_ = path;
    fileFailureReported_ = false;
    return true;
}

void EventLog::CloseFile()
{
    file_.reset();
}

EventLog &Log()
{
    static EventLog log;
    return log;
}

void LogEvent(const QString &text)
{
    Log().Add(text);
}

void LogEvents(const QStringList &lines)
{
    for (const QString &line : lines)
        Log().Add(line);
}

QString ClockStamp(int64_t ms)
{
    if (ms < 0)
        ms = 0;
    const int64_t seconds = ms / 1000;
    // Printed in one go: a stamp comes with every line.
    char text[40];
    const int n =
        std::snprintf(text, sizeof text, "%02lld:%02d:%02d.%03d", static_cast<long long>(seconds / 3600),
                      int(seconds / 60 % 60), int(seconds % 60), int(ms % 1000));
    return QString::fromLatin1(text, n);
}

namespace {

// A double quote that belongs to a quoted value. Quoted() marks it with this
// noncharacter (kept for a program's internal use, never sent as text), and
// the line's escaping writes it as \" so the value's end is its first bare
// double quote.
constexpr char16_t kQuoteInValue = 0xFDD0;

bool NeedsEscape(char16_t u)
{
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == u'\\' || u == 0x2028 || u == 0x2029 ||
           u == kQuoteInValue;
}

} // namespace

QString EscapeForLog(const QString &text)
{
    // Most lines have nothing to escape: they are kept as they come.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return NeedsEscape(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            out +=
                QStringLiteral("\\x") + QString::number(u, 16).rightJustified(2, QLatin1Char('0')).toUpper();
        else if (u == u'\\')
            out += QStringLiteral("\\\\");
        else if (u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u") + QString::number(u, 16);
        else if (u == kQuoteInValue)
            out += QStringLiteral("\\\"");
        else
            out += c;
    }
    return out;
}

QString QuotedBytes(const QByteArray &bytes)
{
    return Quoted(QString::fromLatin1(bytes));
}

QString Quoted(const QString &text)
{
    QString value = text;
    value.replace(QLatin1Char('"'), QChar(kQuoteInValue));
    return QLatin1Char('"') + value + QLatin1Char('"');
}

} // namespace pelmora
