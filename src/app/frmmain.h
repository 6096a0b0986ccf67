#pragma once
// The main window: control inventory, status line, the two timers, the
// command buttons, start-up and shut-down. It hosts the card session,
// which sees only its SessionHost side, and the two views that paint what
// the session's reads return.

#include "app/magstripeview.h"
#include "app/maincontrols.h"
#include "app/smartcardview.h"
#include "device/requestgate.h"
#include "layout/proportional.h"
#include "session/cardsession.h"
#include "session/sessionhost.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <cstdint>
#include <memory>

class QAction;

namespace pelmora {

class CommandConsole;
class EventLogWindow;
class PanelHolder;

// The status line's own variables.
struct StatusLine {
    QString StatusText;           // the message panel 1 blinks with
    bool StatusShown = false;     // panel 1 shows it now
    int32_t StatusToggleTime = 0; // rounded seconds of the day of the last change
};

// At most this many identifier boxes are up at once: each one's loop runs
// the next poll, so taps nobody answers would otherwise nest without end.
constexpr int kMaxIdentifierBoxes = 8;

class frmMain : public QMainWindow, public SessionHost, public MagReaderEvents {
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
        // The folder the cardholder's photo file is written to; empty: the
        // current folder.
        QString photoFolder = {};
        // The device library the session goes through (the tests' scripted
        // device); none: the linked one.
        KvoLibrary *library = nullptr;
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
    // Shows the Setup dialog modally; false when one is already up (the
    // Setup button's dialog), in which case nothing is shown.
    bool ShowSetupDialog() override;
    MagReaderEvents &StripeEvents() override { return *this; }
    SlotEvents &SlotDisplay() override { return scView_; }
    void ClearStripeData() override { ClearMagData(); }
    void ClearSlotData() override { ClearSCData(); }
    void ShowStripeRead(const MagRead &read) override;
    void ShowModelButtons(const ModelRow &row) override;
    void CardGone() override { magView_.RestoreEncodeButton(); }

    // --- MagReaderEvents ---
    void EncodeStarted() override { magView_.ShowEncoding(); }
    void EncodeFinished(EncodeOutcome outcome) override { magView_.ShowEncodeOutcome(outcome); }

    // Lets pending window events run once.
    void DoEvents();
    // Repaints the whole window now.
    void RepaintWindow();
    // Blanks the magnetic-stripe area, or the smart-card area, and lets it repaint.
    void ClearMagData();
    void ClearSCData();

    QString PanelText(int panel) const;

    // --- timers ---
    void Timer1_Timer();
    void Timer2_Timer();

    // --- command buttons ---
    void btnEject_Click();
    void btnExit_Click();
    void btnAbout_Click();
    void btnSetup_Click();
    // Writes the fixed sample tracks to the card in the reader.
    void btnEncode_Click();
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
    // The "Commands" window (made on first use).
    void ShowCommands();
    CommandConsole *Commands() const { return commands_; }
    QPushButton *CommandsButton() const { return btnCommands_; }
    // Held while a card step or a button's requests run.
    RequestGate &Gate() { return gate_; }
    // Every value shown, as labelled text, to the clipboard.
    void CopyCardData();
    MagStripeView &MagView() { return magView_; }
    SmartCardView &SCView() { return scView_; }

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
    // A notification from the reader, shown after the handlers' pause.
    void HandleNotification(const ReaderNotification &notification);
    // The handlers' 0.1 s pause, during which window events keep running.
    void NotificationPause();

    Options options_;
    QWidget *client_;
    MainControls c;
    QTimer Timer1;
    QTimer Timer2;
    QStatusBar *sbStatusBar = nullptr;
    StatusLine status_;
    MagStripeView magView_;
    SmartCardView scView_;
    CardSession session_;
    QLabel *panels_[4] = {};
    PanelHolder *holders_[4] = {};
    // Panel 1's text has changed since ShowStatus last painted it.
    bool statusUnpainted_ = true;
    QTimer clockPanelTimer_;
    std::unique_ptr<ProportionalLayout> layout_;
    bool setupDialogUp_ = false;
    // Handlers running further down the stack. A click on a button whose
    // handler is running (a key held down: each press arrives while the
    // previous one lets window events run) is dropped, not queued: a user
    // holding a key asks for the thing once, not for a backlog of repeats.
    bool slotRunning_[8] = {};
    bool encodeRunning_ = false;
    bool aboutRunning_ = false;
    bool setupRunning_ = false;
    bool exitRunning_ = false;
    // Identifier boxes up, each in the loop of the one before.
    int identifierBoxes_ = 0;
    // The Setup dialog was closed with its Exit button: the program ends.
    bool exitRequested_ = false;
    QPushButton *btnEventLog_ = nullptr;
    EventLogWindow *eventLog_ = nullptr;
    QPushButton *btnCommands_ = nullptr;
    CommandConsole *commands_ = nullptr;
    RequestGate gate_;
    QAction *copyCardData_ = nullptr;
    bool unloaded_ = false;
};

// The caption the window shows after start-up.
QString MainCaption();

} // namespace pelmora
