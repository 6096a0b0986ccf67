#pragma once
// Component 129, the indicator light: property 0 (int32) 0 off, 1 red,
// 2 green.

#include "model/component.h"

namespace vreader {

class Indicator final : public Component {
public:
    Indicator();
};

} // namespace vreader
