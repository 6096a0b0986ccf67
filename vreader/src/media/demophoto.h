#pragma once
// The photos of the demo cards: a synthetic head-and-shoulders avatar drawn
// from geometric shapes (a gradient background, shoulders, head, hair,
// eyes, mouth and a badge with the holder's initials), different for each
// seed, encoded as a baseline JPEG of a few kilobytes. No real person's
// photo is involved.

#include "bytes.h"
#include "media/jpegencoder.h"

#include <cstdint>
#include <string_view>

namespace vreader {

inline constexpr int kPortraitWidth = 96;
inline constexpr int kPortraitHeight = 108;

// The drawing; only the letters A..Z of `initials` are drawn (at most
// three), others leave a gap.
RgbImage DrawPortrait(uint32_t seed, std::string_view initials);

// The drawing as a JPEG, at the best quality that keeps the file within
// the size the demo cards are meant to carry (a few kilobytes).
Bytes PortraitJpeg(uint32_t seed, std::string_view initials);

} // namespace vreader
