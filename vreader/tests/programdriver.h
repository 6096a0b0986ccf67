#pragma once
// The program's side of the card cycle, as a test drives the library: one
// request record reused for every call (as the program does), and a state
// machine that issues the program's requests in the program's order, one
// step per 200 ms tick.

#include "kvo/kvoapi.h"
#include "testclock.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class DeviceClient {
public:
    DeviceClient();

    int32_t Open(const std::string &name);
    int32_t Close();
    int32_t Get(int32_t component, int32_t property, int32_t form);
    int32_t Set(int32_t component, int32_t property, int32_t form, std::vector<uint8_t> bytes);
    int32_t Call(int32_t component, int32_t function, std::vector<uint8_t> bytes = {});
    // Transport status byte, or -1 when the read fails.
    int TransportStatus();
    // The program's poll: collects the notifications waiting and returns
    // their components; a contactless card's identifier is answered with
    // the unit's command, as the program does once its box is closed.
    std::vector<int32_t> Poll();
    // What the program does once it has seen the reader empty: transport
    // property 3 on, which readies a manual reader for the next card and
    // turns a motorised one's intake on. False when the reader is not empty.
    bool AskForNextCard(bool manual);

    // The reply as text (OutLength counts the terminating zero).
    std::string Text() const;

    int32_t handle = 0;
    KvoRequest record{};

private:
    std::array<uint8_t, 4096> out_{};
    std::vector<uint8_t> in_;
};

// What happened while the driver ran.
struct CycleLog {
    std::vector<int> trail; // transport status values read, repeats dropped
    int processed = 0;      // cards that reached processing
    int timeouts = 0;       // cards given up on for not being taken in or seated
    int earlyPulls = 0;     // manual: cards pulled out before being seated
    int cycles = 0;         // cards gone again and the reader waiting for the next
    int reconnects = 0;     // failed status reads that led to a re-open
    int refused = 0;        // configuration and card-cycle requests refused
};

class ProgramDriver {
public:
    ProgramDriver(TestClock &clock, std::string name, bool latchEnable = true);
    ~ProgramDriver();

    // Opens, identifies and configures the reader as the program does;
    // returns the open's result.
    int32_t Connect();
    // Runs ticks until `cycles` cards have come and gone, or `maxTicks` ran.
    void RunCycles(int cycles, int maxTicks = 2000);
    void Tick();

    const CycleLog &Log() const { return log_; }
    DeviceClient &Device() { return device_; }

private:
    enum class State { Connect = 1, WaitInserted = 3, ReadCard, Process, WaitRemoved, WaitUnseated };

    int ReadStatus();
    bool Present(int status) const;
    void AcceptCard();
    void RemoveCard();
    void Command(int32_t result);

    TestClock &clock_;
    std::string name_;
    bool latchEnable_;
    DeviceClient device_;
    State state_ = State::Connect;
    bool manual_ = false;
    int modelIndex_ = 0;
    int64_t readStartMs_ = 0;
    bool cardSeen_ = false;
    CycleLog log_;
};
