#include "model/clock.h"

#include <chrono>
#include <thread>

namespace vreader {

void Clock::SetHooks(NowFn now, SleepFn sleep, void *context)
{
    now_ = now;
    sleep_ = sleep;
    context_ = context;
}

int64_t Clock::NowMs() const
{
    if (now_)
        return now_(context_);
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Clock::SleepMs(int32_t ms) const
{
    if (ms <= 0)
        return;
    if (sleep_)
        sleep_(context_, ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace vreader
