// The main window's event log button and window, and copying what it shows.

#include "app/carddata.h"
#include "app/eventlogwindow.h"
#include "app/frmmain.h"
#include "base/eventlog.h"
#include "layout/formbuilder.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

namespace pelmora {

namespace {

// Beside the command frame, level with its buttons, where the window has
// no control of its own; it scales with the window like the others.
constexpr UnitBox kLogButtonBox{4830, 7860, 1095, 345};

} // namespace

void frmMain::BuildLogButton()
{
    btnEventLog_ = new QPushButton(QStringLiteral("Event &Log..."), client_);
    btnEventLog_->setObjectName(QStringLiteral("btnEventLog"));
    btnEventLog_->setToolTip(QStringLiteral("Everything that happened in this run (Ctrl+L)"));
    btnEventLog_->setFocusPolicy(Qt::TabFocus);
    QFont font = btnEventLog_->font();
    font.setPointSizeF(8.25);
    font.setBold(false);
    btnEventLog_->setFont(font);
    const QRect box(kLogButtonBox.left, kLogButtonBox.top, kLogButtonBox.width, kLogButtonBox.height);
    btnEventLog_->setProperty("designRect", box);
    btnEventLog_->setProperty("designPointSize", 8.25);
    btnEventLog_->setGeometry(UnitsToPixels(box.left()), UnitsToPixels(box.top()), UnitsToPixels(box.width()),
                              UnitsToPixels(box.height()));
    connect(btnEventLog_, &QPushButton::clicked, this, &frmMain::ShowEventLog);

    auto *open = new QAction(QStringLiteral("Event Log"), this);
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    open->setShortcutContext(Qt::WindowShortcut);
    connect(open, &QAction::triggered, this, &frmMain::ShowEventLog);
    addAction(open);
}

void frmMain::ShowEventLog()
{
    if (!eventLog_)
        eventLog_ = new EventLogWindow(Log(), this);
    eventLog_->show();
    eventLog_->raise();
}

void frmMain::InstallCopyActions()
{
    copyCardData_ = new QAction(QStringLiteral("Copy card data"), this);
    copyCardData_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    copyCardData_->setShortcutContext(Qt::WindowShortcut);
    connect(copyCardData_, &QAction::triggered, this, &frmMain::CopyCardData);
    addAction(copyCardData_);

    for (QLabel *label : ValueLabels(c)) {
        label->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(label, &QWidget::customContextMenuRequested, this, [this, label](const QPoint &at) {
            QMenu menu(this);
            QAction *copy = menu.addAction(QStringLiteral("Copy"));
            copy->setEnabled(!label->text().isEmpty());
            connect(copy, &QAction::triggered, this,
                    [label] { QGuiApplication::clipboard()->setText(label->text()); });
            menu.addAction(copyCardData_);
            menu.exec(label->mapToGlobal(at));
        });
    }
}

void frmMain::CopyCardData()
{
    QGuiApplication::clipboard()->setText(CardDataText(CardDataValues(c)));
}

} // namespace pelmora
