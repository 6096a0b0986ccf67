#include "contactinterface.h"

#include "kvo/contract.h"
#include "model/smartcardinterface.h"

namespace vreader::pcsc {

namespace {

using Error = SmartCardInterface::Error;

// Why an activation failed, in the interface's terms.
int32_t ActivationError(Result result)
{
    switch (result) {
    case Result::Mute:
    case Result::Failed: return Error::kMute;
    default: return Error::kNoChip;
    }
}

bool CardGone(Result result)
{
    return result == Result::CardRemoved || result == Result::NoCard || result == Result::ReaderGone ||
           result == Result::NoService;
}

} // namespace

ContactInterface::ContactInterface(std::shared_ptr<Core> core, Connector connector, Context &monitor,
                                   std::string reader, std::array<std::string, 7> sams, int32_t giveUpMs)
    : core_(std::move(core)), connector_(std::move(connector)), monitor_(monitor), reader_(std::move(reader)),
      sams_(std::move(sams)), giveUp_(std::chrono::milliseconds(giveUpMs))
{
    core_->owner = this;
    AddFunction(KVO_SC_SELECT_SLOT, [this](const Bytes &input) { return SelectSlot(input); });
    AddFunction(KVO_SC_ACTIVATE, [this](const Bytes &) { return Activate(); });
    AddFunction(KVO_SC_EXCHANGE, [this](const Bytes &input) {
        return Exchange(KVO_SC_EXCHANGE, CardJob::Kind::Exchange, input);
    });
    AddFunction(KVO_SC_EXCHANGE_AS_GIVEN, [this](const Bytes &input) {
        return Exchange(KVO_SC_EXCHANGE_AS_GIVEN, CardJob::Kind::ExchangeAsGiven, input);
    });
    AddFunction(KVO_SC_DEACTIVATE, [this](const Bytes &) { return Deactivate(); });
}

ContactInterface::~ContactInterface()
{
    {
        std::lock_guard lock(core_->mutex);
        core_->owner = nullptr;
    }
    worker_.reset();
}

int32_t ContactInterface::LastError() const
{
    return lastError_;
}

ContactComponent::ActiveCard ContactInterface::Active() const
{
    const Slot *card = ActiveSlot();
    if (!card)
        return {};
    return {&card->atr, card->protocol};
}

bool ContactInterface::Powered() const
{
    const Slot *card = ActiveSlot();
    if (!card)
        return false;
    // Asked of pcscd, without waiting and without touching the connection
    // (the worker's, perhaps busy with a command): the card the slot was
    // activated with is still in its reader. One taken out and put back
    // since has another event count, and is not powered by us.
    bool present = false;
    uint32_t events = 0;
    return monitor_.CardEvents(ReaderOf(selected_), present, events) == Result::Ok && present &&
           events == card->events;
}

void ContactInterface::CardLeft()
{
    Slot &user = slots_[0];
    if (!user.active)
        return;
    user = Slot{};
    user.lost = true;
    lastError_ = Error::kChipLost;
}

bool ContactInterface::Free(Reply &reply)
{
    if (!running_)
        return true;
    if (Clock::now() - running_->started < giveUp_) {
        lastError_ = Error::kBusy;
        reply = NotCompleted();
        return false;
    }
    // The host gave up waiting long ago: so do we. The worker goes with its
    // job and its connections; the cards must be activated again.
    running_.reset();
    worker_.reset();
    for (Slot &slot : slots_) {
        if (slot.active) {
            slot = Slot{};
            slot.lost = true;
        }
    }
    return true;
}

Reply ContactInterface::SelectSlot(const Bytes &input)
{
    if (input.size() != 1 || input[0] >= slots_.size()) {
        lastError_ = Error::kBadSlot;
        return Failed(KVO_ERR_BAD_ARGUMENT);
    }
    Reply busy;
    if (!Free(busy))
        return busy;
    selected_ = input[0];
    return Done();
}

Reply ContactInterface::Activate()
{
    Reply busy;
    if (!Free(busy))
        return busy;
    // A new activation starts the slot afresh.
    slots_[selected_] = Slot{};
    const std::string &reader = ReaderOf(selected_);
    if (reader.empty()) {
        lastError_ = Error::kNoChip;
        return NotCompleted();
    }
    return Start(KVO_SC_ACTIVATE, CardJob{CardJob::Kind::Activate, selected_, reader, {}});
}

Reply ContactInterface::Exchange(int32_t function, CardJob::Kind kind, const Bytes &command)
{
    // CLA INS P1 P2 at least: anything shorter is no command to pass on.
    if (command.size() < 4) {
        lastError_ = Error::kBadCommand;
        return Failed(KVO_ERR_BAD_ARGUMENT);
    }
    Reply busy;
    if (!Free(busy))
        return busy;
    const Slot &slot = slots_[selected_];
    if (!slot.active) {
        lastError_ = slot.lost ? Error::kChipLost : Error::kNotActive;
        return NotCompleted();
    }
    return Start(function, CardJob{kind, selected_, {}, command});
}

Reply ContactInterface::Deactivate()
{
    Reply busy;
    if (!Free(busy))
        return busy;
    Slot &slot = slots_[selected_];
    if (!slot.active) {
        slot.lost = false;
        return Done();
    }
    return Start(KVO_SC_DEACTIVATE, CardJob{CardJob::Kind::Deactivate, selected_, {}, {}});
}

Reply ContactInterface::Start(int32_t function, CardJob job)
{
    if (!worker_) {
        worker_ = std::make_unique<CardWorker>(connector_, [core = core_](uint64_t id, CardJobResult result) {
            std::lock_guard lock(core->mutex);
            if (core->owner)
                core->owner->Finished(id, std::move(result));
        });
    }
    running_ = Running{++lastJob_, function, selected_, Clock::now()};
    worker_->Post(running_->id, std::move(job));
    return Reply{KVO_OK, KVO_STATUS_PENDING, {}};
}

void ContactInterface::Finished(uint64_t id, CardJobResult result)
{
    // A job given up has nobody waiting for it any more.
    if (!running_ || running_->id != id)
        return;
    const Running done = *running_;
    running_.reset();
    Slot &slot = slots_[done.slot];

    DeviceEvent event;
    event.completion = true;
    event.component = KVO_COMP_SMARTCARD;
    event.function = done.function;
    // Done, later than asked: the second "done" status, as the virtual
    // interface reports it.
    event.status = KVO_STATUS_DONE_ALT;
    switch (done.function) {
    case KVO_SC_ACTIVATE:
        if (result.result == Result::Ok) {
            slot.active = true;
            slot.atr = result.data;
            slot.protocol = result.protocol;
            slot.events = result.events;
            event.data = std::move(result.data);
        } else {
            lastError_ = ActivationError(result.result);
            event.status = KVO_STATUS_FAILED;
        }
        break;
    case KVO_SC_EXCHANGE:
    case KVO_SC_EXCHANGE_AS_GIVEN:
        if (result.result == Result::Ok) {
            event.data = std::move(result.data);
        } else if (CardGone(result.result)) {
            slot = Slot{};
            slot.lost = true;
            lastError_ = Error::kChipLost;
            event.status = KVO_STATUS_FAILED;
        } else {
            lastError_ = kExchangeFailed;
            event.status = KVO_STATUS_FAILED;
        }
        break;
    default: slot = Slot{}; break;
    }
    core_->events.Push(std::move(event));
    core_->changed.notify_all();
}

const ContactInterface::Slot *ContactInterface::ActiveSlot() const
{
    const Slot &slot = slots_[selected_];
    return slot.active ? &slot : nullptr;
}

const std::string &ContactInterface::ReaderOf(uint8_t slot) const
{
    return slot == 0 ? reader_ : sams_[slot - 1];
}

} // namespace vreader::pcsc
