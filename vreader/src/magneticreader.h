#pragma once
// Component 1, the magnetic-stripe reader. Function 128 prepares a new
// read: the head takes the next pass of a card as a fresh read.

#include "component.h"

namespace vreader {

class MagneticReader final : public Component {
public:
    static constexpr int32_t kId = 1;

    MagneticReader();
    // Whether a new read has been prepared and no card has passed since.
    bool Prepared() const { return prepared_; }

private:
    bool prepared_ = false;
};

} // namespace vreader
