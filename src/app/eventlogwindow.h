#pragma once
// The event log's window: every line of the run so far and each new one as
// it arrives, long lines wrapped, and a find field (Ctrl+F). Not modal; it
// never takes the focus from the main window.

#include <QWidget>

class QLabel;
class QLineEdit;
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

    QLineEdit *FindField() const { return findField_; }
    // Shows the find field and puts the keyboard in it.
    void OpenFind();
    // Selects the next (or previous) match of the find field's text, going
    // round at either end; false, and "not found" beside the field, when
    // the log holds none.
    bool FindNext();
    bool FindPrevious();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Append(const QString &line);
    void Reload();
    bool Find(bool backward);

    EventLog &log_;
    QPlainTextEdit *view_;
    QWidget *findBar_;
    QLineEdit *findField_;
    QLabel *findStatus_;
};

} // namespace pelmora
