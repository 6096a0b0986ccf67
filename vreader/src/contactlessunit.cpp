#include "contactlessunit.h"

#include "kvoapi.h"

namespace vreader {

namespace {
constexpr int32_t kCommand = 129;
constexpr size_t kCommandLength = 5;
} // namespace

ContactlessUnit::ContactlessUnit() : Component(kId)
{
    AddFunction(kCommand, [this](const Bytes &input) {
        if (input.size() != kCommandLength)
            return Failed(KVO_ERR_BAD_ARGUMENT);
        lastCommand_ = input;
        return Done();
    });
}

} // namespace vreader
