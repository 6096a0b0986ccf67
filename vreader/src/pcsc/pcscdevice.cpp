#include "pcscdevice.h"

#include "contactinterface.h"
#include "contactlessfield.h"
#include "kvo/contract.h"
#include "model/deviceinfo.h"
#include "model/indicator.h"

#include <algorithm>
#include <chrono>

namespace vreader::pcsc {

namespace {

// A card in a PC/SC reader is both in the slot and seated.
constexpr uint8_t kCardIn = KVO_TR_AT_SLOT | KVO_TR_SEATED;

// Component 130. The card goes in and out by hand; what the program sets
// (property 3 ready/intake, 4, 255 power-fail detection) and its take-in
// and release functions have nothing to drive.
class Transport final : public Component {
public:
    using Status = std::function<Reply()>;

    explicit Transport(Status status) : Component(KVO_COMP_TRANSPORT), status_(std::move(status))
    {
        AddSetting(KVO_TR_INTAKE, {KVO_TYPE_INT32, KVO_TYPE_BYTE}, Bytes{0});
        AddSetting(KVO_TR_SETTING_4, {KVO_TYPE_INT32}, Int32Bytes(0));
        AddSetting(KVO_TR_POWER_FAIL, {KVO_TYPE_BYTE}, Bytes{0});
        AddFunction(KVO_TR_TAKE_IN, [](const Bytes &) { return Done(); });
        AddFunction(KVO_TR_EJECT, [](const Bytes &) { return Done(); });
    }

    Reply Get(int32_t property, int32_t form) const override
    {
        if (property != KVO_TR_STATUS)
            return Component::Get(property, form);
        if (form != KVO_TYPE_INT32)
            return Failed(KVO_ERR_BAD_ARGUMENT);
        return status_();
    }

private:
    Status status_;
};

} // namespace

std::shared_ptr<Device> Device::Open(const Connector &connector, Readers readers, int32_t &code,
                                     int32_t giveUpMs)
{
    code = KVO_ERR_NO_DEVICE;
    std::unique_ptr<Context> monitor = connector();
    if (!monitor || readers.Named().empty())
        return nullptr;
    std::vector<std::string> known;
    if (monitor->ListReaders(known) != Result::Ok ||
        std::find(known.begin(), known.end(), readers.Named()) == known.end())
        return nullptr;
    code = KVO_OK;
    return std::shared_ptr<Device>(new Device(connector, std::move(monitor), std::move(readers), giveUpMs));
}

Device::Device(const Connector &connector, std::unique_ptr<Context> monitor, Readers readers,
               int32_t giveUpMs)
    : core_(std::make_shared<Core>()), monitor_(std::move(monitor)), readers_(std::move(readers))
{
    std::vector<std::unique_ptr<Component>> parts;
    parts.push_back(std::make_unique<DeviceInfo>(kModel, kSoftware));
    // No magnetic head: every request to it is refused.
    parts.push_back(std::make_unique<Component>(KVO_COMP_MAGREADER));
    auto contact = std::make_unique<ContactInterface>(core_, connector, *monitor_, readers_.card,
                                                      readers_.sams, giveUpMs);
    contact_ = contact.get();
    parts.push_back(std::move(contact));
    if (!readers_.field.empty()) {
        auto field = std::make_unique<ContactlessField>(core_, connector, readers_.field, giveUpMs);
        field_ = field.get();
        parts.push_back(std::move(field));
    }
    parts.push_back(std::make_unique<Indicator>());
    parts.push_back(std::make_unique<Transport>([this] { return TransportStatus(); }));
    for (auto &part : parts) {
        const int32_t id = part->Id();
        components_[id] = std::move(part);
    }
}

Device::~Device() = default;

Component *Device::Find(int32_t id) const
{
    const auto it = components_.find(id);
    return it == components_.end() ? nullptr : it->second.get();
}

Reply Device::TransportStatus()
{
    // Without a contact slot no card is ever in it; the field's reader
    // still tells whether the reader (and pcscd) are there.
    bool present = false;
    switch (monitor_->CardPresent(readers_.Named(), present)) {
    case Result::Ok: break;
    case Result::ReaderGone: return Reply{KVO_ERR_NO_DEVICE, KVO_STATUS_FAILED, {}};
    default:
        // pcscd has gone: the host reconnects, which needs it back.
        return Reply{KVO_ERR_NOT_RESPONDING, KVO_STATUS_FAILED, {}};
    }
    if (readers_.card.empty())
        present = false;
    if (!present)
        contact_->CardLeft();
    return Reply{KVO_OK, KVO_STATUS_DONE, Int32Bytes(present ? kCardIn : 0)};
}

Reply Device::Get(const Command &command)
{
    std::lock_guard lock(core_->mutex);
    const Component *component = Find(command.component);
    if (!component)
        return Reply{KVO_ERR_NOT_SUPPORTED, KVO_STATUS_FAILED, {}};
    return component->Get(command.property, command.form);
}

Reply Device::Set(const Command &command)
{
    std::lock_guard lock(core_->mutex);
    Component *component = Find(command.component);
    if (!component)
        return Reply{KVO_ERR_NOT_SUPPORTED, KVO_STATUS_FAILED, {}};
    return component->Set(command.property, command.form, command.input);
}

Reply Device::Call(const Command &command)
{
    std::lock_guard lock(core_->mutex);
    Component *component = Find(command.component);
    if (!component)
        return Reply{KVO_ERR_NOT_SUPPORTED, KVO_STATUS_FAILED, {}};
    return component->Call(command.function, command.input);
}

Reply Device::Request(Host &, Operation operation, const Command &command)
{
    return Perform(*this, operation, command);
}

int32_t Device::Wait(Host &host, bool completionsOnly, int32_t timeoutMs, size_t capacity, DeviceEvent &event)
{
    int32_t code = KVO_ERR_NOT_RESPONDING;
    host.Release([&] { code = Wait(completionsOnly, timeoutMs, capacity, event); });
    return code;
}

int32_t Device::Wait(bool completionsOnly, int32_t timeoutMs, size_t capacity, DeviceEvent &event)
{
    std::unique_lock lock(core_->mutex);
    if (field_)
        field_->Look(*monitor_);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        switch (core_->events.Take(completionsOnly, capacity, event)) {
        case NotificationQueue::Taken::Event: return KVO_OK;
        case NotificationQueue::Taken::TooLarge: return KVO_ERR_BUFFER_TOO_SMALL;
        case NotificationQueue::Taken::None: break;
        }
        // With nothing running no event can come, however long the wait;
        // the caller's thread is not held up for nothing.
        const bool coming = contact_->Busy() || (!completionsOnly && field_ && field_->Reading());
        if (!coming || std::chrono::steady_clock::now() >= deadline)
            return timeoutMs > 0 ? KVO_ERR_TIMEOUT : KVO_ERR_NO_EVENT;
        core_->changed.wait_until(lock, deadline);
    }
}

} // namespace vreader::pcsc
