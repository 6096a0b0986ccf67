#include "media/demophoto.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

namespace vreader {

namespace {

struct Colour {
    uint8_t r, g, b;
};

Colour Mix(Colour a, Colour b, float t)
{
    const auto channel = [t](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>(std::lround(x + (y - x) * t));
    };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

Colour Darker(Colour c, float by)
{
    return Mix(c, Colour{0, 0, 0}, by);
}

// A small deterministic generator (xorshift32), so a seed gives the same
// picture on every platform.
class Random {
public:
    // The seed is mixed first (the MurmurHash3 finaliser), so that
    // neighbouring seeds start far apart.
    explicit Random(uint32_t seed) : state_(seed)
    {
        state_ ^= state_ >> 16;
        state_ *= 0x85EBCA6Bu;
        state_ ^= state_ >> 13;
        state_ *= 0xC2B2AE35u;
        state_ ^= state_ >> 16;
        if (state_ == 0)
            state_ = 1;
    }
    uint32_t Next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Uniform in [lo, hi].
    float Between(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next() % 1001) / 1000; }
    template <typename T, size_t N> const T &Pick(const std::array<T, N> &options)
    {
        return options[Next() % N];
    }

private:
    uint32_t state_;
};

// Fills shapes with soft edges: each pixel takes the share of its 4x4
// sub-samples that fall inside the shape.
class Canvas {
public:
    explicit Canvas(RgbImage &image) : image_(image) {}

    using Inside = std::function<bool(float x, float y)>;

    void Fill(float left, float top, float right, float bottom, Colour c, const Inside &inside)
    {
        const int x0 = std::max(0, static_cast<int>(std::floor(left)));
        const int y0 = std::max(0, static_cast<int>(std::floor(top)));
        const int x1 = std::min(image_.width - 1, static_cast<int>(std::ceil(right)));
        const int y1 = std::min(image_.height - 1, static_cast<int>(std::ceil(bottom)));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4) ? 1 : 0;
                if (hits == 0)
                    continue;
                uint8_t *px = image_.At(x, y);
                const Colour blended = Mix(Colour{px[0], px[1], px[2]}, c, hits / 16.0f);
                px[0] = blended.r;
                px[1] = blended.g;
                px[2] = blended.b;
            }
    }

    void Ellipse(float cx, float cy, float rx, float ry, Colour c)
    {
        Fill(cx - rx, cy - ry, cx + rx, cy + ry, c, [=](float x, float y) {
            const float dx = (x - cx) / rx, dy = (y - cy) / ry;
            return dx * dx + dy * dy <= 1;
        });
    }

    // An ellipse cut off below the line y = limit.
    void EllipseAbove(float cx, float cy, float rx, float ry, float limit, Colour c)
    {
        Fill(cx - rx, cy - ry, cx + rx, std::min(cy + ry, limit), c, [=](float x, float y) {
            const float dx = (x - cx) / rx, dy = (y - cy) / ry;
            return y <= limit && dx * dx + dy * dy <= 1;
        });
    }

    void Rect(float left, float top, float right, float bottom, Colour c)
    {
        Fill(left, top, right, bottom, c,
             [=](float x, float y) { return x >= left && x < right && y >= top && y < bottom; });
    }

    // A triangle pointing down: apex below the middle of its top edge.
    void Vee(float left, float right, float top, float apexY, Colour c)
    {
        const float mid = (left + right) / 2, half = (right - left) / 2;
        Fill(left, top, right, apexY, c, [=](float x, float y) {
            if (y < top || y > apexY)
                return false;
            return std::abs(x - mid) <= half * (apexY - y) / (apexY - top);
        });
    }

private:
    RgbImage &image_;
};

