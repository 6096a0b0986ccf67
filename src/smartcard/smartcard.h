#pragma once
// The smart-card side of the main window: slot processing, the answer-to-
// reset display and the cardholder's record and photo.

#include "smartcard/cardholder.h"
#include "smartcard/cardnames.h"
#include "smartcard/scevents.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

class QLabel;
class QProgressBar;

namespace pelmora {

class SessionHost;

// The controls of the smart-card area and the cardholder panel.
struct SmartCardWidgets {
    // Captions of the area, named after the slot.
    QLabel *Label13 = nullptr, *Label18 = nullptr, *Label14 = nullptr, *Label21 = nullptr;
    QLabel *Label19 = nullptr; // card type
    QLabel *Label15 = nullptr; // status: the protocol in use
    QLabel *Label20 = nullptr; // the ATR bytes
    // The ATR grid's values.
    QLabel *Label34 = nullptr, *Label35 = nullptr, *Label36 = nullptr, *Label37 = nullptr;
    QLabel *Label38 = nullptr, *Label39 = nullptr, *Label45 = nullptr, *Label46 = nullptr;
    QLabel *Label47 = nullptr, *Label48 = nullptr, *Label49 = nullptr, *Label51 = nullptr;
    QLabel *Label53 = nullptr, *Label55 = nullptr, *Label57 = nullptr, *Label59 = nullptr;
    QLabel *Label68 = nullptr, *Label69 = nullptr, *Label70 = nullptr, *Label71 = nullptr;
    QLabel *Label72 = nullptr, *Label73 = nullptr, *Label74 = nullptr;
    QLabel *Label75 = nullptr; // data rate
    // The cardholder panel: photo, heading, name lines, photo progress.
    QLabel *Picture1 = nullptr, *Label25 = nullptr, *Label26 = nullptr, *Label27 = nullptr;
    QLabel *Label5 = nullptr, *PictureAmount = nullptr;
    QProgressBar *PictureProgress = nullptr;
};

class SmartCard {
public:
    SmartCard(SessionHost &host, SmartCardWidgets widgets) : host_(host), w_(widgets) {}

    // Selects, activates, shows and deactivates one slot (0: the card in
    // the reader, 1..7: the SAM sockets).
    void ProcessSC(uint8_t slot);
    // Blanks the smart-card display and lets it repaint.
    void ClearSCData();
    // Forgets the previous card's data when a new card arrives.
    void ForgetCard();

    // One command to the smart-card interface; the reply when it completed.
    std::optional<QByteArray> SendSCCommand(int32_t function, int32_t length, const QByteArray &data);

    // The list of known cards that names the ATR in its label's tooltip.
    CardNames &KnownCards() { return knownCards_; }

    // Data of the last card.
    QByteArray AtrText;
    int16_t AtrLength = 0;
    QByteArray AtrParams; // the reader's ATR parameter record as last read
    QByteArray PhotoData;
    QByteArray PersonalRecord; // fixed length, kPersonalRecordLength

    static constexpr int kPersonalRecordLength = kPersonalRecordBytes;
    // The photo file, in the current directory.
    static constexpr const char *kPhotoFileName = "timage1.jpg";
    // The status message when the photo file could not be written, before
    // the system's reason.
    static inline const QString kPhotoNotSaved = QStringLiteral("  Photo  Not  Saved:  ");

private:
    void DisplayATR(const QByteArray &atr);
    // The ATR label's tooltip: the names the list of known cards gives it.
    void ShowCardNames(const QByteArray &atr);
    void DisplayATRParams();
    void DisplayDataRate();
    void DisplaySCProtocol();
    void ReadCardholderData();
    // The photo half of ReadCardholderData; false when it stopped.
    bool ReadPhoto();
    void ShowPhoto();
    std::optional<QByteArray> SendApdu(const QByteArray &apdu);
    void ShowNameLabels();
    void HideCardholderPanel();

    SessionHost &host_;
    SmartCardWidgets w_;
    CardNames knownCards_;
    ScFailure failure_; // why the last exchange failed, for the event log
};

} // namespace pelmora
