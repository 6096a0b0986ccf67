#include "app/frmmain.h"

#include "app/artwork.h"
#include "app/clock.h"
#include "app/globals.h"
#include "app/mainforminventory.h"
#include "app/numeric.h"
#include "device/kvo.h"
#include "dialogs/frmabout.h"
#include "dialogs/frmsetup.h"
#include "settings/settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QLocale>

namespace {

const QString kTitle = QStringLiteral("Tolvane Picture Demonstration Program");

} // namespace

QString MainCaption()
{
    return kTitle + QStringLiteral("   Version ") +
           VersionText(kVersionMajor, kVersionMinor, kVersionRevision);
}

frmMain::frmMain(Options options)
    : Session(*this), Mag(*this), SC(*this), options_(options)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kTitle);
    setWindowIcon(ProgramIcon());

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    BuildForm(client, MainFormControls(), 8.25, true);
    c.Bind(client);
    layout_ = std::make_unique<ProportionalLayout>(client, QSizeF(kMainDesignWidth, kMainDesignHeight));
    c.Image1->setPixmap(BannerPicture());
    BuildStatusBar();
    resize(UnitsToPixels(kMainDesignWidth), UnitsToPixels(kMainDesignHeight));

    Timer1.setInterval(200);
    Timer2.setInterval(250);
    connect(&Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
    connect(&Timer2, &QTimer::timeout, this, &frmMain::Timer2_Timer);
    ConnectButtons();
}

frmMain::~frmMain() = default;

void frmMain::BuildStatusBar()
{
    sbStatusBar = new QStatusBar(this);
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    sbStatusBar->setSizeGripEnabled(false);
    sbStatusBar->setMinimumHeight(std::max(UnitsToPixels(270), sbStatusBar->fontMetrics().height() + 8));
    setStatusBar(sbStatusBar);
    const QString initial[4] = {QStringLiteral("Status"), QStringLiteral("COM1"), QString(), QString()};
    for (int i = 0; i < 4; ++i) {
        auto *p = new QLabel(initial[i], sbStatusBar);
        p->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        p->setTextFormat(Qt::PlainText);
        p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (i == 0) {
            p->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            p->setMinimumWidth(1);
            sbStatusBar->addWidget(p, 1);
        } else {
            p->setAlignment(Qt::AlignCenter);
            p->setMinimumWidth(UnitsToPixels(1440));
            sbStatusBar->addPermanentWidget(p);
        }
        panels_[i] = p;
    }
    RefreshClockPanels();
    // The date and time panels keep themselves up to date.
    clockPanelTimer_.setInterval(1000);
    connect(&clockPanelTimer_, &QTimer::timeout, this, &frmMain::RefreshClockPanels);
    clockPanelTimer_.start();
}

void frmMain::RefreshClockPanels()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    panels_[2]->setText(locale.toString(now.date(), QLocale::ShortFormat));
    panels_[3]->setText(locale.toString(now.time(), QLocale::ShortFormat));
}

void frmMain::ConnectButtons()
{
    connect(c.btnEject, &QPushButton::clicked, this, &frmMain::btnEject_Click);
    connect(c.btnExit, &QPushButton::clicked, this, &frmMain::btnExit_Click);
    connect(c.btnAbout, &QPushButton::clicked, this, &frmMain::btnAbout_Click);
    connect(c.btnSetup, &QPushButton::clicked, this, &frmMain::btnSetup_Click);
    connect(c.btnEncode, &QPushButton::clicked, this, [this] { Mag.btnEncode_Click(); });
    QPushButton *slotButtons[8] = {c.btnUser0, c.btnSAM1, c.btnSAM2, c.btnSAM3,
                             c.btnSAM4, c.btnSAM5, c.btnSAM6, c.btnSAM7};
    for (uint8_t slot = 0; slot < 8; ++slot)
        connect(slotButtons[slot], &QPushButton::clicked, this, [this, slot] { SlotButton_Click(slot); });
}

void frmMain::SetPanelText(int panel, const QString &text)
{
    if (panel >= 1 && panel <= 4)
        panels_[panel - 1]->setText(text);
}

QString frmMain::PanelText(int panel) const
{
    return panel >= 1 && panel <= 4 ? panels_[panel - 1]->text() : QString();
}

void frmMain::DoEvents()
{
    QApplication::processEvents();
}

// --- start-up -------------------------------------------------------------

