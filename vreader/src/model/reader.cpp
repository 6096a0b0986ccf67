#include "model/reader.h"

#include "kvo/kvoapi.h"
#include "model/contactlessunit.h"
#include "model/deviceinfo.h"
#include "model/indicator.h"
#include "model/magneticreader.h"
#include "model/manualtransport.h"
#include "model/motorisedtransport.h"
#include "model/smartcardinterface.h"

namespace vreader {

Reader::Reader(const InstanceConfig &config, int64_t now)
    : config_(config), hand_(config.hand, config.deck), now_(now)
{
    const ModelConfig &model = config_.model;
    std::unique_ptr<Transport> transport;
    if (model.transport == TransportKind::Motorised)
        transport = std::make_unique<MotorisedTransport>(model);
    else
        transport = std::make_unique<ManualTransport>(model);
    transport_ = transport.get();
    transport_->SetNow(now_);

    std::vector<std::unique_ptr<Component>> parts;
    parts.push_back(std::make_unique<DeviceInfo>(model.name, model.software));
    auto magnetic = std::make_unique<MagneticReader>(model, events_);
    magnetic_ = magnetic.get();
    parts.push_back(std::move(magnetic));
    auto contact = std::make_unique<SmartCardInterface>(config_.contact, *transport_, events_);
    contact_ = contact.get();
    parts.push_back(std::move(contact));
    parts.push_back(std::make_unique<Indicator>());
    parts.push_back(std::move(transport));
    if (model.contactless) {
        auto contactless = std::make_unique<ContactlessUnit>(events_);
        contactless_ = contactless.get();
        parts.push_back(std::move(contactless));
    }
    for (auto &part : parts) {
        const int32_t id = part->Id();
        components_[id] = std::move(part);
    }

    transport_->OnHeadPass([this](const Card &card, int pass) { magnetic_->HeadPass(card, pass); });
    transport_->OnWrite([this] { return magnetic_->StartWrite(*transport_, now_); });
    hand_.OnPresent([this](const Card &card) { return Presented(card); });
    if (contactless_)
        contactless_->OnCommand([this] { hand_.HeardBeep(); });
}

bool Reader::Presented(const Card &card)
{
    if (card.presented == Presentation::Swipe) {
        magnetic_->Swiped(card);
        return false;
    }
    // The host answers a card whose identifier it was given with the unit's
    // command; the hand waits for that.
    return card.presented == Presentation::Tap && contactless_ && contactless_->Tapped(card) &&
           card.contactless->id && !card.contactless->id->empty();
}

void Reader::Opened()
{
    transport_->HostOpened();
    hand_.Start(now_, *transport_);
}

std::optional<int64_t> Reader::NextEventAt() const
{
    std::optional<int64_t> next;
    for (const auto due : {transport_->DueAt(), magnetic_->WriteDueAt(), contact_->DueAt(), hand_.DueAt()})
        if (due && (!next || *due < *next))
            next = due;
    return next;
}

void Reader::AdvanceTo(int64_t now)
{
    for (auto next = NextEventAt(); next && *next <= now; next = NextEventAt()) {
        now_ = std::max(now_, *next);
        transport_->SetNow(now_);
        // A motion due at the same moment as a move of the hand comes first,
        // and the end of a write before the hand can take the card.
        if (transport_->DueAt() == next)
            transport_->Step();
        else if (magnetic_->WriteDueAt() == next)
            magnetic_->FinishWrite(*transport_);
        else if (contact_->DueAt() == next)
            contact_->Complete(now_);
        else
            hand_.Act(*transport_);
        hand_.Watch(now_, *transport_);
        // A chip that left the contacts in this step is lost to the interface.
        contact_->Watch(now_);
    }
    now_ = std::max(now_, now);
    transport_->SetNow(now_);
    contact_->Watch(now_);
}

Component *Reader::Find(int32_t id) const
{
    const auto it = components_.find(id);
    return it == components_.end() ? nullptr : it->second.get();
}

void Reader::Settle()
{
    hand_.Watch(now_, *transport_);
    contact_->Watch(now_);
}

Reply Reader::Request(Host &host, Operation operation, const Command &command)
{
    host.Now();
    return Perform(*this, operation, command);
}

int32_t Reader::Wait(Host &host, bool completionsOnly, int32_t timeoutMs, size_t capacity, DeviceEvent &event)
{
    const int64_t deadline = host.Now() + std::max(timeoutMs, 0);
    for (;;) {
        // A reload while this wait slept forgets the handle.
        if (!host.HandleOpen())
            return KVO_ERR_BAD_HANDLE;
        const int64_t now = host.Now();
        switch (events_.Take(completionsOnly, capacity, event)) {
        case NotificationQueue::Taken::Event: return KVO_OK;
        case NotificationQueue::Taken::TooLarge: return KVO_ERR_BUFFER_TOO_SMALL;
        case NotificationQueue::Taken::None: break;
        }
        if (now >= deadline)
            return timeoutMs > 0 ? KVO_ERR_TIMEOUT : KVO_ERR_NO_EVENT;
        // Sleep until the reader next changes by itself, or the deadline.
        int64_t wake = deadline;
        if (const auto due = NextEventAt())
            wake = std::min(wake, std::max(*due, now + 1));
        host.Sleep(static_cast<int32_t>(wake - now));
        // A clock that does not move would keep this loop going for ever.
        if (host.Now() == now)
            return KVO_ERR_TIMEOUT;
    }
}

Reply Reader::Get(const Command &command) const
{
    const Component *component = Find(command.component);
    if (!component)
        return Reply{KVO_ERR_NOT_SUPPORTED, KVO_STATUS_FAILED, {}};
    return component->Get(command.property, command.form);
}

Reply Reader::Set(const Command &command)
{
    Component *component = Find(command.component);
    if (!component)
        return Reply{KVO_ERR_NOT_SUPPORTED, KVO_STATUS_FAILED, {}};
    Reply reply = component->Set(command.property, command.form, command.input);
    Settle();
    return reply;
}

Reply Reader::Call(const Command &command)
{
    Component *component = Find(command.component);
    if (!component)
        return Reply{KVO_ERR_NOT_SUPPORTED, KVO_STATUS_FAILED, {}};
    Reply reply = component->Call(command.function, command.input);
    Settle();
    return reply;
}

} // namespace vreader
