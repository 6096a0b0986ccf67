#include "msr/msrreader.h"

#include "msr/protocol.h"
#include "msr/serialline.h"

#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace vreader::msr {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Sends `command` and collects the reply until `complete` says it is
// whole; false when it did not come within `ms`.
template <typename Complete>
bool Exchange(SerialLine &line, const Bytes &command, int32_t ms, Bytes &reply, Complete complete)
{
    reply.clear();
    if (!line.Send(command))
        return false;
    const auto deadline = Clock::now() + milliseconds(ms);
    while (!complete(reply))
        if (line.Receive(reply, deadline) != SerialLine::Got::Bytes)
            return false;
    return true;
}

bool Starts(const Bytes &reply, size_t length)
{
    return reply.size() >= length && reply[0] == kEsc;
}

// ESC and one byte: a status, or the communication test's "y".
bool StatusReply(const Bytes &reply, uint8_t expected)
{
    return Starts(reply, 2) && reply[1] == expected;
}

class Reader final : public SwipeDevice {
public:
    Reader(SerialLine line, const Settings &settings, std::shared_ptr<SwipeInbox> inbox, std::string model,
           std::string software)
        : line_(std::move(line)), settings_(settings), inbox_(std::move(inbox)), model_(std::move(model)),
          software_(std::move(software))
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            wakeRead_ = fds[0];
            wakeWrite_ = fds[1];
        }
        thread_ = std::thread([this] { Run(); });
    }

    ~Reader() override
    {
        stop_ = true;
        Wake();
        thread_.join();
        // The standing read is cancelled, so the reader is idle for the
        // next program.
        line_.Send(Command('a'));
        ::close(wakeRead_);
        ::close(wakeWrite_);
    }

    std::string Model() const override { return model_; }
    std::string Software() const override { return software_; }
    bool Encoder() const override { return true; }

    void Write(const std::array<std::string, 3> &texts) override
    {
        {
            std::lock_guard lock(mutex_);
            write_ = texts;
        }
        Wake();
    }

private:
    void Wake()
    {
        const uint8_t byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &byte, 1);
    }

    void Drain()
    {
        uint8_t buffer[64];
        while (::read(wakeRead_, buffer, sizeof buffer) > 0) {}
    }

    std::optional<std::array<std::string, 3>> TakeWrite()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(write_, std::nullopt);
    }

    void Gone(const std::string &why, bool writing)
    {
        if (writing)
            inbox_->Written(WriteOutcome{WriteOutcome::kNoAnswer, why});
        inbox_->Lost(why);
    }

    void Run()
    {
        Bytes received;
        bool readStanding = false;
        while (!stop_) {
            if (const auto texts = TakeWrite()) {
                RunWrite(*texts);
                readStanding = false;
                received.clear();
                continue;
            }
            if (!readStanding) {
                received.clear();
                if (!line_.Send(Command('r'))) {
                    Gone("the reader on " + settings_.port + " has gone", false);
                    return;
                }
                readStanding = true;
            }
            const SerialLine::Got got = line_.Receive(received, Clock::now() + milliseconds(1000), wakeRead_);
            Drain();
            if (got == SerialLine::Got::Gone) {
                Gone("the reader on " + settings_.port + " has gone", false);
                return;
            }
            for (;;) {
                ReadReply reply;
                size_t used = 0;
                const Parsed parsed = ParseReadReply(received, reply, used);
                if (parsed == Parsed::Incomplete)
                    break;
                received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(used));
                if (parsed == Parsed::Complete) {
                    inbox_->Swiped(ReadOf(reply));
                    readStanding = false;
                    break;
                }
            }
        }
    }

    void RunWrite(const std::array<std::string, 3> &texts)
    {
        // The standing read is cancelled first; a reset has no reply, and
        // a swipe's reply already on its way is dropped with it.
        line_.Send(Command('a'));
        Bytes stale;
        line_.Receive(stale, Clock::now() + milliseconds(100));
        line_.Flush();
        Bytes reply;
        if (!line_.Send(WriteCommand(texts))) {
            Gone("the reader on " + settings_.port + " has gone", true);
            return;
        }
        const auto deadline = Clock::now() + milliseconds(settings_.writeMs);
        while (!Starts(reply, 2)) {
            if (!reply.empty() && reply[0] != kEsc)
                reply.erase(reply.begin());
            const SerialLine::Got got = line_.Receive(reply, deadline, stop_ ? -1 : wakeRead_);
            Drain();
            if (got == SerialLine::Got::Gone) {
                Gone("the reader on " + settings_.port + " has gone during the write", true);
                return;
            }
            if (got == SerialLine::Got::Nothing && (Clock::now() >= deadline || stop_)) {
                line_.Send(Command('a'));
                inbox_->Written(WriteOutcome{WriteOutcome::kNoAnswer,
                                             "the reader did not answer the write within " +
                                                 std::to_string(settings_.writeMs / 1000) + " s"});
                return;
            }
        }
        if (reply[1] == kStatusOk)
            inbox_->Written(WriteOutcome{});
        else
            inbox_->Written(
                WriteOutcome{WriteOutcome::kRefused, "the reader reported " + StatusText(reply[1])});
    }

    SerialLine line_;
    Settings settings_;
    std::shared_ptr<SwipeInbox> inbox_;
    std::string model_;
    std::string software_;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::optional<std::array<std::string, 3>> write_;
    std::thread thread_;
};

