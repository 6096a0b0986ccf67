#include "manualtransport.h"

#include "kvo/kvoapi.h"

namespace vreader {

namespace {
constexpr int32_t kReadyProperty = 3;
constexpr int32_t kReady = 1;
constexpr int32_t kLatch = 128;
constexpr int32_t kRelease = 129;
} // namespace

ManualTransport::ManualTransport(const ModelSpec &model) : Transport(model.bits)
{
    AddSetting(kReadyProperty, {kFormInt32}, Int32Bytes(0), [this](const Bytes &value) {
        if (Int32Of(value) == kReady && card_)
            returned_ = true;
        return KVO_OK;
    });
    if (!model.latch)
        return;
    // The latch closes only on a seated card; it holds the card until
    // released, whatever property 3 says.
    AddFunction(kLatch, [this](const Bytes &) {
        if (position_ != CardPosition::Seated)
            return NotCompleted();
        latched_ = true;
        return Done();
    });
    AddFunction(kRelease, [this](const Bytes &) {
        latched_ = false;
        if (card_)
            returned_ = true;
        return Done();
    });
}

} // namespace vreader
