#pragma once
// The time source the reader runs on. The host hands in its own clock
// (KvoSetClock) so that the reader's timing and the host's time-outs follow
// one clock; without one, the library uses the steady clock.

#include <cstdint>

namespace vreader {

class Clock {
public:
    // The host's hooks, as KvoSetClock takes them.
    using NowFn = int64_t (*)(void *context);
    using SleepFn = void (*)(void *context, int32_t ms);

    // Null hooks restore the steady clock (each hook on its own).
    void SetHooks(NowFn now, SleepFn sleep, void *context);
    int64_t NowMs() const;
    void SleepMs(int32_t ms) const;

private:
    NowFn now_ = nullptr;
    SleepFn sleep_ = nullptr;
    void *context_ = nullptr;
};

} // namespace vreader
