#pragma once
// Commands of the user's own to the card or a SAM. The target slot is
// selected and activated as slot processing does it; each command then
// goes to the card exactly as given (the library answers no 61 xx or
// 6C xx for it), and the follow-ups the card's status words call for (GET
// RESPONSE after 61 xx, the command again with the right Le after 6C xx)
// are sent here and reported as exchanges of their own.
//
// A target keeps its state between commands: when the card cycle has used
// the contact interface meanwhile, the target is only selected again, and
// powered up again only when the reader says it lost its power.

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

// What making the target ready took.
struct TargetReady {
    enum class Kind {
        Ready,        // selected and powered as it was: nothing to say
        Activated,    // activated now (first use, another target, Reset)
        PoweredAgain, // it had lost its power and was activated again
        Failed,       // it could not be selected or activated
    };
    Kind kind = Kind::Ready;
    QByteArray Atr;  // Activated, PoweredAgain: the new ATR
    QString Failure; // Failed: why, as a line ("SAM 1: could not activate (...)")

    bool Ok() const { return kind != Kind::Failed; }
};

class ApduChannel {
public:
    explicit ApduChannel(SmartCardReader &reader) : reader_(reader) {}

    // Makes `slot` (0: the card, 1..7: SAMs) ready for a command: selected
    // and powered. `reset`: activated afresh whatever its state.
    TargetReady Prepare(uint8_t slot, bool reset = false);
    // Deactivates the target, when it is active.
    void Deactivate();
    uint8_t Slot() const { return slot_; }

    // Exchanges `command` with the ready target and any follow-ups the
    // status words call for; the first exchange is the command itself.
    std::vector<ApduExchange> Transmit(const QByteArray &command);

private:
    TargetReady Activate(uint8_t slot, TargetReady::Kind kind);
    // The reader's word on whether the selected slot is powered; nothing
    // when it cannot tell.
    std::optional<bool> Powered();
    ApduExchange Exchange(const QByteArray &command, bool followUp);

    SmartCardReader &reader_;
    uint8_t slot_ = 0;
    bool active_ = false;
    uint64_t activeSince_ = 0; // the reader's slot count when last selected
    int32_t activeHandle_ = 0; // the device it was activated on
    // The library exchanges commands as given; a library without that
    // function gets the slot processing's exchange.
    bool asGiven_ = true;
};

// The event log line of an exchange: "SAM 1: 00 A4 04 00 00 -> 6A 82 (File
// or application not found), 3 ms".
QString ApduEvent(uint8_t slot, const ApduExchange &exchange);

} // namespace pelmora
