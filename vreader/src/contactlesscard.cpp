#include "contactlesscard.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace vreader {

namespace {

using nlohmann::json;

constexpr uint8_t kTagClass = 0xDF;
constexpr uint8_t kTagTrack1 = 0x23;
constexpr uint8_t kTagTrack2 = 0x22;
constexpr uint8_t kTagId = 0x0D;
constexpr size_t kMaxItemBytes = 255;  // one length byte

void AddItem(Bytes &items, uint8_t tag, const Bytes &value)
{
    items.push_back(kTagClass);
    items.push_back(tag);
    items.push_back(static_cast<uint8_t>(value.size()));
    items.insert(items.end(), value.begin(), value.end());
}

[[noreturn]] void Reject(const std::string &what)
{
    throw std::runtime_error(what);
}

std::optional<std::string> TextAt(const json &object, const char *key, const std::string &where)
{
    if (!object.contains(key))
        return std::nullopt;
    if (!object.at(key).is_string())
        Reject(where + ": \"" + key + "\" must be text");
    return object.at(key).get<std::string>();
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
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
    card.track1 = TextAt(value, "track1", where);
    if (card.track1 && card.track1->size() > kMaxItemBytes)
        Reject(where + ": contactless \"track1\" is longer than 255 characters");

    card.track2 = TextAt(value, "track2", where);
    if (card.track2) {
        for (char c : *card.track2)
            if (!(c >= '0' && c <= '9') && c != '=')
                Reject(where + ": contactless \"track2\" holds digits and \"=\" only");
        if (card.track2->size() > 2 * kMaxItemBytes)
            Reject(where + ": contactless \"track2\" is longer than 510 digits");
    }

    if (const auto hex = TextAt(value, "id", where)) {
        Bytes id;
        if (hex->size() % 2 != 0 || hex->size() > 2 * kMaxItemBytes)
            Reject(where + ": contactless \"id\" must be at most 255 bytes in hexadecimal");
        for (size_t i = 0; i < hex->size(); i += 2) {
            const int high = HexDigit((*hex)[i]);
            const int low = HexDigit((*hex)[i + 1]);
            if (high < 0 || low < 0)
                Reject(where + ": contactless \"id\" must be hexadecimal");
            id.push_back(static_cast<uint8_t>(high << 4 | low));
        }
        card.id = std::move(id);
    }
    return card;
}

} // namespace vreader
