#include "simulator.h"

#include "msr/protocol.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace vreader::msrsim {

namespace {

using Clock = std::chrono::steady_clock;
using namespace vreader::msr;

std::array<std::string, 3> SplitTracks(std::string_view text)
{
    std::array<std::string, 3> tracks;
    size_t track = 0;
    for (char c : text) {
        if (c == '|') {
            if (++track > 2)
                break;
            continue;
        }
        tracks[track].push_back(c);
    }
    return tracks;
}

} // namespace

std::optional<Step> ParseStep(std::string_view text, std::string &why)
{
    Step step;
    const size_t equals = text.find('=');
    const std::string_view kind = text.substr(0, equals);
    const std::string_view value = equals == std::string_view::npos ? "" : text.substr(equals + 1);
    if (kind == "silence") {
        step.kind = Step::Kind::Silence;
    } else if (kind == "swipe" || kind == "swipe-error") {
        step.kind = Step::Kind::Swipe;
        step.tracks = SplitTracks(value);
        step.status = kind == "swipe" ? kStatusOk : kStatusReadWriteError;
    } else if (kind == "write" && (value == "ok" || value.size() == 1)) {
        step.kind = Step::Kind::Write;
        step.status = value == "ok" ? uint8_t{kStatusOk} : static_cast<uint8_t>(value[0]);
    } else {
        why = "not a step: \"" + std::string(text) +
              "\" (swipe=T1|T2|T3, swipe-error=T1|T2|T3, write=ok, write=<status>, silence)";
        return std::nullopt;
    }
    return step;
}

Simulator::Simulator(std::vector<Step> script, Options options)
    : script_(std::move(script)), options_(std::move(options))
{
}

Simulator::~Simulator()
{
    stop_ = true;
    if (wakeWrite_ >= 0) {
        const uint8_t byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &byte, 1);
    }
    if (thread_.joinable())
        thread_.join();
    for (int fd : {master_, slave_, wakeRead_, wakeWrite_})
        if (fd >= 0)
            ::close(fd);
}

bool Simulator::Start(std::string &why)
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        why = std::string("no pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    const char *name = ::ptsname(master_);
    if (!name) {
        why = std::string("no pseudo-terminal name: ") + std::strerror(errno);
        return false;
    }
    port_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        why = "cannot open " + port_ + ": " + std::strerror(errno);
        return false;
    }
    // Raw from the start: a terminal's echo would answer the program with
    // its own commands.
    termios tio{};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave_, TCSANOW, &tio);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        why = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
    thread_ = std::thread([this] { Run(); });
    return true;
}

std::vector<std::array<std::string, 3>> Simulator::Written() const
{
    std::lock_guard lock(mutex_);
    return written_;
}

std::string Simulator::Commands() const
{
    std::lock_guard lock(mutex_);
    return commands_;
}

void Simulator::Run()
{
    Bytes received;
    // The reply the reader owes, once a card is swiped: due at `due`.
    std::optional<Bytes> owed;
    Clock::time_point due;
    const auto send = [this](const Bytes &bytes) {
        [[maybe_unused]] const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    };
    const auto answerLater = [&](Bytes reply) {
        owed = std::move(reply);
        due = Clock::now() + std::chrono::milliseconds(options_.delayMs);
    };
    // The script's next step when it is of `kind`: a silence is used up by
    // whatever command meets it.
    const auto next = [this](Step::Kind kind) -> std::optional<Step> {
        if (script_.empty())
            return std::nullopt;
        const Step step = script_.front();
        if (step.kind != kind && step.kind != Step::Kind::Silence)
            return std::nullopt;
        script_.erase(script_.begin());
        if (step.kind == Step::Kind::Silence)
            return std::nullopt;
        return step;
    };
    while (!stop_) {
        int waitMs = 200;
        if (owed)
            waitMs = static_cast<int>(std::max<int64_t>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count()));
        pollfd p[2] = {{master_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        ::poll(p, 2, waitMs);
        if (owed && Clock::now() >= due) {
            send(*owed);
            owed.reset();
        }
        if (!(p[0].revents & POLLIN))
            continue;
        uint8_t buffer[512];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        received.insert(received.end(), buffer, buffer + n);
        while (!received.empty()) {
            if (received[0] != kEsc) {
                received.erase(received.begin());
                continue;
            }
            if (received.size() < 2)
                break;
            const uint8_t letter = received[1];
            size_t used = 2;
            std::array<std::string, 3> texts;
            if (letter == 'z') {
                if (received.size() < 4)
                    break;
                used = 4;
            } else if (letter == 'w') {
                const Bytes block(received.begin() + 2, received.end());
                size_t blockUsed = 0;
                const Parsed parsed = ParseDataBlock(block, texts, blockUsed);
                if (parsed == Parsed::Incomplete)
                    break;
                used = 2 + blockUsed;
                if (parsed == Parsed::Malformed) {
                    if (!options_.mute)
                        send(Bytes{kEsc, kStatusFormatError});
                    received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(used));
                    continue;
                }
            }
            received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(used));
            {
                std::lock_guard lock(mutex_);
                commands_.push_back(static_cast<char>(letter));
            }
            if (options_.mute)
                continue;
            switch (letter) {
            case 'a': owed.reset(); break; // reset: whatever was owed is dropped
            case 'e': send(Bytes{kEsc, 'y'}); break;
            case 't': send(Bytes{kEsc, static_cast<uint8_t>(options_.model), 'S'}); break;
            case 'v': {
                Bytes reply{kEsc};
                reply.insert(reply.end(), options_.firmware.begin(), options_.firmware.end());
                send(reply);
                break;
            }
            case 'x':
            case 'y':
            case 'z': send(Bytes{kEsc, kStatusOk}); break;
            case 'r':
                if (const std::optional<Step> swipe = next(Step::Kind::Swipe)) {
                    Bytes reply = DataBlock(swipe->tracks);
                    reply.push_back(kEsc);
                    reply.push_back(swipe->status);
                    answerLater(std::move(reply));
                }
                break;
            case 'w':
                if (const std::optional<Step> write = next(Step::Kind::Write)) {
                    if (write->status == kStatusOk) {
                        std::lock_guard lock(mutex_);
                        written_.push_back(texts);
                    }
                    answerLater(Bytes{kEsc, write->status});
                }
                break;
            default: send(Bytes{kEsc, kStatusInvalidCommand}); break;
            }
        }
    }
}

} // namespace vreader::msrsim
