#include "card/contactlesscard.h"

namespace vreader {

namespace {

constexpr uint8_t kTagClass = 0xDF;
constexpr uint8_t kTagTrack1 = 0x23;
constexpr uint8_t kTagTrack2 = 0x22;
constexpr uint8_t kTagId = 0x0D;

void AddItem(Bytes &items, uint8_t tag, const Bytes &value)
{
    items.push_back(kTagClass);
    items.push_back(tag);
    items.push_back(static_cast<uint8_t>(value.size()));
    items.insert(items.end(), value.begin(), value.end());
}

} // namespace

Bytes PackedTrack2(const std::string &digits)
{
    Bytes packed;
    uint8_t pending = 0;
    bool half = false;
    for (char c : digits) {
        const uint8_t nibble = c == '=' ? 0x0D : static_cast<uint8_t>(c - '0');
        if (half)
            packed.push_back(static_cast<uint8_t>(pending << 4 | nibble));
        else
            pending = nibble;
        half = !half;
    }
    if (half)
        packed.push_back(static_cast<uint8_t>(pending << 4 | 0x0F));
    return packed;
}

Bytes ContactlessItems(const ContactlessCard &card)
{
    Bytes items;
    if (card.track1)
        AddItem(items, kTagTrack1, Bytes(card.track1->begin(), card.track1->end()));
    if (card.track2)
        AddItem(items, kTagTrack2, PackedTrack2(*card.track2));
    if (card.id)
        AddItem(items, kTagId, *card.id);
    return items;
}

} // namespace vreader
