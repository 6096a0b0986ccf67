#pragma once
// What the card session needs of the program it runs in: the status line,
// the Setup dialog, and the displays a card's results are shown on. The
// main window implements it; the command-line tool and tests do too.

#include "device/resultname.h"
#include "magstripe/magreader.h"
#include "smartcard/smartcardreader.h"

#include <QString>
#include <optional>

namespace pelmora {

struct ModelRow;

// What the card cycle got of one card, from its arrival to its end.
struct CardResults {
    std::optional<MagRead> stripe;  // the stripe's read as shown; none when no read was shown
    std::optional<SlotResult> chip; // the card slot's processing; none when the chip was not addressed
};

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
    // How the user picks another device instance here, for the texts that
    // say what to do when a reader cannot be found or opened.
    virtual DeviceChooser Chooser() const { return DeviceChooser::Setup; }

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
    // A card's cycle is over, with what it gave: once it has been
    // processed, or on a manual reader that reads the stripe on withdrawal,
    // once it has been pulled out with that read shown.
    virtual void CardDone(const CardResults &card) { (void)card; }
    // A card has been processed: what its stripe and chip gave so far (a
    // manual reader that reads on withdrawal has that read still to come).
    virtual void CardProcessed(const CardResults &card) { (void)card; }
    // The reader has been seen empty after a card was in it.
    virtual void CardRemoved() {}
};

} // namespace pelmora
