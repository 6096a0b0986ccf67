#pragma once
// A clock for the library that only moves when the test moves it; a sleep
// through the library's hook moves it on by the time slept.

#include "kvo/kvoapi.h"

#include <cstdint>

class TestClock {
public:
    TestClock() { KvoSetClock(&Now, &Sleep, this); }
    ~TestClock() { KvoSetClock(nullptr, nullptr, nullptr); }
    TestClock(const TestClock &) = delete;
    TestClock &operator=(const TestClock &) = delete;

    int64_t NowMs() const { return nowMs_; }
    void Advance(int64_t ms) { nowMs_ += ms; }

private:
    static int64_t Now(void *self) { return static_cast<TestClock *>(self)->nowMs_; }
    static void Sleep(void *self, int32_t ms) { static_cast<TestClock *>(self)->nowMs_ += ms; }

    int64_t nowMs_ = 5'000'000;
};
