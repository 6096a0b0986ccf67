#pragma once
// Component 130, the card transport: where the card is, the status byte its
// sensors report (property 0), and what the hand may do with the card. The
// manual and motorised kinds add property 3 and functions 128/129.

#include "config/configuration.h"
#include "model/component.h"

#include <functional>
#include <optional>

namespace vreader {

enum class CardPosition {
    Out,     // no card
    Slot,    // in the slot / throat, not further in
    Inside,  // motorised: on its way between slot and home
    TakenIn, // motorised: taken in by the transport
    Seated,  // manual: pushed fully in
};

class Transport : public Component {
public:
    virtual bool Manual() const = 0;

    uint8_t StatusByte() const;
    CardPosition Position() const { return position_; }
    bool Empty() const { return position_ == CardPosition::Out; }
    const Card *CurrentCard() const { return card_ ? &*card_ : nullptr; }
    Card *CurrentCard() { return card_ ? &*card_ : nullptr; }
    // The encoder holds the card while it writes: the hand cannot take it.
    void Hold(bool held) { held_ = held; }
    virtual bool Latched() const { return false; }
    bool Moving() const { return due_.has_value(); }
    // The reader has given the card back (ejected it to the slot, or
    // released it), so the hand may take it.
    bool Returned() const { return card_ && returned_ && !Latched() && !Moving() && !held_; }
    // The reader asks for a card (its slot light is on): the hand puts the
    // next one in only then. Never while the encoder writes.
    bool WantsCard() const { return !writing_ && SlotLit(); }
    // The encoder is writing (whether or not on a card).
    void Writing(bool writing) { writing_ = writing; }
    // A host opened the reader: it has not seen the reader's status yet.
    virtual void HostOpened() {}

    // The reader's time; the transport schedules its motions from it.
    void SetNow(int64_t now) { now_ = now; }
    // When the current motion reaches its next position.
    std::optional<int64_t> DueAt() const { return due_; }
    void Step();

    // What the hand does. Each returns false, changing nothing, when the
    // card is not where the move needs it.
    bool Insert(const Card &card);
    bool Seat();
    bool Unseat();
    bool Pull();

    // The card passed the magnetic head; `pass` counts the passes since it
    // was inserted, 1 for the first.
    using HeadPass = std::function<void(const Card &card, int pass)>;
    void OnHeadPass(HeadPass hook) { headPass_ = std::move(hook); }
    // Function 131, the magnetic encoder's write, which the reader carries out.
    using Write = std::function<Reply()>;
    void OnWrite(Write write) { write_ = std::move(write); }

protected:
    explicit Transport(const StatusBits &bits);

    // The card reached the slot from the hand.
    virtual void Inserted() {}
    // The host read the status byte (property 0).
    virtual void StatusRead() {}
    // The transport's own part of WantsCard.
    virtual bool SlotLit() const = 0;
    // The motion due now has happened; returns when the next one is due.
    virtual std::optional<int64_t> Moved() { return std::nullopt; }
    void HeadPassed();

    StatusBits bits_;
    std::optional<Card> card_;
    CardPosition position_ = CardPosition::Out;
    bool returned_ = false;
    std::optional<int64_t> due_;
    int64_t now_ = 0;

private:
    HeadPass headPass_;
    Write write_;
    int passes_ = 0;
    bool held_ = false;
    bool writing_ = false;
};

} // namespace vreader
