#pragma once
// The steps of the card session, by the value its state holds.

#include <cstdint>

namespace pelmora {

enum class SessionStep : int16_t {
    None = 0, // before start-up
    ConnectState = 1,
    OpenDeviceState = 2,
    WaitCardInsertedState = 3,
    ReadCardState = 4,
    ProcessCardState = 5,
    WaitCardRemovedState = 6,
    WaitCardUnseatedState = 7,
};

} // namespace pelmora
