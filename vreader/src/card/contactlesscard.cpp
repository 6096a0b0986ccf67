#include "card/contactlesscard.h"

#include "config/jsonfields.h"

namespace vreader {

namespace {

constexpr uint8_t kTagClass = 0xDF;
constexpr uint8_t kTagTrack1 = 0x23;
constexpr uint8_t kTagTrack2 = 0x22;
constexpr uint8_t kTagId = 0x0D;
constexpr size_t kMaxItemBytes = 255; // one length byte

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

ContactlessCard ParseContactless(const json &value, const std::string &where)
{
    if (!value.is_object())
        Reject(where + ": \"contactless\" must be an object");
    ContactlessCard card;
    card.track1 = Text(value, "track1", where);
    if (card.track1 && card.track1->size() > kMaxItemBytes)
        Reject(where + ": contactless \"track1\" is longer than 255 characters");

    card.track2 = Text(value, "track2", where);
    if (card.track2) {
        for (char c : *card.track2)
            if (!(c >= '0' && c <= '9') && c != '=')
                Reject(where + ": contactless \"track2\" holds digits and \"=\" only");
        if (card.track2->size() > 2 * kMaxItemBytes)
            Reject(where + ": contactless \"track2\" is longer than 510 digits");
    }

    if (const auto hex = Text(value, "id", where)) {
        if (hex->size() % 2 != 0 || hex->size() > 2 * kMaxItemBytes)
            Reject(where + ": contactless \"id\" must be at most 255 bytes in hexadecimal");
        // One run of digits: no blanks between the bytes.
        const auto id = hex->find_first_of(" \t") == std::string::npos ? BytesOfHex(*hex) : std::nullopt;
        if (!id)
            Reject(where + ": contactless \"id\" must be hexadecimal");
        card.id = *id;
    }
    return card;
}

} // namespace vreader
