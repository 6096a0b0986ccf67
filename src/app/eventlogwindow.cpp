#include "app/eventlogwindow.h"

#include "base/eventlog.h"
#include "base/wholefile.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QVBoxLayout>
#include <functional>

namespace pelmora {

EventLogWindow::EventLogWindow(EventLog &log, QWidget *owner)
    : QWidget(owner, Qt::Window), log_(log), view_(new QPlainTextEdit(this)), findBar_(new QWidget(this)),
      findField_(new QLineEdit(findBar_)), findStatus_(new QLabel(findBar_))
{
    setObjectName(QStringLiteral("frmEventLog"));
    setWindowTitle(QStringLiteral("Event Log"));
    // Shown beside the main window, which keeps the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(760, 420);

    view_->setObjectName(QStringLiteral("txtEventLog"));
    view_->setReadOnly(true);
    // Long lines wrap, anywhere if need be (a hex dump has no spaces to
    // break at); a wrapped line is still one line to select and copy.
    view_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view_->setMaximumBlockCount(EventLog::kMaxLines);

    struct ButtonRow {
        const char *name;
        const char *caption;
        void (EventLogWindow::*action)();
    };
    const ButtonRow buttons[] = {
        {"btnCopyAll", "&Copy all", &EventLogWindow::CopyAll},
        {"btnSaveAs", "&Save as...", &EventLogWindow::SaveAs},
        {"btnClear", "C&lear", &EventLogWindow::Clear},
    };
    auto *row = new QHBoxLayout;
    for (const ButtonRow &b : buttons) {
        auto *button = new QPushButton(QString::fromLatin1(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, b.action);
        row->addWidget(button);
    }
    row->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    row->addWidget(close);

    // The find bar, hidden until Ctrl+F.
    findBar_->setObjectName(QStringLiteral("findBar"));
    findField_->setObjectName(QStringLiteral("txtFind"));
    findField_->setPlaceholderText(QStringLiteral("Find (Enter, F3: next; Shift+Enter, Shift+F3: previous)"));
    findField_->setClearButtonEnabled(true);
    findField_->installEventFilter(this);
    findStatus_->setObjectName(QStringLiteral("lblFindStatus"));
    auto *findRow = new QHBoxLayout(findBar_);
    findRow->setContentsMargins(0, 0, 0, 0);
    findRow->addWidget(new QLabel(QStringLiteral("Find:"), findBar_));
    findRow->addWidget(findField_, 1);
    findRow->addWidget(findStatus_);
    findBar_->hide();
    connect(findField_, &QLineEdit::textChanged, this, [this] { findStatus_->clear(); });

    const auto shortcut = [this](const QKeySequence &keys, const std::function<void()> &action) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { OpenFind(); });
    shortcut(QKeySequence(Qt::Key_F3), [this] { FindNext(); });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { FindPrevious(); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(findBar_);
    layout->addWidget(view_, 1);
    layout->addLayout(row);

    Reload();
    connect(&log_, &EventLog::lineAdded, this, &EventLogWindow::Append);
    connect(&log_, &EventLog::cleared, this, &EventLogWindow::Reload);
}

void EventLogWindow::Reload()
{
    view_->setPlainText(log_.Lines().join(u'\n'));
    view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum());
}

void EventLogWindow::Append(const QString &line)
{
    // Follows the newest line unless the user has scrolled up to read.
    QScrollBar *bar = view_->verticalScrollBar();
    const bool following = bar->value() == bar->maximum();
    const int kept = bar->value();
    view_->appendPlainText(line);
    bar->setValue(following ? bar->maximum() : kept);
}

void EventLogWindow::CopyAll()
{
    QGuiApplication::clipboard()->setText(log_.Lines().join(u'\n') + u'\n');
}

bool EventLogWindow::SaveTo(const QString &path, QString *error)
{
    // All or nothing: a full disk leaves a file saved earlier as it was.
    const std::optional<QString> failed = WriteWholeFile(path, (log_.Lines().join(u'\n') + u'\n').toUtf8());
    if (failed && error)
        *error = *failed;
    return !failed;
}

void EventLogWindow::SaveAs()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Event Log"),
                                                      QStringLiteral("pelmora-events.txt"),
                                                      QStringLiteral("Text files (*.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!SaveTo(path, &error))
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Could not save %1: %2").arg(path, error));
}

void EventLogWindow::Clear()
{
    log_.Clear();
}

void EventLogWindow::OpenFind()
{
    findBar_->show();
    findField_->setFocus(Qt::ShortcutFocusReason);
    findField_->selectAll();
}

bool EventLogWindow::FindNext()
{
    return Find(false);
}

bool EventLogWindow::FindPrevious()
{
    return Find(true);
}

bool EventLogWindow::Find(bool backward)
{
    const QString text = findField_->text();
    if (findBar_->isHidden() || text.isEmpty()) {
        OpenFind();
        return false;
    }
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    bool found = view_->find(text, flags);
    if (!found) {
        // Round from the other end; the selection stays where it was when
        // the log holds no match at all.
        const QTextCursor kept = view_->textCursor();
        view_->moveCursor(backward ? QTextCursor::End : QTextCursor::Start);
        found = view_->find(text, flags);
        if (!found)
            view_->setTextCursor(kept);
    }
    findStatus_->setText(found ? QString() : QStringLiteral("not found"));
    return found;
}

bool EventLogWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == findField_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Find(key->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            findBar_->hide();
            view_->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pelmora
