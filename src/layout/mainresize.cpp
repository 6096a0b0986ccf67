#include "layout/mainresize.h"

#include <algorithm>
#include <cmath>

namespace pelmora {

namespace {

constexpr float kAspectThreshold = 1.328f; // at or below: sizes follow the width
constexpr float kPictureWidthDivisor = 5.897f;
constexpr float kPictureAspect = 8.0f; // banner width : height
constexpr float kPictureHeightDivisor = 32.25f;
constexpr float kPhotoWidthDivisor = 5.839416058f;
constexpr float kPhotoAspect = 0.895424837f; // photo width : height
constexpr float kPhotoHeightDivisor = 3.934640523f;
constexpr float kMarginWidthDivisor = 80.0f;
constexpr float kMarginHeightDivisor = 60.2f;
constexpr float kRightMarginFactor = 1.8f;

} // namespace

int16_t RoundToInt16(float value)
{
    const float r = std::nearbyint(value); // ties to even in the default rounding mode
    if (!(r >= -32768.0f))
        return -32768;
    if (r > 32767.0f)
        return 32767;
    return static_cast<int16_t>(r);
}

MainResizeOutput ComputeMainResize(const MainResizeInput &in)
{
    MainResizeOutput out{in.image1,  in.picture1, in.label25,  in.label26,
                         in.label27, in.label5,   in.progress, in.amount};
    const float W = in.W;
    const float H = in.H;
    const float r = W / H;

    // A size written to a control is rounded to whole units; the second
    // size is then derived from the value as the control holds it.
    if (r <= kAspectThreshold) {
        out.image1.width = RoundToInt16(W / kPictureWidthDivisor);
        out.image1.height = out.image1.width / kPictureAspect;
        out.picture1.width = RoundToInt16(W / kPhotoWidthDivisor);
        out.picture1.height = out.picture1.width / kPhotoAspect;
    } else {
        out.image1.height = RoundToInt16(H / kPictureHeightDivisor);
        out.image1.width = out.image1.height * kPictureAspect;
        out.picture1.height = RoundToInt16(H / kPhotoHeightDivisor);
        out.picture1.width = out.picture1.height * kPhotoAspect;
    }

    const float a = W / kMarginWidthDivisor;
    const float b = H / kMarginHeightDivisor;
    out.image1.top = b < a ? b : a;
    out.image1.left = W - kRightMarginFactor * out.image1.top - out.image1.width;

    const float pw = out.picture1.width;
    out.label25.width = pw;
    out.label26.width = pw;
    out.label26.top = out.picture1.top + out.picture1.height;
    out.label27.width = pw;
    out.label27.top = out.label26.top + out.label26.height;
    out.label5.width = pw;
    out.progress.width = pw;
    out.amount.width = pw;
    return out;
}

} // namespace pelmora
