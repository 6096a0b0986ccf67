#pragma once
// What the virtual and the PC/SC contact interfaces (component 2) share:
// setting 46, and the reads of property 0 (the last error), of property 65
// (whether the selected slot's chip is powered) and of the active card of
// the selected slot: 56 the protocol in use, 58 the clock cycles per bit
// its ATR announces, 64 the decoded ATR parameter record.

#include "model/component.h"

#include <optional>

namespace vreader {

class ContactComponent : public Component {
public:
    Reply Get(int32_t property, int32_t form) const final;

protected:
    // The active card of the selected slot; `atr` null when there is none.
    struct ActiveCard {
        const Bytes *atr = nullptr;
        std::optional<uint8_t> protocol; // none: the reader could not tell
    };

    ContactComponent();

    virtual int32_t LastError() const = 0;
    virtual ActiveCard Active() const = 0;
    // Whether the selected slot's chip is powered now: its activation has
    // answered, and it has been neither deactivated nor lost since. Only
    // looks: a read of property 65 changes nothing.
    virtual bool Powered() const = 0;
};

} // namespace vreader
