#pragma once
// Component 129, the indicator light: property 0 (int32) 0 off, 1 red,
// 2 green.

#include "component.h"

namespace vreader {

class Indicator final : public Component {
public:
    static constexpr int32_t kId = 129;
    enum Colour : int32_t { kOff = 0, kRed = 1, kGreen = 2 };

    Indicator();
};

} // namespace vreader
