#pragma once
// Component 2, the contact smart-card interface serving the inserted card
// and the SAM sockets. Property 46 is a one-byte setting the host writes
// at start-up.

#include "component.h"

namespace vreader {

class SmartCardInterface final : public Component {
public:
    static constexpr int32_t kId = 2;
    SmartCardInterface();
};

} // namespace vreader
