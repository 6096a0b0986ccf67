#include "base/clock.h"

#include <QTime>
#include <chrono>
#include <thread>

namespace pelmora {

namespace {

int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Clock *g_clock = nullptr;

} // namespace

SystemClock::SystemClock()
    : startOfDayMs_(QTime::currentTime().msecsSinceStartOfDay()), startSteadyMs_(SteadyMs())
{
}

int64_t SystemClock::NowMs()
{
    return startOfDayMs_ + (SteadyMs() - startSteadyMs_);
}

void SystemClock::SleepMs(int32_t ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Clock &AppClock()
{
    static SystemClock system;
    return g_clock ? *g_clock : system;
}

void SetAppClock(Clock *clock)
{
    g_clock = clock;
}

} // namespace pelmora
