#include "model/hand.h"

namespace vreader {

Hand::Hand(const HandTiming &timing, std::vector<Card> deck) : timing_(timing), deck_(std::move(deck)) {}

void Hand::Start(int64_t now, const Transport &transport)
{
    if (started_)
        return;
    started_ = true;
    Watch(now, transport);
}

std::optional<int64_t> Hand::DueAt() const
{
    if (planned_ == Move::None)
        return std::nullopt;
    return plannedAt_;
}

void Hand::Plan(Move move, int64_t at)
{
    planned_ = move;
    plannedAt_ = at;
}

void Hand::Act(Transport &transport)
{
    const Move move = planned_;
    planned_ = Move::None;
    bool done = false;
    switch (move) {
    case Move::None: return;
    case Move::Insert: {
        const Card &card = deck_[nextCard_];
        if (card.presented == Presentation::Insert) {
            // The light went out meanwhile: the card waits for it again.
            done = transport.WantsCard() && transport.Insert(card);
            if (done)
                inReader_ = nextCard_;
        } else {
            // Swiped or tapped: the card never enters the reader.
            holdingTap_ = present_ && present_(card);
            done = true;
        }
        if (done)
            nextCard_ = (nextCard_ + 1) % deck_.size();
        break;
    }
    case Move::Seat: done = transport.Seat(); break;
    case Move::Unseat: done = transport.Unseat(); break;
    case Move::Pull: {
        // The card goes back into the deck as it leaves the reader, with
        // whatever the reader wrote on it.
        const Card *card = transport.CurrentCard();
        std::optional<Card> leaving = card ? std::optional<Card>(*card) : std::nullopt;
        done = transport.Pull();
        if (done && leaving && inReader_)
            deck_[*inReader_] = std::move(*leaving);
        if (done)
            inReader_.reset();
        break;
    }
    }
    if (done)
        lastMove_ = move;
}

void Hand::Watch(int64_t now, const Transport &transport)
{
    if (!started_ || planned_ != Move::None || holdingTap_)
        return;
    if (transport.Empty()) {
        if (!deck_.empty() && (deck_[nextCard_].presented != Presentation::Insert || transport.WantsCard()))
            Plan(Move::Insert, now + timing_.insertDelayMs);
        return;
    }
    const CardPosition position = transport.Position();
    if (transport.Returned()) {
        if (position == CardPosition::Seated)
            Plan(Move::Unseat, now + timing_.removeDelayMs);
        else if (position == CardPosition::Slot)
            Plan(Move::Pull, now + (lastMove_ == Move::Unseat ? timing_.pullMs : timing_.removeDelayMs));
        return;
    }
    // A card just put in the slot: push it home, or pull it out early.
    if (lastMove_ == Move::Insert && position == CardPosition::Slot && !transport.Moving()) {
        const Card *card = transport.CurrentCard();
        if (card && card->pulledEarly)
            Plan(Move::Pull, now + timing_.earlyPullMs);
        else if (transport.Manual())
            Plan(Move::Seat, now + timing_.seatMs);
    }
}

} // namespace vreader
