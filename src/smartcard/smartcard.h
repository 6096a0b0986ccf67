#pragma once
// The smart-card side of the main window: slot processing, the answer-to-
// reset display and the cardholder's record and photo.

#include <QByteArray>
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

    // Data of the last card.
    QByteArray AtrText;
    QByteArray PhotoData;
    QByteArray PersonalRecord; // fixed length, kPersonalRecordLength

    static constexpr int kPersonalRecordLength = 100;

private:
    frmMain &f_;
};
