#pragma once
// Component 14, the contactless card unit, present on readers that have
// one. It watches for a card held to it and reports each one as a
// notification of its own (the card's items, see contactlesscard.h).
// Function 129 takes a five-byte command, 3E, then the item DF 7E of length
// 01: value 01 has the unit watch for cards (as it does from power-up), 03
// has it stop watching.

#include "config/configuration.h"
#include "model/component.h"
#include "model/notificationqueue.h"

#include <functional>

namespace vreader {

class ContactlessUnit final : public Component {
public:
    explicit ContactlessUnit(NotificationQueue &events);
    const Bytes &LastCommand() const { return lastCommand_; }
    bool Watching() const { return watching_; }

    // The hand held a card to the unit; true when the unit noticed it and
    // reported it.
    bool Tapped(const Card &card);
    // Called at each command the unit takes (it beeps).
    void OnCommand(std::function<void()> hook) { command_ = std::move(hook); }

private:
    NotificationQueue &events_;
    std::function<void()> command_;
    Bytes lastCommand_;
    bool watching_ = true;
};

} // namespace vreader
