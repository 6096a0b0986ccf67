#include "pcscinstances.h"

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
    for (const std::string &reader : readers)
        names_.push_back(std::string(kPrefix) + reader);
}

std::shared_ptr<Device> Instances::Open(const std::string &name, int32_t &code) const
{
    code = KVO_ERR_NO_DEVICE;
    if (!config_.enabled || name.size() <= kPrefix.size() || name.compare(0, kPrefix.size(), kPrefix) != 0)
        return nullptr;
    const std::string reader = name.substr(kPrefix.size());
    return Device::Open(connector_, reader, config_.SamsOf(reader), code);
}

} // namespace vreader::pcsc
