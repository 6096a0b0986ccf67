#include "app/clock.h"

#include "kvo/kvoapi.h"

#include <QTime>
#include <chrono>
#include <thread>

namespace {

int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Clock *g_clock = nullptr;

int64_t LibraryNow(void *) { return AppClock().NowMs(); }
void LibrarySleep(void *, int32_t ms) { AppClock().SleepMs(ms); }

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
    // The library reads the clock as soon as it is handed over, so the flag
    // is set first.
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        KvoSetClock(&LibraryNow, &LibrarySleep, nullptr);
    }
    return g_clock ? *g_clock : system;
}

void SetAppClock(Clock *clock)
{
    AppClock();
    g_clock = clock;
}
