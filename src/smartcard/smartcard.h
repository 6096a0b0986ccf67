#pragma once
// The smart-card side of the main window: slot processing, the answer-to-
// reset display and the cardholder's record and photo.

#include "smartcard/cardholder.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class frmMain;

class SmartCard {
public:
    explicit SmartCard(frmMain &form) : f_(form) {}

    // Selects, activates, shows and deactivates one slot (0: the card in
    // the reader, 1..7: the SAM sockets).
    void ProcessSC(uint8_t slot);
    // Blanks the smart-card display and lets it repaint.
    void ClearSCData();
    // Forgets the previous card's data when a new card arrives.
    void ForgetCard();

    // One command to the smart-card interface; true when it completed, the
    // reply then being in DeviceRequest.
    bool SendSCCommand(int32_t function, int32_t length, const QByteArray &data);

    // Data of the last card.
    QByteArray AtrText;
    int16_t AtrLength = 0;
    QByteArray AtrParams; // the reader's ATR parameter record as last read
    QByteArray PhotoData;
    QByteArray PersonalRecord; // fixed length, kPersonalRecordLength

    static constexpr int kPersonalRecordLength = kPersonalRecordBytes;
    // The photo file, in the current directory.
    static constexpr const char *kPhotoFileName = "timage1.jpg";

private:
    void DisplayATR();
    void DisplayATRParams();
    void DisplayDataRate();
    void DisplaySCProtocol();
    void ReadCardholderData();
    // The photo half of ReadCardholderData; false when it stopped.
    bool ReadPhoto();
    void ShowPhoto();
    bool SendApdu(const QByteArray &apdu);
    void ShowNameLabels();

    frmMain &f_;
};
