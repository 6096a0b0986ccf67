#pragma once
// The run's event log: one plain-text line per event, stamped with the
// program's clock to the millisecond. Every layer may write to it without
// knowing who reads it; the newest lines are kept in memory, and a file
// may take a copy of each line as it is written.

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <memory>

class QFile;

namespace pelmora {

class EventLog final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 10000;
    // Characters of one event's text kept; the rest is counted, not kept, so
    // a reader's 10 MB name does not stall the window or fill the file.
    static constexpr int kMaxLineChars = 4096;

    EventLog();
    ~EventLog() override;

    // Stamps `text` with the clock, makes it one line, keeps it and hands it on.
    void Add(const QString &text);
    // The lines kept, oldest first.
    QStringList Lines() const;
    int Count() const { return int(lines_.size()); }
    void Clear();

    // Appends every line from now on to `path` as well; false (and no file)
    // when it cannot be opened, with the reason in `error`. Only a regular
    // file, a terminal or the null device is taken (see OpenForAppending).
    // A line that cannot be written is reported once, by a line of the log
    // (kept, not written) and fileWriteFailed; later lines are still tried.
    bool AppendTo(const QString &path, QString *error = nullptr);
    // Stops writing to the file.
    void CloseFile();

Q_SIGNALS:
    void lineAdded(const QString &line);
    void cleared();
    // The first line that could not be written to the file, in words.
    void fileWriteFailed(const QString &text);

private:
    void Keep(const QString &line);
    void WriteToFile(const QString &line);

    std::deque<QString> lines_;
    std::unique_ptr<QFile> file_;
    QString filePath_;
    bool fileFailureReported_ = false;
};

// The program's one log.
EventLog &Log();
// Writes one event to the program's log.
void LogEvent(const QString &text);
// Writes several events, one line each.
void LogEvents(const QStringList &lines);

// "hh:mm:ss.zzz" of milliseconds on the clock's scale; past the first day
// the hours go on counting (24, 25, ...), as the clock does.
QString ClockStamp(int64_t ms);
// Text as one line: control characters (C0, DEL, C1) become \xHH, the
// Unicode line and paragraph separators \u2028 and \u2029, a backslash
// becomes \\, a double quote inside a Quoted() value \"; everything else
// stays as it is.
QString EscapeForLog(const QString &text);
// Text in double quotes; the line it goes into is escaped as a whole, and
// then the value's own double quotes read \", so it ends at the first bare
// one.
QString Quoted(const QString &text);
// Device bytes (one character per byte) in double quotes.
QString QuotedBytes(const QByteArray &bytes);

} // namespace pelmora
