#pragma once
// The user's hand in front of the reader: it puts the cards of its deck in
// one after another and takes each back once the reader has ejected or
// released it. It acts on the reader's clock: each move is planned a set
// delay after the reader's state calls for it.
//
// One card: a short delay after the reader is empty and asks for a card
// (its slot light: intake on, or a manual reader made ready), the next
// card goes into the slot; as a person waits for the light, no card goes
// in while the reader would only give it back. On a manual reader the hand
// pushes it fully in (seated) shortly after; a motorised reader's
// transport takes it in by itself. Once the reader gives the card back,
// the hand unseats it (manual) and pulls it out, and the deck moves on,
// starting over after its last card. A card marked to be pulled early is
// pulled from the slot before it is seated.
//
// A card it swipes or taps never enters the reader; its turn comes when the
// reader is empty, light or not. A tapped card whose identifier the unit
// reported is held to the unit until the unit gets its command (the host's
// answer, as a person waits for the beep); meanwhile the hand makes no other
// move, so the deck goes on only after the beep. A tap that goes unnoticed,
// or of a card without an identifier (which the host does not answer), is
// not waited on.

#include "config/configuration.h"
#include "model/transport.h"

#include <functional>
#include <optional>
#include <vector>

namespace vreader {

class Hand {
public:
    Hand(const HandTiming &timing, std::vector<Card> deck);

    // The hand starts working when the reader is first opened.
    void Start(int64_t now, const Transport &transport);
    std::optional<int64_t> DueAt() const;
    // Makes the planned move (due now), if the card is still where it was.
    void Act(Transport &transport);
    // Plans the next move, if none is planned, from what the reader shows.
    void Watch(int64_t now, const Transport &transport);
    // A deck card the hand swipes or taps instead of inserting it is handed
    // to this, at the moment it would have been inserted; true when the
    // hand is to hold the card there until the unit's beep.
    using Presenter = std::function<bool(const Card &card)>;
    void OnPresent(Presenter presenter) { present_ = std::move(presenter); }
    // The contactless unit got its command: a card held to it is taken away.
    void HeardBeep() { holdingTap_ = false; }

private:
    enum class Move { None, Insert, Seat, Unseat, Pull };

    void Plan(Move move, int64_t at);

    HandTiming timing_;
    std::vector<Card> deck_;
    size_t nextCard_ = 0;
    std::optional<size_t> inReader_; // the deck card in the reader
    Presenter present_;
    bool started_ = false;
    bool holdingTap_ = false; // a tapped card held to the unit until the beep
    Move planned_ = Move::None;
    int64_t plannedAt_ = 0;
    Move lastMove_ = Move::None;
};

} // namespace vreader
