#pragma once
// What the card session and the two display subsystems need of the window
// they run in: the status line, the session's state, pending window events,
// the Setup dialog and a repaint. The main window implements it; tests may
// too.

#include "base/globals.h"

#include <QString>

class QWidget;

namespace pelmora {

class SessionHost {
public:
    virtual ~SessionHost() = default;

    // Puts a progress message into status panel 1 at once and restarts its blink.
    virtual void ShowStatus(const QString &text) = 0;
    // Sets the text of status panel 1..4.
    virtual void SetPanelText(int panel, const QString &text) = 0;
    // Repaints the status line now.
    virtual void RepaintStatusBar() = 0;
    // Moves the session to `state`; its next step posts the state's message.
    virtual void SetState(SessionStep state) = 0;
    // Lets pending window events run once.
    virtual void DoEvents() = 0;
    // Shows the Setup dialog modally; false when one is already up.
    virtual bool ShowSetupDialog() = 0;
    // Repaints the whole window now.
    virtual void RepaintWindow() = 0;
    // The window that owns message boxes.
    virtual QWidget *DialogOwner() = 0;
};

} // namespace pelmora
