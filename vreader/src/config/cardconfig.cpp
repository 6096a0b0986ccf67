#include "config/cardconfig.h"

#include "config/jsonfields.h"

namespace vreader {

namespace {

// A contactless item has one length byte.
constexpr size_t kMaxItemBytes = 255;

uint8_t TrackList(const json &object, const char *key, const std::string &where)
{
    if (!object.contains(key))
        return 0;
    const json &list = object.at(key);
    if (!list.is_array())
        Reject(where + ": \"" + key + "\" must be a list of track numbers");
    uint8_t bits = 0;
    for (const json &n : list) {
        if (!n.is_number_integer() || n.get<int64_t>() < 1 || n.get<int64_t>() > 3)
            Reject(where + ": \"" + key + "\" lists track numbers 1 to 3");
        bits |= TrackBit(static_cast<int>(n.get<int64_t>()));
    }
    return bits;
}

} // namespace

Stripe ParseStripe(const json &value, const std::string &where)
{
    if (!value.is_object())
        Reject(where + ": \"stripe\" must be an object");
    Stripe stripe;
    static constexpr const char *kKeys[] = {"track1", "track2", "track3"};
    for (size_t i = 0; i < 3; ++i) {
        stripe.tracks[i] = Text(value, kKeys[i], where, "");
        if (stripe.tracks[i].size() > kMaxTrackBytes)
            Reject(where + ": \"" + kKeys[i] + "\" is longer than 255 characters");
    }
    stripe.failFirst = TrackList(value, "decodeFailFirst", where);
    stripe.failReread = TrackList(value, "decodeFailReread", where);
    stripe.writable = Flag(value, "writable", where, stripe.writable);
    return stripe;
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
