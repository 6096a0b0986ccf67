#include "pcscinstances.h"

#include "readergroups.h"

#include "kvo/kvoapi.h"

namespace vreader::pcsc {

void Instances::Configure(Config config)
{
    config_ = std::move(config);
    names_.clear();
}

void Instances::Refresh()
{
    names_ = Ask().names;
}

Instances::Listing Instances::Ask() const
{
    Listing listing;
    if (!config_.enabled)
        return listing;
    listing.service = Service::Unreachable;
    const std::unique_ptr<Context> context = connector_();
    std::vector<std::string> readers;
    if (!context || context->ListReaders(readers) != Result::Ok)
        return listing;
    listing.service = Service::Running;
    for (const Readers &instance : GroupReaders(readers, config_))
        listing.names.push_back(std::string(Device::kNamePrefix) + instance.Named());
    return listing;
}

std::shared_ptr<Device> Instances::Open(const std::string &name, int32_t &code) const
{
    code = KVO_ERR_NO_DEVICE;
    if (!config_.enabled || name.size() <= Device::kNamePrefix.size() ||
        name.compare(0, Device::kNamePrefix.size(), Device::kNamePrefix) != 0)
        return nullptr;
    // The readers are grouped as pcscd lists them now.
    const std::string reader = name.substr(Device::kNamePrefix.size());
    const std::unique_ptr<Context> context = connector_();
    std::vector<std::string> readers;
    if (!context || context->ListReaders(readers) != Result::Ok)
        return nullptr;
    for (Readers &instance : GroupReaders(readers, config_))
        if (instance.Named() == reader)
            return Device::Open(connector_, std::move(instance), code);
    return nullptr;
}

} // namespace vreader::pcsc
