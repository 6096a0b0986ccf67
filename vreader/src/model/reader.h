#pragma once
// One device instance: a model of a reader with its components, its card
// transport, the hand that feeds it cards, and its queue of events. It runs
// on the library's time: AdvanceTo plays everything that happens up to a
// moment (transport motions, the hand's moves) in order, so the reader
// always answers as of "now" without threads of its own. Every handle open
// on the instance shares the one reader.

#include "config/configuration.h"
#include "model/component.h"
#include "model/deviceinstance.h"
#include "model/hand.h"
#include "model/notificationqueue.h"
#include "model/transport.h"

#include <map>
#include <memory>
#include <optional>

namespace vreader {

class ContactlessUnit;
class MagneticReader;
class SmartCardInterface;

class Reader final : public DeviceInstance {
public:
    Reader(const InstanceConfig &config, int64_t now);

    const InstanceConfig &Config() const { return config_; }

    std::string Name() const override { return config_.name; }
    // A configured fault: the handle stops answering after so many.
    int64_t AnswersPerHandle() const override { return config_.faults.hangAfterRequests; }
    // The reader is first brought up to the library's time.
    Reply Request(Host &host, Operation operation, const Command &command) override;
    // Waits on the library's clock, sleeping until the reader next changes
    // by itself or the time is up.
    int32_t Wait(Host &host, bool completionsOnly, int32_t timeoutMs, size_t capacity,
                 DeviceEvent &event) override;

    // A host opened the device; the first open starts the hand.
    void Opened();
    void AdvanceTo(int64_t now);
    // When something next happens by itself (a motion, a move of the hand).
    std::optional<int64_t> NextEventAt() const;

    Reply Get(const Command &command) const;
    Reply Set(const Command &command);
    Reply Call(const Command &command);

private:
    Component *Find(int32_t id) const;
    // Lets the hand see what a request changed.
    void Settle();

    // A deck card the hand swiped or tapped; true when the hand is to wait
    // for the contactless unit's beep.
    bool Presented(const Card &card);

    InstanceConfig config_;
    std::map<int32_t, std::unique_ptr<Component>> components_;
    Transport *transport_ = nullptr;
    MagneticReader *magnetic_ = nullptr;
    SmartCardInterface *contact_ = nullptr;
    ContactlessUnit *contactless_ = nullptr; // none on models without the unit
    Hand hand_;
    NotificationQueue events_;
    int64_t now_;
};

} // namespace vreader
