#pragma once
// The time source the reader runs on. The host hands in its own clock
// (KvoSetClock) so that the reader's timing and the host's time-outs follow
// one clock; without one, the library uses the steady clock.

#include "kvo/kvoapi.h"

#include <cstdint>

namespace vreader {

class Clock {
public:
    // Null hooks restore the steady clock (each hook on its own).
    void SetHooks(KvoNowFn now, KvoSleepFn sleep, void *context);
    int64_t NowMs() const;
    void SleepMs(int32_t ms) const;

private:
    KvoNowFn now_ = nullptr;
    KvoSleepFn sleep_ = nullptr;
    void *context_ = nullptr;
};

} // namespace vreader
