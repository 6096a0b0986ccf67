#include "model/contactcomponent.h"

#include "kvo/contract.h"

#include <kvo_atr/atr.h>
#include <kvo_atr/record.h>

namespace vreader {

namespace {
// A property of the active card read while none is active: there is no
// card to describe.
constexpr int32_t kNoActiveCard = KVO_ERR_NO_DEVICE;
// An ATR the reader cannot decode leaves it nothing to report.
constexpr int32_t kUndecodable = KVO_ERR_NOT_SUPPORTED;

bool Decodable(const Bytes &atr)
{
    return kvo::atr::HasStructure(kvo::atr::ParseAtr(atr).result);
}
} // namespace

ContactComponent::ContactComponent() : Component(KVO_COMP_SMARTCARD)
{
    // Written as a byte string of one byte or as a single byte.
    AddSetting(KVO_SC_SETTING_46, {KVO_TYPE_BYTES, KVO_TYPE_BYTE}, Bytes{0},
               [](const Bytes &value) { return value.size() == 1 ? KVO_OK : KVO_ERR_BAD_ARGUMENT; });
}

Reply ContactComponent::Get(int32_t property, int32_t form) const
{
    switch (property) {
    case KVO_SC_LAST_ERROR:
        if (form != KVO_TYPE_ONCE && form != KVO_TYPE_INT32)
            return Failed(KVO_ERR_BAD_ARGUMENT);
        return Done(Int32Bytes(LastError()));
    case KVO_SC_PROTOCOL: {
        if (form != KVO_TYPE_BYTES && form != KVO_TYPE_BYTE)
            return Failed(KVO_ERR_BAD_ARGUMENT);
        const ActiveCard card = Active();
        if (!card.atr)
            return Failed(kNoActiveCard);
        if (!card.protocol)
            return Failed(kUndecodable);
        return Done({*card.protocol});
    }
    case KVO_SC_POWERED:
        // One byte, read in either of the forms setting 46 and the protocol
        // take. An unpowered or empty slot is no failure: it reads 0.
        if (form != KVO_TYPE_BYTES && form != KVO_TYPE_BYTE)
            return Failed(KVO_ERR_BAD_ARGUMENT);
        return Done({Powered() ? uint8_t{1} : uint8_t{0}});
    case KVO_SC_CLOCK_RATE: {
        if (form != KVO_TYPE_INT32)
            return Failed(KVO_ERR_BAD_ARGUMENT);
        const ActiveCard card = Active();
        if (!card.atr)
            return Failed(kNoActiveCard);
        if (!Decodable(*card.atr))
            return Failed(kUndecodable);
        return Done(Int32Bytes(kvo::atr::ClockCyclesPerBit(*card.atr)));
    }
    case KVO_SC_ATR_RECORD: {
        if (form != KVO_TYPE_BYTES)
            return Failed(KVO_ERR_BAD_ARGUMENT);
        const ActiveCard card = Active();
        if (!card.atr)
            return Failed(kNoActiveCard);
        if (!Decodable(*card.atr))
            return Failed(kUndecodable);
        return Done(kvo::atr::ParameterRecordForAtr(*card.atr));
    }
    default: return Component::Get(property, form);
    }
}

} // namespace vreader
