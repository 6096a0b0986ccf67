#pragma once
// Paints the magnetic-stripe area: a read's status, tracks and format, a
// notification's tracks, and the Encode button's looks.

#include "app/maincontrols.h"
#include "magstripe/magreader.h"

#include <QColor>
#include <QString>

namespace pelmora {

class MagStripeView {
public:
    explicit MagStripeView(const MainControls &controls) : c_(controls) {}

    // Blanks the area.
    void Clear();
    // Shows a read; false when nothing was read, which only the status shows.
    bool ShowRead(const MagRead &read);
    // Shows a notification's tracks and the card format of its data.
    void ShowNotification(const NotificationTracks &tracks, const QByteArray &data);

    // Shows "Track Decode Error: " and the failed tracks of a read result.
    void DisplayMSRDecodeErrors(const QByteArray &result);
    // Shows the card format of the byte at offset 1 of `data`; leaves the
    // format label alone for unknown codes and data without that byte.
    void DisplayMSRCardType(const QByteArray &data);
    // The read status in white on red.
    void DisplayMSRError(const QString &text);

    // The Encode button while the card is written, and after.
    void ShowEncoding();
    void ShowEncodeOutcome(EncodeOutcome outcome);
    // Puts the Encode button back to its idle look once the card has gone.
    void RestoreEncodeButton();

private:
    // Writes a track text on its two lines by the two-line rule.
    void ShowTrack(QLabel *line1, QLabel *line2, const QString &text);
    void SetEncodeButton(const QColor &background, const QString &caption);

    const MainControls &c_;
};

} // namespace pelmora
