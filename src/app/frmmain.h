#pragma once
// The main window: control inventory, status line, the two timers, the frame
// of the card-session state machine, the command buttons, start-up and
// shut-down. The session states and the two display subsystems live in
// their own classes and work on this window's controls and variables.

#include "app/maincontrols.h"
#include "layout/proportional.h"
#include "magstripe/magstripe.h"
#include "session/cardsession.h"
#include "smartcard/smartcard.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <cstdint>
#include <memory>

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    struct Options {
        // Tests drive the timers by calling the tick handlers themselves.
        bool runTimers = true;
    };

    explicit frmMain(Options options);
    frmMain() : frmMain(Options{}) {}
    ~frmMain() override;

    // Load event: settings, caption, first state, enumeration. Runs once,
    // before the window is first shown.
    void Form_Load();

    // --- status line ---
    void ShowStatus(const QString &text);
    void SetPanelText(int panel, const QString &text); // panels 1..4
    QString PanelText(int panel) const;

    // --- state machine frame ---
    void SetState(int16_t state);
    void Timer1_Timer();
    void Timer2_Timer();

    // --- command buttons ---
    void btnEject_Click();
    void btnExit_Click();
    void btnAbout_Click();
    void btnSetup_Click();
    // "Smart Card" (slot 0) and "SAM 1".."SAM 7".
    void SlotButton_Click(uint8_t slot);

    // Shows the Setup dialog modally; false when one is already up (the
    // Setup button's dialog), in which case nothing is shown.
    bool ShowSetupDialog();
    bool SetupDialogUp() const { return setupDialogUp_; }

    // Resize handler: proportional scaling of every control, then the
    // window's own rules for the banner, the photo and the cardholder panel.
    void Form_Resize();
    ProportionalLayout &Layout() { return *layout_; }

    // Lets pending window events run once.
    void DoEvents();

    MainControls c;
    QTimer Timer1;
    QTimer Timer2;
    QStatusBar *sbStatusBar = nullptr;

    // Window-level variables.
    QString StatusText;
    bool StatusShown = false;
    int32_t StatusToggleTime = 0;
    bool DeviceFound = false;
    bool DeviceOpen = false;
    QString ConnectMessage;
    bool ReadPending = false;
    bool StateEntered = false;

    CardSession Session;
    MagStripe Mag;
    SmartCard SC;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Form_Unload();
    void BuildStatusBar();
    void ConnectButtons();
    void Blink();
    void RunStep();
    void RefreshClockPanels();

    Options options_;
    QLabel *panels_[4] = {};
    QTimer clockPanelTimer_;
    std::unique_ptr<ProportionalLayout> layout_;
    bool setupDialogUp_ = false;
    bool unloaded_ = false;
};

// The caption the window shows after start-up.
QString MainCaption();
