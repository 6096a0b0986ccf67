#pragma once
// Component 14, the contactless card unit, present on readers that have
// one. Function 129 takes a five-byte command (3E, tag DF 7E, length 01,
// value).

#include "component.h"

namespace vreader {

class ContactlessUnit final : public Component {
public:
    static constexpr int32_t kId = 14;

    ContactlessUnit();
    const Bytes &LastCommand() const { return lastCommand_; }

private:
    Bytes lastCommand_;
};

} // namespace vreader
