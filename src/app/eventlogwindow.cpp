#include "app/eventlogwindow.h"

#include "base/eventlog.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QVBoxLayout>

namespace pelmora {

EventLogWindow::EventLogWindow(EventLog &log, QWidget *owner)
    : QWidget(owner, Qt::Window), log_(log), view_(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("frmEventLog"));
    setWindowTitle(QStringLiteral("Event Log"));
    // Shown beside the main window, which keeps the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(760, 420);

    view_->setObjectName(QStringLiteral("txtEventLog"));
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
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

    auto *layout = new QVBoxLayout(this);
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
    QSaveFile file(path);
    const QByteArray text = (log_.Lines().join(u'\n') + u'\n').toUtf8();
    if (file.open(QIODevice::WriteOnly | QIODevice::Text) && file.write(text) == text.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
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

} // namespace pelmora
