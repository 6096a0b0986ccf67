#pragma once
// Paints the smart-card area and the cardholder panel as a slot is
// processed: captions, the ATR and its grid, data rate, protocol, the
// cardholder's name and the photo with its transfer's progress.

#include "app/maincontrols.h"
#include "smartcard/cardnames.h"
#include "smartcard/smartcardreader.h"

#include <functional>

namespace pelmora {

class SmartCardView : public SlotEvents {
public:
    // `showStatus` puts a message on the status line at once.
    SmartCardView(const MainControls &controls, std::function<void(const QString &)> showStatus)
        : c_(controls), showStatus_(std::move(showStatus))
    {
    }

    // Blanks the area and hides the cardholder panel.
    void Clear();

    // The list of known cards that names the ATR in its label's tooltip.
    CardNames &KnownCards() { return knownCards_; }
    // The names the list gives the ATR the label shows; none when it shows none.
    QStringList ShownCardNames();

    // --- SlotEvents ---
    void SlotStarted(uint8_t slot) override;
    void SlotActivated(const SlotResult &result) override;
    void AtrDetailsRead(const SlotResult &result) override;
    void CardholderShown(const PersonalFields &fields) override;
    void PhotoStarted(int length) override;
    void PhotoChunkRead(int received) override;
    void PhotoTransferred() override;
    void ShowStatus(const QString &text) override;
    void SlotFinished(const SlotResult &result) override;

private:
    // The ATR label's tooltip and a log line: the names the list of known
    // cards gives the ATR of `slot`.
    void ShowCardNames(const QByteArray &atr, uint8_t slot);
    void HideCardholderPanel();

    const MainControls &c_;
    std::function<void(const QString &)> showStatus_;
    CardNames knownCards_;
    QByteArray shownAtr_;     // the ATR the label shows
    uint8_t startedSlot_ = 0; // the slot being processed, or last processed
};

} // namespace pelmora
