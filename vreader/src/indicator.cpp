#include "indicator.h"

#include "kvo/kvoapi.h"

namespace vreader {

namespace {
constexpr int32_t kColourProperty = 0;
} // namespace

Indicator::Indicator() : Component(kId)
{
    AddSetting(kColourProperty, {kFormInt32}, Int32Bytes(kOff), [](const Bytes &value) {
        const int32_t colour = Int32Of(value);
        return colour >= kOff && colour <= kGreen ? KVO_OK : KVO_ERR_BAD_ARGUMENT;
    });
}

} // namespace vreader
