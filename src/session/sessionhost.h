#pragma once
// What the card session needs of the program it runs in: the status line,
// the Setup dialog, and the displays a card's results are shown on. The
// main window implements it; the command-line tool and tests do too.

#include "magstripe/magreader.h"
#include "smartcard/smartcardreader.h"

#include <QString>

namespace pelmora {

struct ModelRow;

class SessionHost {
public:
    virtual ~SessionHost() = default;

    // Puts a progress message into status panel 1 at once and restarts its blink.
    virtual void ShowStatus(const QString &text) = 0;
    // Sets the text of status panel 1..4.
    virtual void SetPanelText(int panel, const QString &text) = 0;
    // Repaints the status line now.
    virtual void RepaintStatusBar() = 0;
    // Shows the Setup dialog modally; false when one is already up.
    virtual bool ShowSetupDialog() = 0;

    // What the stripe and slot exchanges show while they run.
    virtual MagReaderEvents &StripeEvents() = 0;
    virtual SlotEvents &SlotDisplay() = 0;
    // Blanks the magnetic-stripe area, and the smart-card area, and lets
    // them repaint.
    virtual void ClearStripeData() = 0;
    virtual void ClearSlotData() = 0;
    // Shows a magnetic read.
    virtual void ShowStripeRead(const MagRead &read) = 0;
    // The reader's model is known: the buttons it offers.
    virtual void ShowModelButtons(const ModelRow &row) = 0;
    // The card has gone: the Encode button back at rest.
    virtual void CardGone() = 0;
};

} // namespace pelmora
