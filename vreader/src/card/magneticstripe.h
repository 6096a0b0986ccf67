#pragma once
// A card's magnetic stripe as the reader's head sees it: the three tracks
// and how well they decode.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vreader {

// A track length is one byte of the read result.
inline constexpr size_t kMaxTrackBytes = 255;

// Track bits, as in the read result's decode error byte.
constexpr uint8_t TrackBit(int track)
{
    return static_cast<uint8_t>(1u << (track - 1));
}

struct Stripe {
    // Tracks 1 to 3 as the head delivers them, start and end sentinels
    // included; an empty text is a track without data.
    std::array<std::string, 3> tracks;
    uint8_t failFirst = 0;  // tracks that do not decode on the card's first pass
    uint8_t failReread = 0; // tracks that do not decode on any later pass
    bool writable = true;   // the encoder can record on it
};

} // namespace vreader
