#include "programdriver.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int32_t kDevice = 0, kMagnetic = 1, kSmartCard = 2, kContactless = 14, kIndicator = 129,
                  kTransport = 130;
constexpr int32_t kInt32 = 1, kText = 2, kByte = 3, kBytes = 4;
constexpr int64_t kTickMs = 200;

const std::vector<uint8_t> kOne32 = {1, 0, 0, 0};

} // namespace

DeviceClient::DeviceClient()
{
    record.OutData = out_.data();
    record.OutCapacity = static_cast<int32_t>(out_.size());
}

int32_t DeviceClient::Open(const std::string &name)
{
    return KvoOpen(name.c_str(), &handle);
}

int32_t DeviceClient::Close()
{
    return KvoClose(handle);
}

int32_t DeviceClient::Get(int32_t component, int32_t property, int32_t form)
{
    record.Component = component;
    record.PropertyId = property;
    record.PropertyType = form;
    return KvoGet(handle, &record);
}

int32_t DeviceClient::Set(int32_t component, int32_t property, int32_t form, std::vector<uint8_t> bytes)
{
    in_ = std::move(bytes);
    record.Component = component;
    record.PropertyId = property;
    record.PropertyType = form;
    record.InData = in_.data();
    record.InLength = static_cast<int32_t>(in_.size());
    return KvoSet(handle, &record);
}

int32_t DeviceClient::Call(int32_t component, int32_t function, std::vector<uint8_t> bytes)
{
    in_ = std::move(bytes);
    record.Component = component;
    record.Function = function;
    record.InData = in_.data();
    record.InLength = static_cast<int32_t>(in_.size());
    return KvoCall(handle, &record);
}

int DeviceClient::TransportStatus()
{
    if (Get(kTransport, 0, kInt32) != KVO_OK || record.OutLength != 4)
        return -1;
    return out_[0];
}

std::vector<int32_t> DeviceClient::Poll()
{
    std::vector<int32_t> components;
    for (;;) {
        record.Control = 0;
        record.Timeout = 0;
        if (KvoWait(handle, &record) != KVO_OK)
            return components;
        components.push_back(record.Component);
        const std::vector<uint8_t> data(out_.begin(), out_.begin() + record.OutLength);
        const uint8_t cardId[] = {0xDF, 0x0D};
        if (record.Component == kContactless &&
            std::search(data.begin(), data.end(), std::begin(cardId), std::end(cardId)) != data.end())
            Call(kContactless, 129, {0x3E, 0xDF, 0x7E, 0x01, 0x01});
    }
}

bool DeviceClient::AskForNextCard(bool manual)
{
    if (TransportStatus() != 0)
        return false;
    if (manual)
        return Set(kTransport, 3, kInt32, kOne32) == KVO_OK;
    return Set(kTransport, 3, kByte, {1}) == KVO_OK;
}

std::string DeviceClient::Text() const
{
    if (record.OutLength < 1)
        return {};
    return std::string(reinterpret_cast<const char *>(out_.data()),
                       static_cast<size_t>(record.OutLength - 1));
}

ProgramDriver::ProgramDriver(TestClock &clock, std::string name, bool latchEnable)
    : clock_(clock), name_(std::move(name)), latchEnable_(latchEnable)
{
}

ProgramDriver::~ProgramDriver()
{
    if (device_.handle != 0)
        device_.Close();
}

void ProgramDriver::Command(int32_t result)
{
    if (result != KVO_OK)
        ++log_.refused;
}

int32_t ProgramDriver::Connect()
{
    if (device_.handle != 0)
        device_.Close();
    const int32_t opened = device_.Open(name_);
    if (opened != KVO_OK)
        return opened;

    if (device_.Get(kDevice, 0, kText) == KVO_OK) {
        const std::string model = device_.Text();
        static const std::vector<std::string> kModels = {"Tolvane M1", "Tolvane M2", "Tolvane M3",
                                                         "Tolvane M4", "Ostrel PX"};
        manual_ = true;
        for (size_t i = 0; i < kModels.size(); ++i) {
            if (model == kModels[i]) {
                modelIndex_ = static_cast<int>(i) + 1;
                manual_ = modelIndex_ == 1 || modelIndex_ == 5;
            }
        }
        if (model == "Tolvane M1")
            Command(device_.Call(kContactless, 129, {0x3E, 0xDF, 0x7E, 0x01, 0x01}));
    }
    device_.Get(kDevice, 1, kText);

    Command(device_.Set(kIndicator, 0, kInt32, {2, 0, 0, 0}));
    Command(device_.Call(kMagnetic, 128));
    Command(device_.Set(kTransport, 255, kByte, {1}));
    Command(device_.Set(kTransport, 4, kInt32, {0, 0, 0, 0}));
    Command(device_.Set(kSmartCard, 46, kBytes, {0}));
    RemoveCard();
    return opened;
}

