#pragma once
// The photos of the demo cards as baseline JPEG files: JFIF, YCbCr with
// 4:2:0 subsampling, one scan, encoded by libjpeg(-turbo). No Qt.

#include "bytes.h"

#include <cstdint>
#include <vector>

namespace vreader {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // width * height pixels, red, green, blue, rows top first

    RgbImage(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3, 0) {}
    uint8_t *At(int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    const uint8_t *At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// The image as a JPEG file (FF D8 ... FF D9). Quality 1..100 scales the
// quantisation tables as the IJG encoder does (50: the tables of ITU-T
// T.81 Annex K as given). An empty image gives no bytes.
Bytes EncodeJpeg(const RgbImage &image, int quality);

} // namespace vreader
