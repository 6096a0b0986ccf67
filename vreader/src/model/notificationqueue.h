#pragma once
// What the reader has to report to KvoWait, oldest first: completions of
// calls that finished later than they were made, and unsolicited
// notifications (magnetic track text, contactless card data).

#include "bytes.h"

#include <deque>

namespace vreader {

struct DeviceEvent {
    bool completion = false; // else a notification
    int32_t component = 0;
    int32_t function = 0;
    int32_t status = 0;
    Bytes data;
};

class NotificationQueue {
public:
    // Notifications nobody collects are not kept for ever: beyond
    // kMaxNotifications the oldest notification is dropped. Completions
    // are always kept.
    static constexpr size_t kMaxNotifications = 32;
    void Push(DeviceEvent event);

    enum class Taken {
        Event,    // the event, now out of the queue
        TooLarge, // its data do not fit: a copy, the event stays queued
        None,     // nothing queued
    };
    // The oldest event, or with completionsOnly the oldest completion
    // (notifications stay queued), into `event`. An event whose data do
    // not fit `capacity` bytes stays queued once, so that the caller, told
    // its size, can wait again with room; a later wait that still has no
    // room drops it and goes on to the next event, so that one event nobody
    // can take does not block all the others.
    Taken Take(bool completionsOnly, size_t capacity, DeviceEvent &event);

private:
    struct Queued {
        DeviceEvent event;
        bool toldTooLarge = false; // a caller has learnt that it does not fit
    };
    std::deque<Queued> events_;
};

} // namespace vreader
