#pragma once
// Component 2, the contact smart-card interface. It serves eight slots:
// slot 0 is the card in the transport (its chip reaches the contacts once
// the card is taken in or seated), slots 1 to 7 the SAM sockets. Function
// 134 selects the slot the other commands address, 128 activates the chip
// there (reply: its ATR), 133 exchanges one command APDU (reply: response
// data, SW1, SW2), 129 deactivates it. 135 is 133 for a caller that
// follows up 61xx and 6Cxx itself: the chips here answer with their own
// status words either way, so the two differ only in the function their
// completion names. A command the chip or the line takes time over answers
// Status 128; its completion (Status 2 with the reply, or 1) follows
// through KvoWait once the time has passed on the reader's clock. One
// command runs at a time.
//
// Each slot keeps its own chip: a SAM stays powered, with its selected
// file, while other slots are selected, activated and deactivated, as the
// SAMs of a real multi-slot reader do. Only the chip of slot 0 can leave
// the contacts.
//
// Properties: 46 a stored one-byte setting; of the active chip in the
// selected slot 56 the protocol in use (one byte, 0 or 1 for T=0 / T=1),
// 58 the clock cycles per bit (int32) and 64 the decoded ATR parameter
// record (72 bytes); 65 whether the selected slot's chip is powered (one
// byte, 1 or 0); 0 the interface's last error code (int32, also read in
// the "once" form).

#include "card/chipcard.h"
#include "kvo/contract.h"
#include "model/contactcomponent.h"
#include "model/notificationqueue.h"
#include "model/transport.h"

#include <array>
#include <optional>

namespace vreader {

class SmartCardInterface final : public ContactComponent {
public:
    // The interface's last error (property 0).
    enum Error : int32_t {
        kNoError = 0,
        kNoChip = 1,     // the slot holds no chip (empty, or a card without one)
        kMute = 2,       // the chip gave no answer to reset
        kNotActive = 3,  // no chip activated in the selected slot
        kChipLost = 4,   // the active card left the contacts
        kBusy = 5,       // another command is still running
        kBadCommand = 6, // not a command APDU
        kBadSlot = 7,    // no such slot
    };

    SmartCardInterface(const ContactConfig &contact, const Transport &transport, NotificationQueue &events);

    // Brings the interface to the reader's time; an active card that has
    // left the contacts is lost.
    void Watch(int64_t now);
    // When the running command completes; none when nothing runs.
    std::optional<int64_t> DueAt() const;
    // Completes the running command, due at `now`: its completion is queued.
    void Complete(int64_t now);

private:
    struct Slot {
        std::optional<ChipCard> card; // the activated chip
        uint64_t session = 0;         // which activation it is
        bool lost = false;            // it left the contacts while active
    };
    struct Running {
        int32_t function = 0;
        uint8_t slot = 0;
        uint64_t session = 0;
        int64_t dueAt = 0;
        Reply outcome;
    };

    Reply SelectSlot(const Bytes &input);
    Reply Activate();
    // 133 and 135 alike; `function` is the one the completion names.
    Reply Exchange(int32_t function, const Bytes &command);
    Reply Deactivate();

    // The chip that the slot's contacts reach now, if any.
    ChipRef ChipIn(uint8_t slot) const;
    const ChipCard *ActiveChip() const;
    int32_t LastError() const override;
    ActiveCard Active() const override;
    bool Powered() const override;
    // Answers at once, or, when it takes `delayMs`, "pending" now and the
    // outcome as the completion later.
    Reply Finish(int32_t function, int64_t delayMs, Reply outcome);
    Reply Busy();
    // Time on the line for that many bytes, rounded up to whole ms.
    int64_t LineMs(size_t bytes) const;

    ContactConfig contact_;
    const Transport &transport_;
    NotificationQueue &events_;
    std::array<Slot, KVO_SC_SLOT_COUNT> slots_;
    uint8_t selected_ = 0;
    uint64_t sessions_ = 0;
    std::optional<Running> running_;
    int32_t lastError_ = kNoError;
    int64_t now_ = 0;
};

} // namespace vreader
