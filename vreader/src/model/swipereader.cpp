#include "model/swipereader.h"

#include "kvo/contract.h"
#include "model/deviceinfo.h"
#include "model/indicator.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace vreader {

void SwipeInbox::Swiped(StripeRead read)
{
    {
        std::lock_guard lock(mutex);
        swipes.push_back(std::move(read));
    }
    changed.notify_all();
}

void SwipeInbox::Written(WriteOutcome outcome)
{
    {
        std::lock_guard lock(mutex);
        written = std::move(outcome);
    }
    changed.notify_all();
}

void SwipeInbox::Lost(std::string why)
{
    {
        std::lock_guard lock(mutex);
        lost = std::move(why);
    }
    changed.notify_all();
}

namespace {

int32_t ZeroToTwo(const Bytes &value)
{
    const int32_t v = Int32Of(value);
    return v >= 0 && v <= 2 ? KVO_OK : KVO_ERR_BAD_ARGUMENT;
}

class HeadUnit final : public Component {
public:
    HeadUnit(SwipeReader::Head &head, bool encoder) : Component(KVO_COMP_MAGREADER)
    {
        AddFunction(KVO_MAG_PREPARE_READ, [&head](const Bytes &) {
            // A swipe reader cannot pass the card again: the re-read, and
            // the host's read of a card it has not let go of, are the
            // swipe's own.
            if (head.readMode == KVO_MAG_READ_AGAIN)
                head.lastRead = head.lastSwipe;
            else if (!head.held)
                head.lastRead.reset();
            return Done();
        });
        AddFunction(KVO_MAG_READ_RESULT, [&head](const Bytes &) {
            head.held = false;
            return Done(ReadResultBytes(head.lastRead.value_or(StripeRead{})));
        });
        AddSetting(KVO_MAG_READ_MODE, {KVO_TYPE_INT32}, Int32Bytes(0), [&head](const Bytes &value) {
            const int32_t code = ZeroToTwo(value);
            if (code == KVO_OK)
                head.readMode = Int32Of(value);
            return code;
        });
        if (!encoder)
            return;
        AddSetting(KVO_MAG_COERCIVITY, {KVO_TYPE_INT32}, Int32Bytes(0), ZeroToTwo);
        AddFunction(KVO_MAG_WRITE_DATA, [&head](const Bytes &input) {
            const std::optional<TrackToWrite> t = ParseTrackToWrite(input);
            if (!t)
                return Failed(KVO_ERR_BAD_ARGUMENT);
            head.trackData[static_cast<size_t>(t->track - 1)] = t->text;
            return Done();
        });
    }
};

class Transport final : public Component {
public:
    Transport(SwipeReader::Head &head, SwipeInbox &inbox, SwipeDevice *encoder, NotificationQueue &events)
        : Component(KVO_COMP_TRANSPORT), head_(head), inbox_(inbox)
    {
        // Writing 1 (ready for the next card, or intake on) lets the
        // swiped card go.
        AddSetting(KVO_TR_INTAKE, {KVO_TYPE_INT32, KVO_TYPE_BYTE}, Bytes{0}, [&head](const Bytes &value) {
            if (!value.empty() && value[0] == 1)
                head.held = false;
            return KVO_OK;
        });
        AddSetting(KVO_TR_ENCODE_SETTING, {KVO_TYPE_INT32}, Int32Bytes(0));
        AddSetting(KVO_TR_SETTING_4, {KVO_TYPE_INT32}, Int32Bytes(0));
        AddSetting(KVO_TR_POWER_FAIL, {KVO_TYPE_BYTE}, Bytes{0});
        AddFunction(KVO_TR_TAKE_IN, [](const Bytes &) { return Done(); });
        AddFunction(KVO_TR_EJECT, [&head](const Bytes &) {
            head.held = false;
            return Done();
        });
        if (!encoder)
            return;
        AddFunction(KVO_TR_WRITE, [&head, encoder, &events](const Bytes &) {
            if (head.writing)
                return NotCompleted(); // one write at a time
            const auto tracks = std::exchange(head.trackData, {});
            std::array<std::string, 3> texts;
            uint8_t given = 0;
            for (int t = 1; t <= 3; ++t)
                if (const auto &text = tracks[static_cast<size_t>(t - 1)]) {
                    texts[static_cast<size_t>(t - 1)] = *text;
                    given |= TrackBit(t);
                }
            if (!given) {
                events.Push(DeviceEvent{true, KVO_COMP_TRANSPORT, KVO_TR_WRITE, KVO_STATUS_DONE,
                                        Bytes{0, 4, KVO_WRITE_FAILED_BIT}});
                return Reply{KVO_OK, KVO_STATUS_PENDING, {}};
            }
            head.writing = true;
            head.writingTracks = given;
            encoder->Write(texts);
            return Reply{KVO_OK, KVO_STATUS_PENDING, {}};
        });
    }

