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
    // The oldest event, or with completionsOnly the oldest completion
    // (notifications stay queued); null when there is none.
    const DeviceEvent *Peek(bool completionsOnly) const;
    // Removes the event Peek returned.
    void Remove(const DeviceEvent *event);

private:
    std::deque<DeviceEvent> events_;
};

} // namespace vreader
