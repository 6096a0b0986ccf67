#pragma once
// The session's state as the number the tests compare it with (1..7).

#include "session/cardsession.h"

#include <cstdint>

inline int16_t StateOf(const pelmora::CardSession &session)
{
    return static_cast<int16_t>(session.State());
}
