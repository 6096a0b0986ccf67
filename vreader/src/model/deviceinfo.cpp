#include "model/deviceinfo.h"

#include "kvo/contract.h"

namespace vreader {

DeviceInfo::DeviceInfo(const std::string &model, const std::string &software) : Component(KVO_COMP_DEVICE)
{
    AddConstant(KVO_DEVICE_MODEL, KVO_TYPE_TEXT, Bytes(model.begin(), model.end()));
    AddConstant(KVO_DEVICE_SOFTWARE, KVO_TYPE_TEXT, Bytes(software.begin(), software.end()));
}

} // namespace vreader
