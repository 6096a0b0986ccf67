#include "model/manualtransport.h"

#include "kvo/contract.h"

namespace vreader {

namespace {
// Property 3 written with 1: ready for the next card, which releases this one.
constexpr int32_t kReady = 1;
} // namespace

ManualTransport::ManualTransport(const ModelConfig &model) : Transport(model.bits)
{
    AddSetting(KVO_TR_INTAKE, {KVO_TYPE_INT32}, Int32Bytes(0), [this](const Bytes &value) {
        if (Int32Of(value) != kReady)
            return KVO_OK;
        // Ready for the next card only once the host knows the last one has
        // gone; before that a 1 is a release, with or without a card in.
        if (!card_ && seenEmpty_) {
            releasing_ = false;
            ready_ = true;
        } else {
            Release();
        }
        return KVO_OK;
    });
    if (!model.latch)
        return;
    // The latch closes only on a seated card; it holds the card until
    // released, whatever property 3 says.
    AddFunction(KVO_TR_TAKE_IN, [this](const Bytes &) {
        if (position_ != CardPosition::Seated)
            return NotCompleted();
        latched_ = true;
        return Done();
    });
    AddFunction(KVO_TR_EJECT, [this](const Bytes &) {
        latched_ = false;
        Release();
        return Done();
    });
}

void ManualTransport::Release()
{
    if (card_)
        returned_ = true;
    releasing_ = true;
    ready_ = false;
}

void ManualTransport::Inserted()
{
    ready_ = false;
    seenEmpty_ = false;
    // Pushed in while a release stands: given back as it arrives.
    if (releasing_)
        returned_ = true;
}

} // namespace vreader
