#include "model/indicator.h"

#include "kvo/contract.h"

namespace vreader {

Indicator::Indicator() : Component(KVO_COMP_INDICATOR)
{
    AddSetting(KVO_LED_COLOUR, {KVO_TYPE_INT32}, Int32Bytes(KVO_LED_OFF), [](const Bytes &value) {
        const int32_t colour = Int32Of(value);
        return colour >= KVO_LED_OFF && colour <= KVO_LED_GREEN ? KVO_OK : KVO_ERR_BAD_ARGUMENT;
    });
}

} // namespace vreader
