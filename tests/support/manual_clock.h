#pragma once
// A clock the test steps by hand.

#include "base/clock.h"

class ManualClock final : public pelmora::Clock {
public:
    explicit ManualClock(int64_t startMs = 0) : nowMs_(startMs) {}
    int64_t NowMs() override { return nowMs_; }
    void SleepMs(int32_t ms) override { nowMs_ += ms > 0 ? ms : 0; }
    void SetMs(int64_t ms) { nowMs_ = ms; }
    void AdvanceMs(int64_t ms) { nowMs_ += ms; }

private:
    int64_t nowMs_;
};
