#include "model/contactlessunit.h"

#include "card/contactlesscard.h"
#include "kvo/contract.h"

#include <algorithm>

namespace vreader {

namespace {
constexpr size_t kCommandLength = 5;
// 3E, then tag DF 7E with length 01; the value byte follows.
const Bytes kCommandHead = {0x3E, 0xDF, 0x7E, 0x01};
constexpr uint8_t kWatch = 0x01;
constexpr uint8_t kStopWatching = 0x03;
} // namespace

ContactlessUnit::ContactlessUnit(NotificationQueue &events) : Component(KVO_COMP_CONTACTLESS), events_(events)
{
    AddFunction(KVO_CL_COMMAND, [this](const Bytes &input) {
        if (input.size() != kCommandLength ||
            !std::equal(kCommandHead.begin(), kCommandHead.end(), input.begin()) ||
            (input[4] != kWatch && input[4] != kStopWatching))
            return Failed(KVO_ERR_BAD_ARGUMENT);
        lastCommand_ = input;
        watching_ = input[4] == kWatch;
        if (command_)
            command_();
        return Done();
    });
}

bool ContactlessUnit::Tapped(const Card &card)
{
    // A card without a contactless chip, or held to a unit that is not
    // watching, goes unnoticed.
    if (!watching_ || !card.contactless)
        return false;
    events_.Push(
        DeviceEvent{false, KVO_COMP_CONTACTLESS, 0, KVO_STATUS_DONE, ContactlessItems(*card.contactless)});
    return true;
}

} // namespace vreader
