#pragma once
// A device instance on a real swipe reader (a keyboard-wedge reader, an
// MSR605-family reader/writer): a magnetic head, an encoder where the
// device has one, and no transport, chip or contactless unit of its own.
//
// A swipe is what the virtual reader's swipe is, a notification of
// component 13; it is also the read result of function 129. So that a
// host that waits for cards in a transport reads it as well, the swiped
// card counts as taken in and seated (transport status 07) until the host
// fetches the read result, lets the card go (property 3 written with 1,
// function 129) or the next swipe comes; the host's re-read (function 128
// with read mode 2) gets the same pass again, and function 128 keeps the
// read of a card the host has not let go of.
//
// Components: 0 the device (its model and software), 1 the magnetic head,
// 129 the indicator, 130 the transport (settings stored, functions done);
// every request to another component is refused with
// KVO_ERR_NOT_SUPPORTED, as are the encoder's where there is none.
//
// Encoding, where the device can: magnetic property 2 (coercivity) stored
// and read back, function 132 the tracks' texts as on the virtual reader,
// transport function 131 hands them to the device, which records them on
// the next swipe; its completion (component 130, function 131) says how it
// went, as on the virtual reader, with fault 5 when the device reported a
// failed write and 6 when it did not answer.
//
// The device runs on its own thread and in real time: it hands its swipes
// and write outcomes to the instance through a SwipeInbox.

#include "model/component.h"
#include "model/deviceinstance.h"
#include "model/notificationqueue.h"
#include "model/stripe.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vreader {

// How a write on the device ended.
struct WriteOutcome {
    enum Fault : uint8_t { kOk = 0, kRefused = 5, kNoAnswer = 6 };
    Fault fault = kOk;
    std::string why; // in words, when it failed
};

// What the device's thread hands the instance.
struct SwipeInbox {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<StripeRead> swipes;
    std::optional<WriteOutcome> written;
    std::string lost; // why the device is gone; empty while it is there

    void Swiped(StripeRead read);
    void Written(WriteOutcome outcome);
    void Lost(std::string why);
};

// The hardware side, which owns the device and its thread.
class SwipeDevice {
public:
    virtual ~SwipeDevice() = default;
    virtual std::string Model() const = 0;
    virtual std::string Software() const = 0;
    virtual bool Encoder() const { return false; }
    // Records the texts (without sentinels) on the next card swiped; the
    // outcome comes to the inbox. Called with the inbox's mutex held.
    virtual void Write(const std::array<std::string, 3> &) {}
};

class SwipeReader final : public DeviceInstance {
public:
    SwipeReader(std::string name, std::shared_ptr<SwipeInbox> inbox, std::unique_ptr<SwipeDevice> device);
    ~SwipeReader() override;

    std::string Name() const override { return name_; }
    Reply Request(Host &host, Operation operation, const Command &command) override;
    int32_t Wait(Host &host, bool completionsOnly, int32_t timeoutMs, size_t capacity,
                 DeviceEvent &event) override;

    Reply Get(const Command &command);
    Reply Set(const Command &command);
    Reply Call(const Command &command);
    // Real time, on the steady clock.
    int32_t Wait(bool completionsOnly, int32_t timeoutMs, size_t capacity, DeviceEvent &event);

    // What the components share: the card of the last swipe and the
    // encoder's work.
    struct Head {
        bool held = false; // the swiped card counts as in the reader
        std::optional<StripeRead> lastRead;
        std::optional<StripeRead> lastSwipe;
        int32_t readMode = 0;
        std::array<std::optional<std::string>, 3> trackData;
        bool writing = false;
        uint8_t writingTracks = 0;
    };

private:
    // Takes what the device's thread has handed in; the inbox's mutex held.
    void Collect();
    Component *Find(int32_t id) const;

    std::string name_;
    std::shared_ptr<SwipeInbox> inbox_;
    std::unique_ptr<SwipeDevice> device_;
    Head head_;
    NotificationQueue events_;
    std::map<int32_t, std::unique_ptr<Component>> components_;
};

} // namespace vreader