// The communication test on an open line, after a reset.
bool CommunicationTest(SerialLine &line, int32_t answerMs)
{
    line.Send(Command('a'));
    Bytes stale;
    line.Receive(stale, Clock::now() + milliseconds(50));
    line.Flush();
    Bytes reply;
    return Exchange(line, Command('e'), answerMs, reply, [](const Bytes &r) { return Starts(r, 2); }) &&
           StatusReply(reply, 'y');
}

} // namespace

bool Answers(const std::string &port, int32_t answerMs)
{
    std::string why;
    SerialLine line = SerialLine::Open(port, why);
    return line.IsOpen() && CommunicationTest(line, answerMs);
}

std::unique_ptr<SwipeDevice> OpenReader(const Settings &settings, std::shared_ptr<SwipeInbox> inbox,
                                        std::string &why)
{
    SerialLine line = SerialLine::Open(settings.port, why);
    if (!line.IsOpen())
        return nullptr;
    if (!CommunicationTest(line, settings.answerMs)) {
        why = "no MSR605-family reader answers on " + settings.port + " (communication test)";
        return nullptr;
    }
    // ESC t: ESC, the model character, "S".
    Bytes reply;
    std::string model = "MSR605";
    if (Exchange(line, Command('t'), settings.answerMs, reply,
                 [](const Bytes &r) { return Starts(r, 3) && r.back() == 'S'; }))
        model += " model " + std::string(reply.begin() + 1, reply.end() - 1);
    // ESC v: ESC and the version text, whose length the manual leaves open:
    // whatever has come once the line is quiet.
    std::string software = "?";
    if (line.Send(Command('v'))) {
        reply.clear();
        auto deadline = Clock::now() + milliseconds(settings.answerMs);
        while (line.Receive(reply, deadline) == SerialLine::Got::Bytes)
            deadline = std::min(deadline, Clock::now() + milliseconds(100));
        if (Starts(reply, 2))
            software = std::string(reply.begin() + 1, reply.end());
    }
    if (settings.highCoercivity &&
        (!Exchange(line, Command(*settings.highCoercivity ? 'x' : 'y'), settings.answerMs, reply,
                   [](const Bytes &r) { return Starts(r, 2); }) ||
         !StatusReply(reply, kStatusOk))) {
        why = "the reader on " + settings.port + " refused the coercivity setting";
        return nullptr;
    }
    if (settings.leadingZeros &&
        (!Exchange(line, LeadingZerosCommand(settings.leadingZeros->first, settings.leadingZeros->second),
                   settings.answerMs, reply, [](const Bytes &r) { return Starts(r, 2); }) ||
         !StatusReply(reply, kStatusOk))) {
        why = "the reader on " + settings.port + " refused the leading zeros setting";
        return nullptr;
    }
    return std::make_unique<Reader>(std::move(line), settings, std::move(inbox), model, software);
}

} // namespace vreader::msr
