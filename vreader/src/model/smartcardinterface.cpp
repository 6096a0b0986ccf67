#include "model/smartcardinterface.h"

#include "kvo/contract.h"

namespace vreader {

SmartCardInterface::SmartCardInterface(const ContactConfig &contact, const Transport &transport,
                                       NotificationQueue &events)
    : contact_(contact), transport_(transport), events_(events)
{
    // The data of 128 and 129 carry nothing; like the transport's functions
    // they ignore what comes.
    AddFunction(KVO_SC_SELECT_SLOT, [this](const Bytes &input) { return SelectSlot(input); });
    AddFunction(KVO_SC_ACTIVATE, [this](const Bytes &) { return Activate(); });
    AddFunction(KVO_SC_EXCHANGE, [this](const Bytes &input) { return Exchange(KVO_SC_EXCHANGE, input); });
    AddFunction(KVO_SC_EXCHANGE_AS_GIVEN,
                [this](const Bytes &input) { return Exchange(KVO_SC_EXCHANGE_AS_GIVEN, input); });
    AddFunction(KVO_SC_DEACTIVATE, [this](const Bytes &) { return Deactivate(); });
}

int32_t SmartCardInterface::LastError() const
{
    return lastError_;
}

ContactComponent::ActiveCard SmartCardInterface::Active() const
{
    const ChipCard *chip = ActiveChip();
    if (!chip)
        return {};
    return {&chip->Definition().atr, chip->Protocol()};
}

bool SmartCardInterface::Powered() const
{
    // A chip whose activation is still on its way has not answered yet:
    // the host cannot count on it before the ATR.
    if (running_ && running_->function == KVO_SC_ACTIVATE && running_->slot == selected_)
        return false;
    return ActiveChip() != nullptr;
}

void SmartCardInterface::Watch(int64_t now)
{
    now_ = now;
    Slot &user = slots_[0];
    if (user.card && !ChipIn(0)) {
        user.card.reset();
        user.lost = true;
        lastError_ = kChipLost;
    }
}

std::optional<int64_t> SmartCardInterface::DueAt() const
{
    if (!running_)
        return std::nullopt;
    return running_->dueAt;
}

void SmartCardInterface::Complete(int64_t now)
{
    now_ = now;
    if (!running_ || running_->dueAt > now_)
        return;
    const Running done = std::move(*running_);
    running_.reset();
    const Slot &slot = slots_[done.slot];
    // The chip must still be the one the command went to.
    const bool there = slot.card && slot.session == done.session;

    DeviceEvent event;
    event.completion = true;
    event.component = KVO_COMP_SMARTCARD;
    event.function = done.function;
    if (there && done.outcome.status == KVO_STATUS_DONE) {
        // Done, but later than asked: the second "done" status.
        event.status = KVO_STATUS_DONE_ALT;
        event.data = done.outcome.data;
    } else {
        event.status = KVO_STATUS_FAILED;
        if (!there && done.outcome.status == KVO_STATUS_DONE)
            lastError_ = kChipLost;
    }
    events_.Push(std::move(event));
}

Reply SmartCardInterface::SelectSlot(const Bytes &input)
{
    if (input.size() != 1 || input[0] >= KVO_SC_SLOT_COUNT) {
        lastError_ = kBadSlot;
        return Failed(KVO_ERR_BAD_ARGUMENT);
    }
    if (running_)
        return Busy();
    selected_ = input[0];
    return Done();
}

Reply SmartCardInterface::Activate()
{
    if (running_)
        return Busy();
    Slot &slot = slots_[selected_];
    // A new activation is a cold reset: the chip starts afresh.
    slot.card.reset();
    slot.lost = false;
    const ChipRef chip = ChipIn(selected_);
    if (!chip) {
        lastError_ = kNoChip;
        return NotCompleted();
    }
    Reply outcome;
    if (chip->mute) {
        lastError_ = kMute;
        outcome = NotCompleted();
    } else {
        slot.card.emplace(chip);
        slot.session = ++sessions_;
        outcome = Done(chip->atr);
    }
    const int64_t delay = LineMs(chip->atr.size()) + (chip->Slow(SlowCommand::Activate) ? chip->answerMs : 0);
    return Finish(KVO_SC_ACTIVATE, delay, std::move(outcome));
}

Reply SmartCardInterface::Exchange(int32_t function, const Bytes &command)
{
    // CLA INS P1 P2 at least: anything shorter is no command to pass on.
    if (command.size() < 4) {
        lastError_ = kBadCommand;
        return Failed(KVO_ERR_BAD_ARGUMENT);
    }
    if (running_)
        return Busy();
    Slot &slot = slots_[selected_];
    if (!slot.card) {
        lastError_ = slot.lost ? kChipLost : kNotActive;
        return NotCompleted();
    }
    Bytes response = slot.card->Respond(command);
    const int64_t delay = LineMs(command.size() + response.size()) +
                          (slot.card->Slow(command) ? slot.card->Definition().answerMs : 0);
    return Finish(function, delay, Done(std::move(response)));
}

Reply SmartCardInterface::Deactivate()
{
    if (running_)
        return Busy();
    Slot &slot = slots_[selected_];
    slot.card.reset();
    slot.lost = false;
    return Done();
}

ChipRef SmartCardInterface::ChipIn(uint8_t slot) const
{
    if (slot > 0)
        return contact_.sams[slot - 1];
    // The contacts reach the chip of a card taken in (motorised) or pushed
    // fully in (manual); not one at the slot or on its way.
    const CardPosition at = transport_.Position();
    const Card *card = transport_.CurrentCard();
    if (!card || (at != CardPosition::TakenIn && at != CardPosition::Seated))
        return nullptr;
    return card->chip;
}

const ChipCard *SmartCardInterface::ActiveChip() const
{
    const Slot &slot = slots_[selected_];
    return slot.card ? &*slot.card : nullptr;
}

Reply SmartCardInterface::Finish(int32_t function, int64_t delayMs, Reply outcome)
{
    if (delayMs <= 0)
        return outcome;
    running_ = Running{function, selected_, slots_[selected_].session, now_ + delayMs, std::move(outcome)};
    return Reply{KVO_OK, KVO_STATUS_PENDING, {}};
}

Reply SmartCardInterface::Busy()
{
    lastError_ = kBusy;
    return NotCompleted();
}

int64_t SmartCardInterface::LineMs(size_t bytes) const
{
    const int64_t rate = contact_.lineBytesPerSecond;
    if (rate <= 0)
        return 0;
    return (static_cast<int64_t>(bytes) * 1000 + rate - 1) / rate;
}

} // namespace vreader
