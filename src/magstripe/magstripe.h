#pragma once
// The magnetic-stripe side of the main window: the read result and track
// display, the reader's notifications and the contactless command, and the
// writing of fixed sample data to a stripe.

#include <QByteArray>
#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>

class QLabel;
class QPushButton;

namespace pelmora {

class SessionHost;

// The controls of the magnetic-stripe area.
struct MagWidgets {
    QLabel *Label3 = nullptr;  // read status
    QLabel *Label23 = nullptr; // card format
    QLabel *lblTrack1_L1 = nullptr, *lblTrack1_L2 = nullptr;
    QLabel *lblTrack2_L1 = nullptr, *lblTrack2_L2 = nullptr;
    QLabel *lblTrack3_L1 = nullptr, *lblTrack3_L2 = nullptr;
    QPushButton *btnEncode = nullptr;
};

class MagStripe {
public:
    MagStripe(SessionHost &host, MagWidgets widgets) : host_(host), w_(widgets) {}

    // Fetches the read result of the card just read and shows it.
    void ProcessMagRead();
    // Blanks the magnetic-stripe area and lets it repaint.
    void ClearMagData();
    // Sends the contactless unit its command (last byte 01 for true, 03 for false).
    void ContactlessCommand(bool flag);
    // One poll of the reader's notifications (Timer2 tick, device open).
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
    void EncodeMagStripe(const QByteArray &track1, const QByteArray &track2, const QByteArray &track3);

private:
    // Passes a card that failed to decode over the head once more (motorised
    // readers only). The read result to show: `first`, or that of the second
    // pass; nothing when the second fetch failed.
    std::optional<QByteArray> ReReadMagStripe(const QByteArray &first);
    void ProcessMagNotification(const QByteArray &data);
    void ProcessContactlessNotification(const QByteArray &data);
    // The handlers' 0.1 s pause, during which window events keep running.
    void NotificationPause();
    // Writes a track text on its two lines by the two-line rule.
    void ShowTrack(QLabel *line1, QLabel *line2, const QString &text);
    void SetEncodeButton(const QColor &background, const QString &caption);

    SessionHost &host_;
    MagWidgets w_;
};

} // namespace pelmora