// Capital letters, 5x7 dots, one row a byte (bit 4 the leftmost dot).
constexpr std::array<std::array<uint8_t, 7>, 26> kLetters = {{
    {0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}, // A
    {0b11110, 0b10001, 0b10001, 0b11110, 0b10001, 0b10001, 0b11110}, // B
    {0b01110, 0b10001, 0b10000, 0b10000, 0b10000, 0b10001, 0b01110}, // C
    {0b11110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b11110}, // D
    {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b11111}, // E
    {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000}, // F
    {0b01110, 0b10001, 0b10000, 0b10111, 0b10001, 0b10001, 0b01111}, // G
    {0b10001, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}, // H
    {0b01110, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}, // I
    {0b00111, 0b00010, 0b00010, 0b00010, 0b00010, 0b10010, 0b01100}, // J
    {0b10001, 0b10010, 0b10100, 0b11000, 0b10100, 0b10010, 0b10001}, // K
    {0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b10000, 0b11111}, // L
    {0b10001, 0b11011, 0b10101, 0b10101, 0b10001, 0b10001, 0b10001}, // M
    {0b10001, 0b10001, 0b11001, 0b10101, 0b10011, 0b10001, 0b10001}, // N
    {0b01110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}, // O
    {0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000}, // P
    {0b01110, 0b10001, 0b10001, 0b10001, 0b10101, 0b10010, 0b01101}, // Q
    {0b11110, 0b10001, 0b10001, 0b11110, 0b10100, 0b10010, 0b10001}, // R
    {0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110}, // S
    {0b11111, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100}, // T
    {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}, // U
    {0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01010, 0b00100}, // V
    {0b10001, 0b10001, 0b10001, 0b10101, 0b10101, 0b10101, 0b01010}, // W
    {0b10001, 0b10001, 0b01010, 0b00100, 0b01010, 0b10001, 0b10001}, // X
    {0b10001, 0b10001, 0b01010, 0b00100, 0b00100, 0b00100, 0b00100}, // Y
    {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b11111}, // Z
}};

constexpr std::array<Colour, 6> kSkin = {
    {{241, 204, 176}, {224, 172, 138}, {198, 140, 104}, {160, 108, 74}, {118, 78, 52}, {232, 190, 160}}};
constexpr std::array<Colour, 6> kHair = {
    {{40, 30, 24}, {92, 60, 34}, {150, 110, 60}, {210, 180, 120}, {120, 50, 30}, {150, 150, 150}}};
constexpr std::array<Colour, 8> kShirt = {{{40, 70, 140},
                                           {150, 40, 50},
                                           {40, 110, 80},
                                           {90, 90, 100},
                                           {180, 120, 40},
                                           {90, 50, 120},
                                           {30, 30, 40},
                                           {60, 130, 150}}};
constexpr std::array<std::array<Colour, 2>, 5> kBackdrop = {{{{{190, 210, 235}, {120, 150, 200}}},
                                                             {{{225, 225, 215}, {170, 175, 165}}},
                                                             {{{235, 215, 190}, {200, 160, 130}}},
                                                             {{{200, 230, 210}, {120, 170, 150}}},
                                                             {{{230, 210, 230}, {170, 140, 180}}}}};

void Initials(Canvas &canvas, std::string_view initials, Colour ink, Colour paper)
{
    std::string letters;
    for (char ch : initials.substr(0, 3))
        letters.push_back(ch);
    if (letters.empty())
        return;
    constexpr float kDot = 2, kAdvance = 6 * kDot;
    const float width = letters.size() * kAdvance + 4;
    const float right = kPortraitWidth - 3, bottom = kPortraitHeight - 3;
    const float left = right - width, top = bottom - 7 * kDot - 6;
    canvas.Rect(left - 1, top - 1, right + 1, bottom + 1, ink);
    canvas.Rect(left, top, right, bottom, paper);
    for (size_t i = 0; i < letters.size(); ++i) {
        const char ch = letters[i];
        if (ch < 'A' || ch > 'Z')
            continue;
        const auto &glyph = kLetters[static_cast<size_t>(ch - 'A')];
        const float x0 = left + 3 + i * kAdvance, y0 = top + 3;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (glyph[row] >> (4 - col) & 1)
                    canvas.Rect(x0 + col * kDot, y0 + row * kDot, x0 + (col + 1) * kDot,
                                y0 + (row + 1) * kDot, ink);
    }
}

} // namespace

