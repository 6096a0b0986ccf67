#pragma once
// The main window's own layout rules, applied after the proportional
// scaling on every resize: the banner picture keeps an 8:1 shape at the top
// right, the cardholder photo keeps its shape, and the cardholder panel is
// fitted around the photo. All values are form units in single precision.

#include <cstdint>

namespace pelmora {

struct UnitRect {
    float left = 0, top = 0, width = 0, height = 0;
    bool operator==(const UnitRect &) const = default;
};

struct MainResizeInput {
    float W = 0, H = 0; // the window's outer size
    UnitRect image1;    // as the proportional scaling left them
    UnitRect picture1;
    UnitRect label25, label26, label27, label5, progress, amount;
};

struct MainResizeOutput {
    UnitRect image1, picture1, label25, label26, label27, label5, progress, amount;
};

// Nearest whole number, ties to even, as a 16-bit signed value; sizes
// beyond its range are held at its limits.
int16_t RoundToInt16(float value);

MainResizeOutput ComputeMainResize(const MainResizeInput &in);

} // namespace pelmora
