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
    names_.clear();
    if (!config_.enabled)
        return;
    const std::unique_ptr<Context> context = connector_();
    std::vector<std::string> readers;
    if (!context || context->ListReaders(readers) != Result::Ok)
        return;
    for (const Readers &instance : GroupReaders(readers, config_))
        names_.push_back(std::string(Device::kNamePrefix) + instance.Named());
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
