#pragma once
// The main window: control inventory, status line, the two timers, the
// command buttons, start-up and shut-down. It hosts the card session and
// the two display subsystems, each of which sees only the SessionHost side
// of it and the controls it fills.

#include "app/maincontrols.h"
#include "host/sessionhost.h"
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

class QAction;

namespace pelmora {

class EventLogWindow;
class PanelHolder;

// The status line's own variables.
struct StatusLine {
    QString StatusText;           // the message panel 1 blinks with
    bool StatusShown = false;     // panel 1 shows it now
    int32_t StatusToggleTime = 0; // rounded seconds of the day of the last change
};

class frmMain : public QMainWindow, public SessionHost {
    Q_OBJECT
public:
    struct Options {
        // Tests drive the timers by calling the tick handlers themselves.
        bool runTimers = true;
        // With runTimers off, Timer2 still runs (tests of the notification
        // poll on a session stepped by hand).
        bool runNotificationTimer = false;
        // A device instance for this run in place of the stored one.
        QString deviceName = {};
    };

    explicit frmMain(Options options);
    frmMain() : frmMain(Options{}) {}
    ~frmMain() override;

    // Load event: settings, caption, first state, enumeration. Runs once,
    // before the window is first shown.
    void Form_Load();

    // --- SessionHost ---
    void ShowStatus(const QString &text) override;
    void SetPanelText(int panel, const QString &text) override; // panels 1..4
    void RepaintStatusBar() override;
    void SetState(SessionStep state) override;
    void DoEvents() override;
    // Shows the Setup dialog modally; false when one is already up (the
    // Setup button's dialog), in which case nothing is shown.
    bool ShowSetupDialog() override;
    void RepaintWindow() override;
    QWidget *DialogOwner() override;

    QString PanelText(int panel) const;

    // --- timers ---
    void Timer1_Timer();
    void Timer2_Timer();

    // --- command buttons ---
    void btnEject_Click();
    void btnExit_Click();
    void btnAbout_Click();
    void btnSetup_Click();
    // "Smart Card" (slot 0) and "SAM 1".."SAM 7": that slot, shown afresh.
    void ShowSlot(uint8_t slot);

    // Resize handler: proportional scaling of every control, then the
    // window's own rules for the banner, the photo and the cardholder panel.
    void Form_Resize();
    ProportionalLayout &Layout() { return *layout_; }

    // What the window holds, for the tests and the resize handler.
    const MainControls &Controls() const { return c; }
    const StatusLine &Status() const { return status_; }
    CardSession &Session() { return session_; }

    // The event log's window (made on first use), shown without taking the focus.
    void ShowEventLog();
    EventLogWindow *EventLogView() const { return eventLog_; }
    QPushButton *EventLogButton() const { return btnEventLog_; }
    // Every value shown, as labelled text, to the clipboard.
    void CopyCardData();
    MagStripe &Mag() { return mag_; }
    SmartCard &SC() { return sc_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Form_Unload();
    void BuildStatusBar();
    void ConnectButtons();
    void Blink();
    void RefreshClockPanels();
    // The event log's button and shortcuts, and Copy on every value label.
    void BuildLogButton();
    void InstallCopyActions();

    Options options_;
    QWidget *client_;
    MainControls c;
    QTimer Timer1;
    QTimer Timer2;
    QStatusBar *sbStatusBar = nullptr;
    StatusLine status_;
    MagStripe mag_;
    SmartCard sc_;
    CardSession session_;
    QLabel *panels_[4] = {};
    PanelHolder *holders_[4] = {};
    // Panel 1's text has changed since ShowStatus last painted it.
    bool statusUnpainted_ = true;
    QTimer clockPanelTimer_;
    std::unique_ptr<ProportionalLayout> layout_;
    bool setupDialogUp_ = false;
    QPushButton *btnEventLog_ = nullptr;
    EventLogWindow *eventLog_ = nullptr;
    QAction *copyCardData_ = nullptr;
    bool unloaded_ = false;
};

// The caption the window shows after start-up.
QString MainCaption();

} // namespace pelmora
