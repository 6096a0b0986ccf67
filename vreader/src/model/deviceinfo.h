#pragma once
// Component 0, the device itself: property 0 the model string, property 1
// the software identification, both text.

#include "model/component.h"

#include <string>

namespace vreader {

class DeviceInfo final : public Component {
public:
    DeviceInfo(const std::string &model, const std::string &software);
};

} // namespace vreader