void frmMain::Form_Load()
{
    LoadSettings();
    setWindowTitle(MainCaption());
    ReadPending = false;
    SetState(1);

    DeviceRequest.OutData.clear();
    DeviceRequest.OutCapacity = 4096;
    DeviceRequest.Control = 0;
    DeviceRequest.AuxText.clear();
    DeviceRequest.AuxValue = 0;
    LastResult = 0;
    DeviceOpen = false;
    DeviceFound = false;

    // Only "none" or "some" matters, so the count saturates.
    int instances = 0;
    for (;;) {
        LastResult = Kvo().KvoEnum(DeviceRequest);
        if (LastResult != 0)
            break;
        instances = std::min(instances + 1, 255);
        if (QString::fromLatin1(DeviceRequest.replyText()) == DeviceName)
            break;
    }

    if (LastResult == 0) {
        ConnectMessage.clear();
        DeviceFound = true;
    } else if (LastResult == 62 && instances == 0) {
        ConnectMessage = QStringLiteral("No KVO device instances available");
    } else if (LastResult == 62) {
        ConnectMessage = QStringLiteral("Could not find device instance named ") + DeviceName;
        DeviceName.clear(); // for this run only: SaveSettings never writes it
    } else {
        ConnectMessage = QStringLiteral("Failed to Enumerate KVO devices");
    }

    if (options_.runTimers) {
        Timer1.start();
        Timer2.start();
    }
}

// --- status line ----------------------------------------------------------

void frmMain::ShowStatus(const QString &text)
{
    StatusText = text;
    StatusShown = true;
    SetPanelText(1, text);
    sbStatusBar->repaint();
    StatusToggleTime = int32_t(RoundHalfEven(AppClock().SecondsOfDay()));
}

void frmMain::Blink()
{
    const double now = AppClock().SecondsOfDay();
    if (now <= StatusToggleTime + 1)
        return;
    if (StatusShown) {
        SetPanelText(1, QString());
        StatusShown = false;
    } else {
        SetPanelText(1, StatusText);
        StatusShown = true;
    }
    StatusToggleTime = int32_t(RoundHalfEven(now));
}

// --- state machine --------------------------------------------------------

void frmMain::SetState(int16_t state)
{
    StateEntered = true;
    SessionState = state;
}

void frmMain::RunStep()
{
    switch (SessionState) {
    case 1: Session.ConnectState(); break;
    case 2: Session.OpenDeviceState(); break;
    case 3: Session.WaitCardInsertedState(); break;
    case 4: Session.ReadCardState(); break;
    case 5: Session.ProcessCardState(); break;
    case 6: Session.WaitCardRemovedState(); break;
    case 7: Session.WaitCardUnseatedState(); break;
    default: break;
    }
}

void frmMain::Timer1_Timer()
{
    Timer1.stop();
    Blink();
    RunStep();
    if (ExitRequested) {
        close();
        return;
    }
    if (options_.runTimers && !unloaded_)
        Timer1.start();
}

void frmMain::Timer2_Timer()
{
    Mag.PollNotifications();
}

// --- buttons --------------------------------------------------------------

void frmMain::btnEject_Click()
{
    Session.RemoveCard();
}

void frmMain::SlotButton_Click(uint8_t slot)
{
    // A SAM has no magnetic stripe: its buttons blank that area too.
    if (slot != 0)
        Mag.ClearMagData();
    SC.ClearSCData();
    SC.ProcessSC(slot);
}

void frmMain::btnExit_Click()
{
    close();
}

void frmMain::btnAbout_Click()
{
    frmAbout about(this);
    about.exec();
}

bool frmMain::ShowSetupDialog()
{
    if (setupDialogUp_)
        return false;
    setupDialogUp_ = true;
    {
        frmSetup setup(this);
        setup.exec();
    }
    setupDialogUp_ = false;
    return true;
}

void frmMain::btnSetup_Click()
{
    const QString before = DeviceName;
    if (!ShowSetupDialog())
        return; // a Setup dialog is already up
    if (DeviceName != before) {
        if (DeviceOpen) {
            DeviceOpen = false;
            Kvo().KvoClose(DeviceHandle);
        }
        DeviceFound = true; // the new name is tried without enumerating again
    }
    SaveSettings();
    SetState(1);
    if (ExitRequested)
        close();
}

// --- shut-down ------------------------------------------------------------

void frmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    event->accept();
}

void frmMain::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    Timer1.stop();
    Timer2.stop();

    // Other windows of the program first, the most recent first.
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (*it != this && (*it)->isVisible())
            (*it)->close();

    SaveSettings();
    if (DeviceOpen) {
        DeviceRequest.Component = 129; // indicator in its exit colour
        DeviceRequest.PropertyId = 0;
        DeviceRequest.PropertyType = 1;
        DeviceRequest.InData = Int32Bytes(LEDAtExitState);
        DeviceRequest.InLength = 4;
        LastResult = Kvo().KvoSet(DeviceHandle, DeviceRequest);
        if (!ManualReader) {
            DeviceRequest.Component = 130; // transport property 3 off
            DeviceRequest.PropertyId = 3;
            DeviceRequest.PropertyType = 3;
            DeviceRequest.InData = QByteArray(1, '\0');
            DeviceRequest.InLength = 1;
            LastResult = Kvo().KvoSet(DeviceHandle, DeviceRequest);
        }
        LastResult = Kvo().KvoClose(DeviceHandle);
        DeviceOpen = false;
    }
}
