#pragma once
// An MSR605-family reader/writer on a pseudo-terminal, as its programmer's
// manual describes it, for the tests and for trying the program without
// one: it answers the communication test, reset, model, firmware,
// coercivity and leading zeros at once, and each ISO read and write with
// the next step of its script: a swipe (tracks and status), a write's
// status, or silence (that command is never answered).

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vreader::msrsim {

struct Step {
    enum class Kind { Swipe, Write, Silence };
    Kind kind = Kind::Silence;
    std::array<std::string, 3> tracks; // a swipe's, as the reader sends them
    uint8_t status = '0';
};

// One step as the command line gives it: "swipe=T1|T2|T3" (status 0),
// "swipe-error=T1|T2|T3" (status 1), "write=ok", "write=1" (or another
// status character), "silence". None, with why, for anything else.
std::optional<Step> ParseStep(std::string_view text, std::string &why);

struct Options {
    char model = '3';
    std::string firmware = "REV?2.10";
    int32_t delayMs = 200; // from a read or write to the swipe that answers it
    bool mute = false;     // answers nothing at all, as a reader that is off
};

class Simulator {
public:
    Simulator(std::vector<Step> script, Options options);
    ~Simulator();
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;

    // Opens the pseudo-terminal and starts answering; false, with why, when
    // there is none to be had.
    bool Start(std::string &why);
    // The terminal's device node, which the reader's configuration names.
    const std::string &Port() const { return port_; }
    // The tracks of each write answered with status 0, in order.
    std::vector<std::array<std::string, 3>> Written() const;
    // The commands (their letters) received so far.
    std::string Commands() const;

private:
    void Run();

    std::vector<Step> script_;
    Options options_;
    std::string port_;
    int master_ = -1;
    int slave_ = -1; // held, so that the line stays up between the program's opens
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::array<std::string, 3>> written_;
    std::string commands_;
    std::thread thread_;
};

} // namespace vreader::msrsim