    Reply Get(int32_t property, int32_t form) const override
    {
        if (property != KVO_TR_STATUS)
            return Component::Get(property, form);
        if (form != KVO_TYPE_INT32)
            return Failed(KVO_ERR_BAD_ARGUMENT);
        // A reader that has gone is as a PC/SC reader that has gone.
        if (!inbox_.lost.empty())
            return Reply{KVO_ERR_NO_DEVICE, KVO_STATUS_FAILED, {}};
        return Done(Int32Bytes(head_.held ? KVO_TR_AT_SLOT | KVO_TR_SEATED | KVO_TR_TAKEN_IN : 0));
    }

private:
    SwipeReader::Head &head_;
    SwipeInbox &inbox_;
};

} // namespace

SwipeReader::SwipeReader(std::string name, std::shared_ptr<SwipeInbox> inbox,
                         std::unique_ptr<SwipeDevice> device)
    : name_(std::move(name)), inbox_(std::move(inbox)), device_(std::move(device))
{
    SwipeDevice *encoder = device_->Encoder() ? device_.get() : nullptr;
    std::vector<std::unique_ptr<Component>> parts;
    parts.push_back(std::make_unique<DeviceInfo>(device_->Model(), device_->Software()));
    parts.push_back(std::make_unique<HeadUnit>(head_, encoder != nullptr));
    parts.push_back(std::make_unique<Indicator>());
    parts.push_back(std::make_unique<Transport>(head_, *inbox_, encoder, events_));
    for (auto &part : parts) {
        const int32_t id = part->Id();
        components_[id] = std::move(part);
    }
}

// The device (and its thread) goes first, while the inbox it hands to is
// still there.
SwipeReader::~SwipeReader()
{
    device_.reset();
}

Component *SwipeReader::Find(int32_t id) const
{
    const auto it = components_.find(id);
    return it == components_.end() ? nullptr : it->second.get();
}

void SwipeReader::Collect()
{
    while (!inbox_->swipes.empty()) {
        StripeRead read = std::move(inbox_->swipes.front());
        inbox_->swipes.pop_front();
        events_.Push(
            DeviceEvent{false, KVO_COMP_MAG_NOTIFY, 0, KVO_STATUS_DONE, SwipeNotificationBytes(read)});
        head_.lastSwipe = read;
        head_.lastRead = std::move(read);
        head_.held = true;
    }
    if (inbox_->written && head_.writing) {
        const WriteOutcome outcome = std::move(*inbox_->written);
        inbox_->written.reset();
        head_.writing = false;
        const bool ok = outcome.fault == WriteOutcome::kOk;
        events_.Push(DeviceEvent{true, KVO_COMP_TRANSPORT, KVO_TR_WRITE, KVO_STATUS_DONE,
                                 Bytes{ok ? head_.writingTracks : uint8_t(0), outcome.fault,
                                       ok ? uint8_t(0) : uint8_t(KVO_WRITE_FAILED_BIT)}});
    }
}

Reply SwipeReader::Get(const Command &command)
{
    std::lock_guard lock(inbox_->mutex);
    Collect();
    const Component *component = Find(command.component);
    if (!component)
        return Reply{KVO_ERR_NOT_SUPPORTED, KVO_STATUS_FAILED, {}};
    return component->Get(command.property, command.form);
}

Reply SwipeReader::Set(const Command &command)
{
    std::lock_guard lock(inbox_->mutex);
    Collect();
    Component *component = Find(command.component);
    if (!component)
        return Reply{KVO_ERR_NOT_SUPPORTED, KVO_STATUS_FAILED, {}};
    return component->Set(command.property, command.form, command.input);
}

Reply SwipeReader::Call(const Command &command)
{
    std::lock_guard lock(inbox_->mutex);
    Collect();
    Component *component = Find(command.component);
    if (!component)
        return Reply{KVO_ERR_NOT_SUPPORTED, KVO_STATUS_FAILED, {}};
    return component->Call(command.function, command.input);
}

Reply SwipeReader::Request(Host &, Operation operation, const Command &command)
{
    return Perform(*this, operation, command);
}

int32_t SwipeReader::Wait(Host &host, bool completionsOnly, int32_t timeoutMs, size_t capacity,
                          DeviceEvent &event)
{
    int32_t code = KVO_ERR_NOT_RESPONDING;
    host.Release([&] { code = Wait(completionsOnly, timeoutMs, capacity, event); });
    return code;
}

int32_t SwipeReader::Wait(bool completionsOnly, int32_t timeoutMs, size_t capacity, DeviceEvent &event)
{
    std::unique_lock lock(inbox_->mutex);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        Collect();
        switch (events_.Take(completionsOnly, capacity, event)) {
        case NotificationQueue::Taken::Event: return KVO_OK;
        case NotificationQueue::Taken::TooLarge: return KVO_ERR_BUFFER_TOO_SMALL;
        case NotificationQueue::Taken::None: break;
        }
        if (!inbox_->lost.empty() && !head_.writing)
            return KVO_ERR_NO_DEVICE;
        if (std::chrono::steady_clock::now() >= deadline)
            return timeoutMs > 0 ? KVO_ERR_TIMEOUT : KVO_ERR_NO_EVENT;
        inbox_->changed.wait_until(lock, deadline);
    }
}

} // namespace vreader
