#include "notificationqueue.h"

namespace vreader {

const DeviceEvent *NotificationQueue::Peek(bool completionsOnly) const
{
    for (const DeviceEvent &event : events_)
        if (!completionsOnly || event.completion)
            return &event;
    return nullptr;
}

void NotificationQueue::Remove(const DeviceEvent *event)
{
    for (auto it = events_.begin(); it != events_.end(); ++it) {
        if (&*it == event) {
            events_.erase(it);
            return;
        }
    }
}

} // namespace vreader
