#include "virtualicc.h"

#include <algorithm>

namespace vreader::vicc {

namespace {

// vpcd's control codes.
constexpr uint8_t kPowerOff = 0;
constexpr uint8_t kPowerOn = 1;
constexpr uint8_t kReset = 2;
constexpr uint8_t kGetAtr = 4;

constexpr uint8_t kReadBinary = 0xB0;
constexpr uint8_t kGetResponse = 0xC0;
// ISO 7816-4 5.1.3: 61xx, xx bytes still available; 6Cxx, wrong Le, xx
// the exact length. xx 00 stands for 256.
constexpr uint8_t kMoreData = 0x61;
constexpr uint8_t kWrongLe = 0x6C;

bool IsRead(const Bytes &command)
{
    return command.size() == 5 && command[0] == 0x00 && command[1] == kReadBinary;
}

uint8_t LengthByte(size_t n)
{
    return static_cast<uint8_t>(n == 256 ? 0 : n);
}

} // namespace

VirtualIcc::Step VirtualIcc::Handle(const Bytes &message, Bytes &answer)
{
    answer.clear();
    if (message.size() == 1) {
        switch (message[0]) {
        case kPowerOff: powered_.reset(); break;
        case kPowerOn:
        case kReset:
            // A reset starts the chip afresh: no file selected.
            if (chip_)
                powered_.emplace(chip_);
            waiting_.clear();
            refused_.clear();
            break;
        case kGetAtr:
            // A mute chip has no answer to reset to give.
            if (picc_)
                answer = picc_->atr;
            else if (!chip_->mute)
                answer = chip_->atr;
            return Step::Answer;
        default: break;
        }
        return Step::Silent;
    }
    ++commands_;
    if (modes_.pullAfter > 0 && commands_ >= modes_.pullAfter)
        return Step::Leave;
    answer = Respond(message);
    return Step::Answer;
}

Bytes VirtualIcc::Respond(const Bytes &command)
{
    if (picc_)
        return picc_->Respond(command);
    // vpcd powers the card before any command; one that did not gets a
    // freshly reset chip.
    if (!powered_)
        powered_.emplace(chip_);
    if (command.size() == 5 && command[1] == kGetResponse && !waiting_.empty())
        return NextPart(command);
    // Any other command forgets what was still to fetch.
    waiting_.clear();
    if (modes_.longReply == commands_) {
        Bytes reply(kLongReplyBytes);
        for (size_t i = 0; i < reply.size(); ++i)
            reply[i] = static_cast<uint8_t>(i);
        reply.insert(reply.end(), {0x90, 0x00});
        return InParts(std::move(reply));
    }
    if (modes_.getResponse && IsRead(command)) {
        Bytes response = powered_->Respond(command);
        return response.size() <= 2 ? response : InParts(std::move(response));
    }
    if (modes_.resendLe && IsRead(command))
        return ReadOnceMore(command);
    return powered_->Respond(command);
}

Bytes VirtualIcc::InParts(Bytes response)
{
    waiting_ = std::move(response);
    return {kMoreData, LengthByte(std::min<size_t>(waiting_.size() - 2, 256))};
}

Bytes VirtualIcc::NextPart(const Bytes &getResponse)
{
    const size_t data = waiting_.size() - 2;
    const size_t wanted = getResponse[4] == 0 ? 256 : getResponse[4];
    const size_t given = std::min(wanted, data);
    Bytes answer(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(given));
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(given));
    if (waiting_.size() > 2) {
        answer.push_back(kMoreData);
        answer.push_back(LengthByte(std::min<size_t>(waiting_.size() - 2, 256)));
    } else {
        answer.insert(answer.end(), waiting_.begin(), waiting_.end());
        waiting_.clear();
    }
    return answer;
}

Bytes VirtualIcc::ReadOnceMore(const Bytes &command)
{
    Bytes response = powered_->Respond(command);
    if (response.size() <= 2 || command == refused_) {
        refused_.clear();
        return response;
    }
    const uint8_t exact = LengthByte(response.size() - 2);
    refused_ = command;
    refused_.back() = exact;
    return {kWrongLe, exact};
}

} // namespace vreader::vicc
