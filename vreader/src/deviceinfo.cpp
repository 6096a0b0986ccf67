#include "deviceinfo.h"

namespace vreader {

namespace {
constexpr int32_t kModelProperty = 0;
constexpr int32_t kSoftwareProperty = 1;
} // namespace

DeviceInfo::DeviceInfo(const std::string &model, const std::string &software) : Component(kId)
{
    AddConstant(kModelProperty, kFormText, Bytes(model.begin(), model.end()));
    AddConstant(kSoftwareProperty, kFormText, Bytes(software.begin(), software.end()));
}

} // namespace vreader
