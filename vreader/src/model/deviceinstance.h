#pragma once
// A device instance as an open handle reaches it: a configured virtual
// reader or a PC/SC reader. The library passes each request and wait of a
// handle to its instance and knows nothing more of what is behind it.

#include "model/notificationqueue.h"
#include "request.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vreader {

class DeviceInstance {
public:
    enum class Operation { Get, Set, Call };

    // What the library lends an instance while it serves one handle: its
    // time, and letting go of the library while the instance waits, so that
    // other handles go on meanwhile.
    class Host {
    public:
        // The library's time in ms, every virtual reader brought up to it.
        virtual int64_t Now() = 0;
        // Sleeps on the host's clock with the library let go.
        virtual void Sleep(int32_t ms) = 0;
        // Runs `wait` with the library let go.
        virtual void Release(const std::function<void()> &wait) = 0;
        // False once the handle is forgotten: closed, or dropped by a reload
        // while the library was let go.
        virtual bool HandleOpen() = 0;

    protected:
        ~Host() = default;
    };

    virtual ~DeviceInstance() = default;

    // The name KvoEnum lists and the trace shows.
    virtual std::string Name() const = 0;
    // How many operations each handle has answered before the instance stops
    // answering on it; 0: no limit.
    virtual int64_t AnswersPerHandle() const { return 0; }

    virtual Reply Request(Host &host, Operation operation, const Command &command) = 0;
    // The oldest event, waiting up to timeoutMs for one; with
    // completionsOnly, notifications are left queued. An event whose data do
    // not fit `capacity` bytes: KVO_ERR_BUFFER_TOO_SMALL, with a copy of it
    // in `event`; it stays queued for one more wait (NotificationQueue::Take).
    virtual int32_t Wait(Host &host, bool completionsOnly, int32_t timeoutMs, size_t capacity,
                         DeviceEvent &event) = 0;
};

// One operation on anything that answers Get, Set and Call.
template <typename Target>
Reply Perform(Target &target, DeviceInstance::Operation operation, const Command &command)
{
    switch (operation) {
    case DeviceInstance::Operation::Get: return target.Get(command);
    case DeviceInstance::Operation::Set: return target.Set(command);
    case DeviceInstance::Operation::Call: return target.Call(command);
    }
    return {};
}

} // namespace vreader
