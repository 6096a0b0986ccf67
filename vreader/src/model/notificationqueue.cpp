#include "model/notificationqueue.h"

#include <algorithm>

namespace vreader {

void NotificationQueue::Push(DeviceEvent event)
{
    const auto isNotification = [](const DeviceEvent &e) { return !e.completion; };
    if (!event.completion && std::count_if(events_.begin(), events_.end(), isNotification) >=
                                 static_cast<std::ptrdiff_t>(kMaxNotifications))
        events_.erase(std::find_if(events_.begin(), events_.end(), isNotification));
    events_.push_back(std::move(event));
}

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
