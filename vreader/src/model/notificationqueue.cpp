#include "model/notificationqueue.h"

#include <algorithm>

namespace vreader {

void NotificationQueue::Push(DeviceEvent event)
{
    const auto isNotification = [](const Queued &q) { return !q.event.completion; };
    if (!event.completion && std::count_if(events_.begin(), events_.end(), isNotification) >=
                                 static_cast<std::ptrdiff_t>(kMaxNotifications))
        events_.erase(std::find_if(events_.begin(), events_.end(), isNotification));
    events_.push_back(Queued{std::move(event)});
}

NotificationQueue::Taken NotificationQueue::Take(bool completionsOnly, size_t capacity, DeviceEvent &event)
{
    for (auto it = events_.begin(); it != events_.end();) {
        if (completionsOnly && !it->event.completion) {
            ++it;
            continue;
        }
        if (it->event.data.size() <= capacity) {
            event = std::move(it->event);
            events_.erase(it);
            return Taken::Event;
        }
        if (!it->toldTooLarge) {
            it->toldTooLarge = true;
            event = it->event;
            return Taken::TooLarge;
        }
        it = events_.erase(it);
    }
    return Taken::None;
}

} // namespace vreader
