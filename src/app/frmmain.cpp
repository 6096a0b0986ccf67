#include "app/frmmain.h"

#include "app/mainforminventory.h"
#include "base/clock.h"
#include "base/eventlog.h"
#include "base/globals.h"
#include "base/hex.h"
#include "base/linetext.h"
#include "base/numeric.h"
#include "base/timeformat.h"
#include "dialogs/frmabout.h"
#include "dialogs/frmsetup.h"
#include "layout/artwork.h"
#include "layout/cachedlabel.h"
#include "layout/formbuilder.h"
#include "settings/settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QLocale>
#include <QMessageBox>

namespace pelmora {

namespace {

// Runs `handler` unless it is already running further down the stack.
template <typename Handler> void RunUnlessRunning(bool &running, Handler handler)
{
    if (running)
        return;
    running = true;
    handler();
    running = false;
}

const QString kTitle = QStringLiteral("Tolvane Picture Demonstration Program");

QWidget *BuildClient(QWidget *window)
{
    auto *client = new QWidget(window);
    client->setObjectName(QStringLiteral("client"));
    BuildForm(client, MainFormControls(), 8.25, true);
    return client;
}

MainControls BoundControls(const QWidget *client)
{
    MainControls c;
    c.Bind(client);
    return c;
}

} // namespace

// Holds one status panel. Were the labels themselves in the status bar,
// every change of text (the blink, the clock) would lay out and repaint the
// whole status line; the holder asks for that only when the panel's size
// changes. Panel 1 takes what the others leave, whatever its text.
class PanelHolder : public QWidget {
public:
    PanelHolder(QLabel *panel, bool sizedToText, QWidget *parent)
        : QWidget(parent), panel_(panel), sizedToText_(sizedToText)
    {
        panel_->setParent(this);
        hint_ = QSize(1, panel_->sizeHint().height());
        Refit();
    }
    void Refit()
    {
        if (!sizedToText_)
            return;
        const QSize hint = panel_->sizeHint();
        if (hint != hint_) {
            hint_ = hint;
            updateGeometry();
        }
    }
    QSize sizeHint() const override { return hint_; }

protected:
    // Of a fixed size, the panel asks nobody to lay it out again when its
    // text changes.
    void resizeEvent(QResizeEvent *) override { panel_->setFixedSize(size()); }

private:
    QLabel *panel_;
    bool sizedToText_;
    QSize hint_;
};

QString MainCaption()
{
    return kTitle + QStringLiteral("   Version ") + ProgramVersionText();
}

frmMain::frmMain(Options options)
    : options_(options), client_(BuildClient(this)), c(BoundControls(client_)), magView_(c),
      scView_(c, [this](const QString &text) { ShowStatus(text); }),
      session_(*this, options_.photoFolder, options_.library)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kTitle);
    setWindowIcon(ProgramIcon());

    setCentralWidget(client_);
    BuildLogButton();
    layout_ = std::make_unique<ProportionalLayout>(client_, QSizeF(kMainDesignWidth, kMainDesignHeight));
    c.Image1->SetSource(BannerPicture);
    // Repainted once per photo chunk: filled with the colour that shows
    // through anyway, they need nothing beneath them painted.
    c.PictureAmount->setAutoFillBackground(true);
    c.PictureProgress->setAutoFillBackground(true);
    BuildStatusBar();
    resize(UnitsToPixels(kMainDesignWidth), UnitsToPixels(kMainDesignHeight));

    Timer1.setInterval(200);
    Timer2.setInterval(250);
    connect(&Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
    // A timer that is still inside its tick does not fire again, and a poll
    // may wait in a message box (a tap's identifier). Restarted before the
    // poll, the timer is a new one to the event loop, so the next taps are
    // polled from whatever loop is turning, the box's included.
    connect(&Timer2, &QTimer::timeout, this, [this] {
        Timer2.start();
        Timer2_Timer();
    });
    ConnectButtons();
    InstallCopyActions();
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
        // Panel 1 blinks between a message and a blank, so it keeps the
        // pictures of its texts: the dozen messages of a card, each as wide
        // as the text it shows.
        QLabel *p = i == 0 ? new CachedLabel(sbStatusBar, 16) : new QLabel(sbStatusBar);
        p->setText(initial[i]);
        p->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        p->setTextFormat(Qt::PlainText);
        p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Filled with the colour that would show through anyway, so a
        // repaint of a panel (the blink, the clock) paints nothing beneath it.
        p->setAutoFillBackground(true);
        if (i == 0) {
            p->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            holders_[i] = new PanelHolder(p, false, sbStatusBar);
            holders_[i]->setMinimumWidth(1);
            sbStatusBar->addWidget(holders_[i], 1);
        } else {
            p->setAlignment(Qt::AlignCenter);
            holders_[i] = new PanelHolder(p, true, sbStatusBar);
            holders_[i]->setMinimumWidth(UnitsToPixels(1440));
            sbStatusBar->addPermanentWidget(holders_[i]);
        }
        panels_[i] = p;
    }
    // The date and time panels keep themselves up to date.
    clockPanelTimer_.setSingleShot(true);
    clockPanelTimer_.setTimerType(Qt::PreciseTimer);
    connect(&clockPanelTimer_, &QTimer::timeout, this, &frmMain::RefreshClockPanels);
    RefreshClockPanels();
}

