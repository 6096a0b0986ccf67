#pragma once
// The library's stripe reader instances: "MSR: <port>" for each
// MSR605-family reader/writer the configuration names (or that "auto"
// finds by the communication test). The list is taken when the host starts
// an enumeration and kept until the next start.
//
// A reader that cannot be opened says why in one line on stderr (no
// permission and which group grants it, busy, not answering).

#include "config/stripeconfig.h"
#include "model/deviceinstance.h"

#include <memory>
#include <string>
#include <vector>

namespace vreader {

class StripeInstances {
public:
    static constexpr char kMsrPrefix[] = "MSR: ";

    void Configure(stripe::Config config);
    void Refresh();
    const std::vector<std::string> &Names() const { return names_; }
    // The instance of that name, opened; null, with the reason in `code`
    // (KVO_ERR_NO_DEVICE, KVO_ERR_NOT_RESPONDING), for one that cannot be
    // opened or is not a stripe reader's name.
    std::shared_ptr<DeviceInstance> Open(const std::string &name, int32_t &code) const;

private:
    std::shared_ptr<DeviceInstance> OpenMsr(const std::string &port, int32_t &code) const;

    stripe::Config config_;
    std::vector<std::string> names_;
};

} // namespace vreader
