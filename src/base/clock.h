#pragma once
// The program's time source. Everything timed (status blink, read
// time-outs, the notification pause, the virtual reader) reads this clock,
// so tests can step time instead of waiting for it.

#include <cstdint>

namespace pelmora {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic scale that reads as milliseconds since
    // midnight while the day the program started lasts.
    virtual int64_t NowMs() = 0;
    // Blocks for `ms` milliseconds (a test clock just moves on).
    virtual void SleepMs(int32_t ms) = 0;

    // Seconds of the day, fractional. Past midnight it keeps counting up
    // (86400, 86401, ...) so that the blink and the read time-outs never
    // see time run backwards.
    double SecondsOfDay() { return static_cast<double>(NowMs()) / 1000.0; }
};

class SystemClock final : public Clock {
public:
    SystemClock();
    int64_t NowMs() override;
    void SleepMs(int32_t ms) override;

private:
    int64_t startOfDayMs_;
    int64_t startSteadyMs_;
};

// The clock in use.
Clock &AppClock();
// Installs another clock (nullptr: the system clock). The caller keeps it
// alive until it is replaced.
void SetAppClock(Clock *clock);

} // namespace pelmora