void frmMain::RefreshClockPanels()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    SetPanelText(3, locale.toString(now.date(), QLocale::ShortFormat));
    SetPanelText(
        4, locale.toString(now.time(), TimeFormatWithoutSeconds(locale.timeFormat(QLocale::ShortFormat))));
    // Woken when the shown time next changes, at the turn of the minute.
    constexpr int kMinuteMs = 60000;
    clockPanelTimer_.start(kMinuteMs - now.time().msecsSinceStartOfDay() % kMinuteMs + 1);
}

void frmMain::ConnectButtons()
{
    connect(c.btnEject, &QPushButton::clicked, this, &frmMain::btnEject_Click);
    connect(c.btnExit, &QPushButton::clicked, this, &frmMain::btnExit_Click);
    connect(c.btnAbout, &QPushButton::clicked, this, &frmMain::btnAbout_Click);
    connect(c.btnSetup, &QPushButton::clicked, this, &frmMain::btnSetup_Click);
    connect(c.btnEncode, &QPushButton::clicked, this, &frmMain::btnEncode_Click);
    QPushButton *slotButtons[8] = {c.btnUser0, c.btnSAM1, c.btnSAM2, c.btnSAM3,
                                   c.btnSAM4,  c.btnSAM5, c.btnSAM6, c.btnSAM7};
    for (uint8_t slot = 0; slot < 8; ++slot)
        connect(slotButtons[slot], &QPushButton::clicked, this, [this, slot] { ShowSlot(slot); });
}

void frmMain::SetPanelText(int panel, const QString &text)
{
    if (panel < 1 || panel > 4)
        return;
    const QString shown = OneLineText(text);
    if (panels_[panel - 1]->text() == shown)
        return;
    panels_[panel - 1]->setText(shown);
    holders_[panel - 1]->Refit();
    if (panel == 1)
        statusUnpainted_ = true;
}

QString frmMain::PanelText(int panel) const
{
    return panel >= 1 && panel <= 4 ? panels_[panel - 1]->text() : QString();
}

void frmMain::DoEvents()
{
    QApplication::processEvents();
}

void frmMain::RepaintStatusBar()
{
    sbStatusBar->repaint();
}