RgbImage DrawPortrait(uint32_t seed, std::string_view initials)
{
    RgbImage image(kPortraitWidth, kPortraitHeight);
    Random random(seed);
    const auto &backdrop = random.Pick(kBackdrop);
    const Colour skin = random.Pick(kSkin);
    const Colour hair = random.Pick(kHair);
    const Colour shirt = random.Pick(kShirt);
    const bool longHair = random.Next() % 2 == 0;

    for (int y = 0; y < image.height; ++y) {
        const Colour row = Mix(backdrop[0], backdrop[1], static_cast<float>(y) / (image.height - 1));
        for (int x = 0; x < image.width; ++x) {
            uint8_t *px = image.At(x, y);
            px[0] = row.r;
            px[1] = row.g;
            px[2] = row.b;
        }
    }

    Canvas canvas(image);
    const float cx = 48 + random.Between(-2, 2);
    const float cy = 46 + random.Between(-2, 2);
    const float rx = random.Between(17, 21);
    const float ry = random.Between(22, 26);

    if (longHair)
        canvas.Ellipse(cx, cy + 6, rx + 6, ry + 6, hair);
    canvas.Rect(cx - 8, cy + ry - 10, cx + 8, cy + ry + 14, Darker(skin, 0.12f));
    canvas.Ellipse(48, kPortraitHeight + 6, 46, 32, shirt);
    canvas.Vee(cx - 9, cx + 9, cy + ry + 6, cy + ry + 20, Darker(skin, 0.08f));
    canvas.Ellipse(cx - rx, cy + 2, 4, 6, Darker(skin, 0.06f));
    canvas.Ellipse(cx + rx, cy + 2, 4, 6, Darker(skin, 0.06f));
    canvas.Ellipse(cx, cy, rx, ry, skin);
    canvas.EllipseAbove(cx, cy - ry * 0.35f, rx + 3, ry * 0.8f, cy - ry * 0.3f, hair);

    const Colour white = {245, 245, 245}, dark = {35, 30, 30};
    const Colour iris =
        random.Pick(std::array<Colour, 4>{{{70, 50, 30}, {50, 90, 140}, {60, 110, 70}, {40, 40, 40}}});
    for (float side : {-1.0f, 1.0f}) {
        const float ex = cx + side * 7.5f, ey = cy + 1;
        canvas.Rect(ex - 4, ey - 6, ex + 4, ey - 4.5f, Darker(hair, 0.1f));
        canvas.Ellipse(ex, ey, 3.6f, 2.3f, white);
        canvas.Ellipse(ex, ey, 1.8f, 1.8f, iris);
        canvas.Ellipse(ex, ey, 0.8f, 0.8f, dark);
    }
    canvas.Ellipse(cx, cy + 9, 2, 3.5f, Darker(skin, 0.15f));
    canvas.Ellipse(cx, cy + 16, random.Between(4.5f, 6.5f), 1.8f, Colour{170, 70, 70});

    Initials(canvas, initials, Darker(shirt, 0.3f), Colour{250, 250, 245});
    return image;
}

Bytes PortraitJpeg(uint32_t seed, std::string_view initials)
{
    // A few kilobytes: big enough to take a while on a slow card line,
    // well inside what a card file of the demo holds.
    constexpr size_t kMostBytes = 4500;
    const RgbImage image = DrawPortrait(seed, initials);
    Bytes jpeg;
    for (int quality : {90, 80, 70, 60, 50, 40, 30, 20}) {
        jpeg = EncodeJpeg(image, quality);
        if (jpeg.size() <= kMostBytes)
            break;
    }
    return jpeg;
}

} // namespace vreader
