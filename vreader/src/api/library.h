#pragma once
// The library's state behind the C interface: the configuration in force,
// one Reader per configured device instance, the open handles, the clock
// and the trace. Every entry point takes the one lock, so the interface may
// be called from any thread; a wait lets go of it while it sleeps.
//
// After the configured instances, KvoEnum lists the stripe readers
// (api/stripeinstances.h), then the PC/SC readers pcscd reports
// (pcsc/pcscinstances.h). Each open handle is a session on a
// DeviceInstance (model/deviceinstance.h), a Reader or a pcsc::Device,
// which serves its requests and waits.
//
// Time: the readers run on the library's own monotonic milliseconds, which
// advance by however far the host's clock has moved since the last call.
// Swapping the clock (KvoSetClock) therefore never makes the readers jump.

#include "api/stripeinstances.h"
#include "api/trace.h"
#include "config/configuration.h"
#include "kvo/kvoapi.h"
#include "model/clock.h"
#include "model/deviceinstance.h"
#include "model/notificationqueue.h"
#include "model/reader.h"
#include "pcsc/pcscinstances.h"
#include "request.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vreader {

class Library {
public:
    static Library &Instance();

    // Both load the built-in configuration when the one given is unusable,
    // and then return KVO_ERR_BAD_ARGUMENT. Open handles are forgotten.
    int32_t ReloadConfig(const char *path);
    int32_t LoadConfigText(const char *text);

    void SetClock(KvoNowFn now, KvoSleepFn sleep, void *context);
    // Where the configuration in force came from, in words.
    std::string ConfigOrigin();
    // A trace file that overrides the configuration's (empty: none does).
    void SetTrace(const std::string &path);
    // Who is told when the trace cannot be written.
    void OnTraceFailure(TraceFailureHandler handler);

    // The PC/SC instances pcscd's readers make now (KvoPcscReaders): KVO_OK,
    // KVO_ERR_NO_SERVICE without pcscd, KVO_ERR_NOT_SUPPORTED without PC/SC.
    int32_t PcscReaders(std::vector<std::string> &names);
    // The name of instance `position` (0 first); KVO_END_OF_LIST past the end.
    int32_t Enumerate(int32_t position, std::string &name);
    int32_t Open(const char *name, int32_t &handle);
    int32_t Close(int32_t handle);

    using Operation = DeviceInstance::Operation;
    Reply Request(int32_t handle, Operation operation, const Command &command);

    // Waits up to timeoutMs for an event; with completionsOnly,
    // notifications are left queued. An event whose data do not fit
    // `capacity` bytes: KVO_ERR_BUFFER_TOO_SMALL, with a copy of it in
    // `event`; it stays queued for one more wait (NotificationQueue::Take).
    int32_t Wait(int32_t handle, bool completionsOnly, int32_t timeoutMs, size_t capacity,
                 DeviceEvent &event);

private:
    struct Session {
        std::shared_ptr<DeviceInstance> instance;
        int64_t requests = 0;
    };
    class Lent;

    Library();
    // Installs a parsed configuration, or the built-in one when `text`
    // cannot be used (saying why on stderr); returns whether `text` was used.
    bool Install(std::string_view text, const std::string &source);
    int32_t LoadFile(const std::string &path);
    int32_t LoadFromUsualPlaces();
    int64_t Advance();
    // The instance of that name, opened: a configured one, else a PC/SC
    // reader. Null, with the reason in `code`, when it cannot be opened.
    std::shared_ptr<DeviceInstance> OpenInstance(const std::string &name, int32_t &code);
    Session *Find(int32_t handle);
    // Counts a request on the session; false once the device has stopped
    // answering on it.
    static bool Answering(Session &session);
    void TraceLine(const Session &session, int32_t handle, const std::string &text) const;

    std::mutex mutex_;
    Clock clock_;
    int64_t lastClockMs_ = 0;
    int64_t timeMs_ = 0;
    Configuration config_;
    std::vector<std::shared_ptr<Reader>> readers_;
    StripeInstances stripe_;
    pcsc::Instances pcsc_;
    Trace trace_;
    TraceFailureHandler traceFailure_;
    std::string traceOverride_;
    std::string origin_;
    std::map<int32_t, Session> sessions_;
    int32_t lastHandle_ = 0;
};

} // namespace vreader