int ProgramDriver::ReadStatus()
{
    const int status = device_.TransportStatus();
    if (status < 0) {
        ++log_.reconnects;
        state_ = State::Connect;
    } else if (log_.trail.empty() || log_.trail.back() != status) {
        log_.trail.push_back(status);
    }
    return status;
}

bool ProgramDriver::Present(int status) const
{
    return (status & 1) || (modelIndex_ == 5 && (status & 7));
}

void ProgramDriver::AcceptCard()
{
    if (manual_ && modelIndex_ == 1 && latchEnable_)
        Command(device_.Call(kTransport, 128));
    state_ = State::Process;
}

void ProgramDriver::RemoveCard()
{
    Command(device_.Call(kMagnetic, 128));
    if (manual_) {
        Command(device_.Set(kTransport, 3, kInt32, kOne32));
        if (modelIndex_ == 1 && latchEnable_)
            Command(device_.Call(kTransport, 129));
        state_ = State::WaitUnseated;
    } else {
        Command(device_.Call(kTransport, 129));
        state_ = State::WaitRemoved;
    }
}

void ProgramDriver::Tick()
{
    // The notification timer runs alongside the card cycle.
    if (state_ != State::Connect)
        device_.Poll();
    switch (state_) {
    case State::Connect: Connect(); break;
    case State::WaitInserted: {
        const int status = ReadStatus();
        if (status < 0 || !Present(status))
            break;
        cardSeen_ = true;
        if (manual_ && (status & 2)) {
            AcceptCard();
        } else if (!manual_ && (status & 4)) {
            Command(device_.Set(kTransport, 3, kByte, {0}));
            AcceptCard();
        } else {
            readStartMs_ = clock_.NowMs();
            state_ = State::ReadCard;
        }
        break;
    }
    case State::ReadCard: {
        const int status = ReadStatus();
        if (status < 0)
            break;
        const int64_t waited = clock_.NowMs() - readStartMs_;
        if (manual_) {
            if (status & 2) {
                AcceptCard();
            } else if (!(status & 1)) {
                ++log_.earlyPulls;
                state_ = State::WaitRemoved;
            } else if (waited > 10'000) {
                ++log_.timeouts;
                RemoveCard();
            }
        } else {
            if (status & 4) {
                Command(device_.Set(kTransport, 3, kByte, {0}));
                state_ = State::Process;
            } else if (waited > 5'000) {
                ++log_.timeouts;
                Command(device_.Set(kTransport, 3, kByte, {0}));
                RemoveCard();
            }
        }
        break;
    }
    case State::Process:
        ++log_.processed;
        RemoveCard();
        break;
    case State::WaitRemoved: {
        const int status = ReadStatus();
        if (status < 0 || (manual_ ? Present(status) : (status & 7) != 0))
            break;
        Command(device_.Call(kMagnetic, 128));
        if (manual_)
            Command(device_.Set(kTransport, 3, kInt32, kOne32));
        else
            Command(device_.Set(kTransport, 3, kByte, {1}));
        if (cardSeen_)
            ++log_.cycles;
        cardSeen_ = false;
        state_ = State::WaitInserted;
        break;
    }
    case State::WaitUnseated: {
        const int status = ReadStatus();
        if (status >= 0 && !(status & 2))
            state_ = State::WaitRemoved;
        break;
    }
    }
    clock_.Advance(kTickMs);
}

void ProgramDriver::RunCycles(int cycles, int maxTicks)
{
    for (int i = 0; i < maxTicks && log_.cycles < cycles; ++i)
        Tick();
}
