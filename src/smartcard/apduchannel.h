#pragma once
// Commands of the user's own to the card or a SAM: the target slot is
// selected and activated as slot processing does it, then each command is
// exchanged through the smart-card interface, and a reader's follow-ups
// (GET RESPONSE after 61 xx, the command again with the right Le after
// 6C xx) are sent and reported as exchanges of their own.

#include "smartcard/smartcardreader.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace pelmora {

// One command and what came back.
struct ApduExchange {
    QByteArray Command;
    bool Answered = false; // a response with a status word arrived
    QByteArray Data;       // the response data, without the status word
    uint8_t Sw1 = 0, Sw2 = 0;
    int64_t ElapsedMs = 0; // from sending to the response, on the program's clock
    bool FollowUp = false; // sent by the reader logic after the previous exchange
    QString Failure;       // why no response arrived (Answered false)

    uint16_t StatusWord() const { return uint16_t(Sw1 << 8 | Sw2); }
};

// Follow-ups sent for one command at most: a card that keeps announcing
// more bytes cannot hold the channel for ever.
constexpr int kMaxFollowUps = 32;

class ApduChannel {
public:
    explicit ApduChannel(SmartCardReader &reader) : reader_(reader) {}

    // Selects `slot` (0: the card, 1..7: SAMs) and activates it: the ATR,
    // or nothing with the reason in `failure`.
    std::optional<QByteArray> Activate(uint8_t slot, QString *failure = nullptr);
    // Deactivates the target, when it is active.
    void Deactivate();
    // The target is active and nothing has processed a slot since.
    bool Active() const;
    uint8_t Slot() const { return slot_; }

    // Exchanges `command` with the active target and any follow-ups the
    // status words call for; the first exchange is the command itself.
    std::vector<ApduExchange> Transmit(const QByteArray &command);

private:
    ApduExchange Exchange(const QByteArray &command, bool followUp);

    SmartCardReader &reader_;
    uint8_t slot_ = 0;
    bool active_ = false;
    uint64_t activeSince_ = 0; // the reader's slot count when activated
    int32_t activeHandle_ = 0; // the device it was activated on
};

// The event log line of an exchange: "SAM 1: 00 A4 04 00 00 -> 6A 82 (File
// or application not found), 3 ms".
QString ApduEvent(uint8_t slot, const ApduExchange &exchange);

} // namespace pelmora
