#include "jpegencoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vreader {

namespace {

using Block = std::array<float, 64>;

// T.81 figure A.6: the zig-zag order; entry k is the row-major index of the
// k-th coefficient sent.
constexpr std::array<uint8_t, 64> kZigZag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// T.81 table K.1: luminance quantisation, row-major.
constexpr std::array<uint8_t, 64> kLumaQuant = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

// T.81 table K.2: chrominance quantisation, row-major.
constexpr std::array<uint8_t, 64> kChromaQuant = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// A Huffman table as DHT sends it: the number of codes of each length 1..16
// and the symbols in code order.
struct HuffmanSpec {
    std::array<uint8_t, 16> counts;
    std::vector<uint8_t> symbols;
};

// T.81 tables K.3 to K.6.
const HuffmanSpec kLumaDc = {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                             {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
const HuffmanSpec kChromaDc = {{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
                               {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
const HuffmanSpec kLumaAc = {
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
     0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
     0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
     0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
     0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
     0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
     0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
     0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
     0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
     0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
     0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};
const HuffmanSpec kChromaAc = {
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
     0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
     0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
     0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
     0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
     0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
     0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
     0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
     0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
     0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
     0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa}};

// The code of each symbol, built from the counts as T.81 annex C does.
struct HuffmanCodes {
    std::array<uint16_t, 256> code{};
    std::array<uint8_t, 256> length{};

    explicit HuffmanCodes(const HuffmanSpec &spec)
    {
        uint16_t next = 0;
        size_t k = 0;
        for (int bits = 1; bits <= 16; ++bits, next <<= 1) {
            for (int i = 0; i < spec.counts[bits - 1]; ++i, ++k, ++next) {
                code[spec.symbols[k]] = next;
                length[spec.symbols[k]] = static_cast<uint8_t>(bits);
            }
        }
    }
};

// The entropy-coded segment: bits packed most significant first, a zero
// byte stuffed after every FF (T.81 F.1.2.3), the last byte padded with ones.
class BitWriter {
public:
    explicit BitWriter(Bytes &out) : out_(out) {}

    void Put(uint32_t bits, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            byte_ = static_cast<uint8_t>(byte_ << 1 | (bits >> i & 1));
            if (++filled_ == 8)
                Emit();
        }
    }
    void Flush()
    {
        while (filled_ != 0)
            Put(1, 1);
    }

private:
    void Emit()
    {
        out_.push_back(byte_);
        if (byte_ == 0xFF)
            out_.push_back(0x00);
        byte_ = 0;
        filled_ = 0;
    }

    Bytes &out_;
    uint8_t byte_ = 0;
    int filled_ = 0;
};

// The magnitude category of a coefficient (T.81 F.1.2.1) and its extra bits:
// a negative value is sent as its one's complement in that many bits.
int Category(int value)
{
    int magnitude = value < 0 ? -value : value;
    int bits = 0;
    for (; magnitude != 0; magnitude >>= 1)
        ++bits;
    return bits;
}

uint32_t ExtraBits(int value, int category)
{
    return static_cast<uint32_t>(value < 0 ? value + (1 << category) - 1 : value);
}

class BlockCoder {
public:
    BlockCoder(BitWriter &bits, const HuffmanSpec &dc, const HuffmanSpec &ac,
               const std::array<uint8_t, 64> &quant)
        : bits_(bits), dc_(dc), ac_(ac), quant_(quant)
    {
    }

    // Transforms, quantises and codes one 8x8 block of level-shifted samples.
    void Code(const Block &samples)
    {
        const Block coefficients = Transform(samples);
        std::array<int, 64> q{};
        for (size_t k = 0; k < 64; ++k) {
            const size_t i = kZigZag[k];
            q[k] = static_cast<int>(std::lround(coefficients[i] / quant_[i]));
        }

        const int diff = q[0] - previousDc_;
        previousDc_ = q[0];
        const int dcCategory = Category(diff);
        Symbol(dc_, static_cast<uint8_t>(dcCategory));
        bits_.Put(ExtraBits(diff, dcCategory), dcCategory);

        int run = 0;
        for (size_t k = 1; k < 64; ++k) {
            if (q[k] == 0) {
                ++run;
                continue;
            }
            for (; run > 15; run -= 16)
                Symbol(ac_, 0xF0);  // sixteen zeros
            const int category = Category(q[k]);
            Symbol(ac_, static_cast<uint8_t>(run << 4 | category));
            bits_.Put(ExtraBits(q[k], category), category);
            run = 0;
        }
        if (run > 0)
            Symbol(ac_, 0x00);  // end of block
    }

private:
    void Symbol(const HuffmanCodes &codes, uint8_t symbol)
    {
        bits_.Put(codes.code[symbol], codes.length[symbol]);
    }

    // The forward DCT of T.81 A.3.3, row by row then column by column.
    static Block Transform(const Block &in)
    {
        static const std::array<float, 64> kCos = [] {
            std::array<float, 64> c{};
            for (int u = 0; u < 8; ++u)
                for (int x = 0; x < 8; ++x)
                    c[u * 8 + x] = static_cast<float>(
                        (u == 0 ? std::numbers::sqrt2 / 2 : 1.0) *
                        std::cos((2 * x + 1) * u * std::numbers::pi / 16) / 2);
            return c;
        }();
        Block rows{}, out{};
        for (int y = 0; y < 8; ++y)
            for (int u = 0; u < 8; ++u) {
                float sum = 0;
                for (int x = 0; x < 8; ++x)
                    sum += kCos[u * 8 + x] * in[y * 8 + x];
                rows[y * 8 + u] = sum;
            }
        for (int u = 0; u < 8; ++u)
            for (int v = 0; v < 8; ++v) {
                float sum = 0;
                for (int y = 0; y < 8; ++y)
                    sum += kCos[v * 8 + y] * rows[y * 8 + u];
                out[v * 8 + u] = sum;
            }
        return out;
    }

    BitWriter &bits_;
    HuffmanCodes dc_;
    HuffmanCodes ac_;
    const std::array<uint8_t, 64> &quant_;
    int previousDc_ = 0;
};

std::array<uint8_t, 64> Scaled(const std::array<uint8_t, 64> &table, int quality)
{
    quality = std::clamp(quality, 1, 100);
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::array<uint8_t, 64> out{};
    for (size_t i = 0; i < 64; ++i)
        out[i] = static_cast<uint8_t>(std::clamp((table[i] * scale + 50) / 100, 1, 255));
    return out;
}

void Put16(Bytes &out, size_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void Marker(Bytes &out, uint8_t code, size_t payload)
{
    out.push_back(0xFF);
    out.push_back(code);
    Put16(out, payload + 2);  // the length counts itself
}

void QuantTable(Bytes &out, uint8_t id, const std::array<uint8_t, 64> &table)
{
    out.push_back(id);  // 8-bit precision
    for (uint8_t i : kZigZag)
        out.push_back(table[i]);
}

void HuffmanTable(Bytes &out, uint8_t classAndId, const HuffmanSpec &spec)
{
    out.push_back(classAndId);
    out.insert(out.end(), spec.counts.begin(), spec.counts.end());
    out.insert(out.end(), spec.symbols.begin(), spec.symbols.end());
}

struct Planes {
    int width, height;  // rounded up to whole 16x16 units
    std::vector<float> y, cb, cr;
};

// YCbCr as JFIF defines it, level-shifted by 128; the image is extended to
// whole 16x16 units by repeating its last column and row.
Planes ToPlanes(const RgbImage &image)
{
    Planes p;
    p.width = (image.width + 15) / 16 * 16;
    p.height = (image.height + 15) / 16 * 16;
    const size_t n = static_cast<size_t>(p.width) * p.height;
    p.y.resize(n);
    p.cb.resize(n);
    p.cr.resize(n);
    for (int row = 0; row < p.height; ++row)
        for (int col = 0; col < p.width; ++col) {
            const uint8_t *px = image.At(std::min(col, image.width - 1), std::min(row, image.height - 1));
            const float r = px[0], g = px[1], b = px[2];
            const size_t i = static_cast<size_t>(row) * p.width + col;
            p.y[i] = 0.299f * r + 0.587f * g + 0.114f * b - 128;
            p.cb[i] = -0.168736f * r - 0.331264f * g + 0.5f * b;
            p.cr[i] = 0.5f * r - 0.418688f * g - 0.081312f * b;
        }
    return p;
}

} // namespace

Bytes EncodeJpeg(const RgbImage &image, int quality)
{
    if (image.width <= 0 || image.height <= 0 || image.width > 0xFFFF || image.height > 0xFFFF)
        return {};
    const auto lumaQuant = Scaled(kLumaQuant, quality);
    const auto chromaQuant = Scaled(kChromaQuant, quality);

    Bytes out = {0xFF, 0xD8};
    Marker(out, 0xE0, 14);  // APP0: JFIF 1.01, no density, no thumbnail
    for (int b : {0x4A, 0x46, 0x49, 0x46, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0})  // "JFIF"
        out.push_back(static_cast<uint8_t>(b));
    Marker(out, 0xDB, 2 * 65);
    QuantTable(out, 0, lumaQuant);
    QuantTable(out, 1, chromaQuant);
    Marker(out, 0xC0, 15);  // SOF0: baseline, 8 bits, three components
    out.push_back(8);
    Put16(out, static_cast<size_t>(image.height));
    Put16(out, static_cast<size_t>(image.width));
    out.push_back(3);
    for (int b : {1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1})  // Y 2x2, Cb and Cr 1x1
        out.push_back(static_cast<uint8_t>(b));
    size_t tables = 0;
    for (const HuffmanSpec *spec : {&kLumaDc, &kLumaAc, &kChromaDc, &kChromaAc})
        tables += 17 + spec->symbols.size();
    Marker(out, 0xC4, tables);
    HuffmanTable(out, 0x00, kLumaDc);
    HuffmanTable(out, 0x10, kLumaAc);
    HuffmanTable(out, 0x01, kChromaDc);
    HuffmanTable(out, 0x11, kChromaAc);
    Marker(out, 0xDA, 10);  // SOS: the three components, full spectrum
    for (int b : {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0})
        out.push_back(static_cast<uint8_t>(b));

    const Planes p = ToPlanes(image);
    BitWriter bits(out);
    BlockCoder luma(bits, kLumaDc, kLumaAc, lumaQuant);
    BlockCoder cb(bits, kChromaDc, kChromaAc, chromaQuant);
    BlockCoder cr(bits, kChromaDc, kChromaAc, chromaQuant);
    for (int my = 0; my < p.height; my += 16)
        for (int mx = 0; mx < p.width; mx += 16) {
            for (int by = 0; by < 16; by += 8)
                for (int bx = 0; bx < 16; bx += 8) {
                    Block block{};
                    for (int y = 0; y < 8; ++y)
                        for (int x = 0; x < 8; ++x)
                            block[y * 8 + x] = p.y[static_cast<size_t>(my + by + y) * p.width + mx + bx + x];
                    luma.Code(block);
                }
            // Chroma: each sample the mean of a 2x2 square of the unit.
            Block blue{}, red{};
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    float sb = 0, sr = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx) {
                            const size_t i = static_cast<size_t>(my + 2 * y + dy) * p.width + mx + 2 * x + dx;
                            sb += p.cb[i];
                            sr += p.cr[i];
                        }
                    blue[y * 8 + x] = sb / 4;
                    red[y * 8 + x] = sr / 4;
                }
            cb.Code(blue);
            cr.Code(red);
        }
    bits.Flush();
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

} // namespace vreader
