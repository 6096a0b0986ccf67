#include "api/stripeinstances.h"

#include "kvo/contract.h"
#include "msr/msrreader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace vreader {

namespace {

bool StartsWith(const std::string &s, std::string_view prefix)
{
    return s.size() > prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// The USB-serial ports an "auto" entry tries, by their stable names first.
std::vector<std::string> SerialPorts()
{
    std::vector<std::string> ports;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/dev/serial/by-id", error))
        ports.push_back(entry.path().string());
    if (!ports.empty())
        return ports;
    for (const auto &entry : std::filesystem::directory_iterator("/dev", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0)
            ports.push_back(entry.path().string());
    }
    return ports;
}

void SayWhy(const std::string &name, const std::string &why)
{
    std::fprintf(stderr, "vreader: %s cannot be opened: %s\n", name.c_str(), why.c_str());
}

} // namespace

void StripeInstances::Configure(stripe::Config config)
{
    config_ = std::move(config);
    names_.clear();
}

void StripeInstances::Refresh()
{
    names_.clear();
    for (const stripe::MsrEntry &entry : config_.msr) {
        if (entry.port != "auto") {
            names_.push_back(kMsrPrefix + entry.port);
            continue;
        }
        for (const std::string &port : SerialPorts()) {
            const std::string name = kMsrPrefix + port;
            if (std::find(names_.begin(), names_.end(), name) == names_.end() &&
                msr::Answers(port, entry.answerMs))
                names_.push_back(name);
        }
    }
    // Keyboard-wedge readers and their recordings are not served yet: the
    // "hid" section is read and checked, and lists nothing.
}

std::shared_ptr<DeviceInstance> StripeInstances::Open(const std::string &name, int32_t &code) const
{
    code = KVO_ERR_NO_DEVICE;
    if (StartsWith(name, kMsrPrefix))
        return OpenMsr(name.substr(std::string_view(kMsrPrefix).size()), code);
    return nullptr;
}

std::shared_ptr<DeviceInstance> StripeInstances::OpenMsr(const std::string &port, int32_t &code) const
{
    // The port's own entry, else that of "auto" (which found it).
    const stripe::MsrEntry *entry = nullptr;
    for (const stripe::MsrEntry &e : config_.msr)
        if (e.port == port || (!entry && e.port == "auto"))
            entry = &e;
    if (!entry)
        return nullptr;
    msr::Settings settings{port, entry->highCoercivity, entry->leadingZeros, entry->answerMs, entry->writeMs};
    auto inbox = std::make_shared<SwipeInbox>();
    std::string why;
    std::unique_ptr<SwipeDevice> device = msr::OpenReader(settings, inbox, why);
    if (!device) {
        SayWhy(kMsrPrefix + port, why);
        if (why.find("answer") != std::string::npos)
            code = KVO_ERR_NOT_RESPONDING;
        return nullptr;
    }
    code = KVO_OK;
    return std::make_shared<SwipeReader>(kMsrPrefix + port, std::move(inbox), std::move(device));
}

} // namespace vreader