void frmMain::RepaintWindow()
{
    // Every control whose look has changed is painted and the window put on
    // the screen now; the others already show what a full repaint would.
    QEvent update(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(this, &update);
}

void frmMain::ClearMagData()
{
    magView_.Clear();
    DoEvents();
}

void frmMain::ClearSCData()
{
    scView_.Clear();
    session_.SmartCard().DisplayCleared();
    DoEvents();
}

void frmMain::ShowStripeRead(const MagRead &read)
{
    if (magView_.ShowRead(read))
        RepaintWindow();
}

void frmMain::ShowModelButtons(const ModelRow &row)
{
    c.btnEncode->setVisible(row.known && row.index == kTolvaneM4Index);
    // Nothing shows the Eject button again: it stays hidden for the run.
    if (row.known && row.index == kOstrelPxIndex)
        c.btnEject->hide();
}

// --- start-up -------------------------------------------------------------

void frmMain::Form_Load()
{
    LoadSettings();
    if (!options_.deviceName.isEmpty())
        DeviceName = options_.deviceName; // for this run; Setup's OK stores a name
    setWindowTitle(MainCaption());
    session_.SmartCard().RemoveStalePhotoTemporaries();
    session_.Start();

    if (options_.runTimers)
        Timer1.start();
    if (options_.runTimers || options_.runNotificationTimer)
        Timer2.start();
}

// --- status line ----------------------------------------------------------

void frmMain::ShowStatus(const QString &text)
{
    // Kept as shown: the blink puts it back every other second.
    status_.StatusText = OneLineText(text);
    status_.StatusShown = true;
    SetPanelText(1, text);
    // Only panel 1 has changed; an unchanged panel is already on the screen.
    if (statusUnpainted_) {
        panels_[0]->repaint();
        statusUnpainted_ = false;
    }
    status_.StatusToggleTime = int32_t(RoundHalfEven(AppClock().SecondsOfDay()));
}

void frmMain::Blink()
{
    const double now = AppClock().SecondsOfDay();
    if (now <= status_.StatusToggleTime + 1)
        return;
    if (status_.StatusShown) {
        SetPanelText(1, QString());
        status_.StatusShown = false;
    } else {
        SetPanelText(1, status_.StatusText);
        status_.StatusShown = true;
    }
    status_.StatusToggleTime = int32_t(RoundHalfEven(now));
}

// --- state machine --------------------------------------------------------

void frmMain::Timer1_Timer()
{
    Timer1.stop();
    Blink();
    {
        RequestGate::Hold hold(gate_);
        session_.RunStep();
    }
    if (exitRequested_) {
        close();
        return;
    }
    if (options_.runTimers && !unloaded_)
        Timer1.start();
}

void frmMain::Timer2_Timer()
{
    if (!session_.Flags().DeviceOpen)
        return;
    std::optional<ReaderNotification> n;
    {
        RequestGate::Hold hold(gate_);
        n = session_.Mag().PollNotification();
    }
    if (n)
        HandleNotification(*n);
}

void frmMain::NotificationPause()
{
    // The handlers' pause before showing a notification.
    constexpr int64_t kNotificationPauseMs = 100;
    constexpr int32_t kPauseStepMs = 10;
    const int64_t start = AppClock().NowMs();
    while (AppClock().NowMs() - start < kNotificationPauseMs) {
        DoEvents();
        AppClock().SleepMs(kPauseStepMs);
    }
}

void frmMain::HandleNotification(const ReaderNotification &notification)
{
    ClearMagData();
    NotificationPause();

    const NotificationTracks tracks = DecodeNotification(notification);
    const QByteArray &bytes =
        std::visit([](const auto &n) -> const QByteArray & { return n.Data; }, notification);
    magView_.ShowNotification(tracks, bytes);
    RepaintWindow();

    if (!tracks.CardId)
        return;
    if (identifierBoxes_ >= kMaxIdentifierBoxes) {
        // The tap is on the track lines already; the unit is told as if
        // the box had been answered.
        LogEvent(QStringLiteral("identifier box not shown: %1 already open").arg(identifierBoxes_));
    } else {
        QMessageBox box(this);
        box.setTextFormat(Qt::PlainText);
        box.setWindowTitle(QGuiApplication::applicationDisplayName());
        box.setText(QStringLiteral("Read Mifare card ID = ") + IdentifierText(*tracks.CardId) +
                    QLatin1Char('.'));
        box.setStandardButtons(QMessageBox::Ok);
        ++identifierBoxes_;
        box.exec();
        --identifierBoxes_;
    }
    // Closed at exit: the device has gone, and nothing more is sent to it.
    if (unloaded_ || !session_.Flags().DeviceOpen)
        return;
    RequestGate::Hold hold(gate_);
    session_.Mag().ContactlessCommand(true);
}

// --- buttons --------------------------------------------------------------

void frmMain::btnEject_Click()
{
    RequestGate::Hold hold(gate_);
    session_.RemoveCard();
}

void frmMain::ShowSlot(uint8_t slot)
{
    if (slot >= std::size(slotRunning_))
        return;
    RunUnlessRunning(slotRunning_[slot], [this, slot] {
        RequestGate::Hold hold(gate_);
        // A SAM has no magnetic stripe: its buttons blank that area too.
        if (slot != 0)
            ClearMagData();
        ClearSCData();
        session_.ProcessSlot(slot);
    });
}

void frmMain::btnEncode_Click()
{
    RunUnlessRunning(encodeRunning_, [this] {
        QPushButton *b = c.btnEncode;
        b->setEnabled(false);
        {
            RequestGate::Hold hold(gate_);
            session_.Encode(SampleTracks::Track1, SampleTracks::Track2, SampleTracks::Track3);
        }
        b->setEnabled(true);
    });
}

void frmMain::btnExit_Click()
{
    RunUnlessRunning(exitRunning_, [this] { close(); });
}

void frmMain::btnAbout_Click()
{
    RunUnlessRunning(aboutRunning_, [this] {
        frmAbout about(this, session_.Reader());
        about.exec();
    });
}

bool frmMain::ShowSetupDialog()
{
    if (setupDialogUp_)
        return false;
    setupDialogUp_ = true;
    {
        frmSetup setup(session_.Link(), this);
        exitRequested_ = setup.exec() == frmSetup::kExitRequested;
    }
    setupDialogUp_ = false;
    return true;
}

void frmMain::btnSetup_Click()
{
    RunUnlessRunning(setupRunning_, [this] {
        const QString before = DeviceName;
        const QStringList settingsBefore = SettingTexts();
        if (!ShowSetupDialog())
            return; // a Setup dialog is already up
        LogEvents(SettingChanges(settingsBefore, SettingTexts()));
        if (DeviceName != before)
            session_.DeviceNameChanged();
        SaveSettings();
        session_.SetState(SessionStep::ConnectState);
        if (exitRequested_)
            close();
    });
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
    session_.Shutdown();
}

} // namespace pelmora
