#pragma once
// The event log's window: every line of the run so far and each new one as
// it arrives. Not modal; it never takes the focus from the main window.

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace pelmora {

class EventLog;

class EventLogWindow final : public QWidget {
    Q_OBJECT
public:
    explicit EventLogWindow(EventLog &log, QWidget *owner = nullptr);

    QPlainTextEdit *View() const { return view_; }
    // The whole log to the clipboard.
    void CopyAll();
    // Writes the log to `path`; false with the reason in `error`.
    bool SaveTo(const QString &path, QString *error = nullptr);
    // Asks for a file and saves the log to it.
    void SaveAs();
    void Clear();

private:
    void Append(const QString &line);
    void Reload();

    EventLog &log_;
    QPlainTextEdit *view_;
};

} // namespace pelmora
