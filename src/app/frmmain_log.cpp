// The main window's event log and command windows with their buttons, and
// copying what the window shows.

#include "app/carddata.h"
#include "app/commandconsole.h"
#include "app/eventlogwindow.h"
#include "app/frmmain.h"
#include "base/eventlog.h"
#include "layout/formbuilder.h"
#include "smartcard/scevents.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

namespace pelmora {

namespace {

// Beside the command frame, level with its buttons, where the window has
// no control of its own; it scales with the window like the others.
constexpr UnitBox kLogButtonBox{4830, 7860, 1095, 345};
// Beside it, in the same free strip.
constexpr UnitBox kCommandsButtonBox{6045, 7860, 1095, 345};

// A button of the window's own, placed in form units so that it scales
// with the window like the controls of the inventory.
QPushButton *ExtraButton(QWidget *client, const QString &caption, const char *name, const QString &tip,
                         const UnitBox &at)
{
    auto *button = new QPushButton(caption, client);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::TabFocus);
    QFont font = button->font();
    font.setPointSizeF(8.25);
    font.setBold(false);
    button->setFont(font);
    const QRect box(at.left, at.top, at.width, at.height);
    button->setProperty("designRect", box);
    button->setProperty("designPointSize", 8.25);
    button->setGeometry(UnitsToPixels(box.left()), UnitsToPixels(box.top()), UnitsToPixels(box.width()),
                        UnitsToPixels(box.height()));
    return button;
}

} // namespace

void frmMain::BuildLogButton()
{
    btnEventLog_ =
        ExtraButton(client_, QStringLiteral("Event &Log..."), "btnEventLog",
                    QStringLiteral("Everything that happened in this run (Ctrl+L)"), kLogButtonBox);
    connect(btnEventLog_, &QPushButton::clicked, this, &frmMain::ShowEventLog);
    auto *open = new QAction(QStringLiteral("Event Log"), this);
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    open->setShortcutContext(Qt::WindowShortcut);
    connect(open, &QAction::triggered, this, &frmMain::ShowEventLog);
    addAction(open);

    btnCommands_ =
        ExtraButton(client_, QStringLiteral("Commands..."), "btnCommands",
                    QStringLiteral("Send your own commands to the card, a SAM or the reader (Ctrl+K)"),
                    kCommandsButtonBox);
    connect(btnCommands_, &QPushButton::clicked, this, &frmMain::ShowCommands);
    auto *commands = new QAction(QStringLiteral("Commands"), this);
    commands->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    commands->setShortcutContext(Qt::WindowShortcut);
    connect(commands, &QAction::triggered, this, &frmMain::ShowCommands);
    addAction(commands);
}

void frmMain::ShowCommands()
{
    if (!commands_)
        commands_ = new CommandConsole(
            session_.SmartCard(), gate_, [this] { return session_.Flags().DeviceOpen; }, this);
    commands_->show();
    commands_->raise();
    commands_->activateWindow();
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
    QGuiApplication::clipboard()->setText(
        CardDataText(CardDataValues(c, KnownAsText(scView_.ShownCardNames()))));
}

} // namespace pelmora
