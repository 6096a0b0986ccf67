#include "model/motorisedtransport.h"

#include "kvo/contract.h"

namespace vreader {

MotorisedTransport::MotorisedTransport(const ModelConfig &model)
    : Transport(model.bits), intakeMs_(model.intakeMs), ejectMs_(model.ejectMs)
{
    AddSetting(KVO_TR_INTAKE, {KVO_TYPE_BYTE}, Bytes{0}, [this](const Bytes &value) {
        if (value[0] > 1)
            return KVO_ERR_BAD_ARGUMENT;
        intake_ = value[0] == 1;
        if (intake_)
            ejecting_ = false;
        // Intake grips a card waiting in the slot, but not one the reader
        // has just given back.
        if (intake_ && position_ == CardPosition::Slot && !returned_ && !Moving() && Grippable())
            MoveIn();
        return KVO_OK;
    });
    AddFunction(KVO_TR_TAKE_IN, [this](const Bytes &) {
        if (position_ == CardPosition::TakenIn)
            return Done();
        if (!Grippable() || position_ == CardPosition::Out)
            return NotCompleted();
        returned_ = false;
        ejecting_ = false;
        MoveIn();
        return Done();
    });
    AddFunction(KVO_TR_EJECT, [this](const Bytes &) {
        ejecting_ = true;
        switch (position_) {
        case CardPosition::Out: break;
        case CardPosition::Slot:
            // Already at the slot: it stays there, given back.
            due_.reset();
            returned_ = true;
            break;
        default:
            position_ = CardPosition::Inside;
            inward_ = false;
            due_ = now_ + ejectMs_;
            break;
        }
        return Done();
    });
}

void MotorisedTransport::Inserted()
{
    // With intake off, a reader last told to give its card back gives back
    // this one too, and the hand takes it as it takes an ejected card.
    if (intake_ && Grippable())
        MoveIn();
    else if (!intake_ && ejecting_)
        returned_ = true;
}

void MotorisedTransport::MoveIn()
{
    // The head reads the stripe as the transport starts drawing the card in
    // over it (intake, or a take-in after an eject), so the read of that
    // pass is there as soon as the take-in has been accepted.
    if (!(inward_ && Moving()))
        HeadPassed();
    inward_ = true;
    due_ = now_ + (position_ == CardPosition::Slot ? FirstHalfMs() : SecondHalfMs());
}

std::optional<int64_t> MotorisedTransport::Moved()
{
    if (inward_) {
        if (position_ == CardPosition::Slot) {
            position_ = CardPosition::Inside;
            return now_ + SecondHalfMs();
        }
        position_ = CardPosition::TakenIn;
        return std::nullopt;
    }
    position_ = CardPosition::Slot;
    returned_ = true;
    return std::nullopt;
}

} // namespace vreader
