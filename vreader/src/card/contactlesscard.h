#pragma once
// What a contactless card gives the reader's contactless unit when it is
// held to it: the track 1 and track 2 equivalents and the card's
// identifier. The unit reports them as tagged items (two tag bytes, one
// length byte, the value): DF 23 track 1 text, DF 22 track 2 as packed
// decimal digits (four bits a digit, D for "=", padded with F), DF 0D the
// identifier bytes.

#include "bytes.h"

#include <optional>
#include <string>

namespace vreader {

struct ContactlessCard {
    std::optional<std::string> track1;
    std::optional<std::string> track2; // digits and "="
    std::optional<Bytes> id;
};

// The items of a card, in the order DF 23, DF 22, DF 0D; fields the card
// does not have are left out.
Bytes ContactlessItems(const ContactlessCard &card);

// Track 2 text ("4111=2712") as packed decimal digits (41 11 D2 71 2F).
Bytes PackedTrack2(const std::string &digits);

} // namespace vreader
