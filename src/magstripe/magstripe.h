#pragma once
// The magnetic-stripe side of the main window: the read result and track
// display, the reader's notifications and the contactless command, and the
// writing of fixed sample data to a stripe.

#include <QByteArray>
#include <QColor>
#include <QString>
#include <cstdint>

class frmMain;
class QLabel;

class MagStripe {
public:
    explicit MagStripe(frmMain &form) : f_(form) {}

    // Fetches the read result of the card just read and shows it.
    void ProcessMagRead();
    // Blanks the magnetic-stripe area and lets it repaint.
    void ClearMagData();
    // Sends the contactless unit its command (last byte 01 for true, 03 for false).
    void ContactlessCommand(bool flag);
    // One poll of the reader's notifications (Timer2 tick).
    void PollNotifications();
    // Writes the fixed sample tracks to the card in the reader.
    void btnEncode_Click();
    // Puts the Encode button back to its idle look once the card has gone.
    void RestoreEncodeButton();

    // Shows "Track Decode Error: " and the failed tracks of a read result.
    void DisplayMSRDecodeErrors(const QByteArray &result);
    // Shows the card format of the byte at offset 1 of `data`; leaves the
    // format label alone for unknown codes and data without that byte.
    void DisplayMSRCardType(const QByteArray &data);
    // The read status in white on red.
    void DisplayMSRError(const QString &text);

    // Writes three tracks to the card in a motorised reader with an encoder.
    void EncodeMagStripe(const QByteArray &track1, const QByteArray &track2,
                         const QByteArray &track3);

private:
    // Passes a card that failed to decode over the head once more (motorised
    // readers only); false when the new read result could not be fetched.
    bool ReReadMagStripe();
    void ProcessMagNotification();
    void ProcessContactlessNotification();
    // The handlers' 0.1 s pause, during which window events keep running.
    void NotificationPause();
    // Writes a track text on its two lines by the two-line rule.
    void ShowTrack(QLabel *line1, QLabel *line2, const QString &text);
    void SetEncodeButton(const QColor &background, const QString &caption);

    frmMain &f_;
};
