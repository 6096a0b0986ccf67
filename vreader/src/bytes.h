#pragma once
// Byte strings as the reader sends and receives them: integers, text and
// hex digits in and out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vreader {

using Bytes = std::vector<uint8_t>;

// Integers travel least significant byte first.
inline Bytes Int32Bytes(int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// The int32 in the first four bytes; 0 when there are fewer.
inline int32_t Int32Of(const Bytes &bytes)
{
    if (bytes.size() < 4)
        return 0;
    const uint32_t v =
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return static_cast<int32_t>(v);
}

// Text as the reader returns it: the characters and a terminating zero.
inline Bytes TextBytes(std::string_view text)
{
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// Upper-case hex digits, two a byte, no blanks.
inline std::string HexOf(const Bytes &bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 0x0F]);
    }
    return hex;
}

// Hex digits in pairs, either case; blanks may separate the pairs ("3B 02
// 14 50", "3B021450"). Nothing for anything else.
inline std::optional<Bytes> BytesOfHex(std::string_view text)
{
    const auto digit = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    Bytes bytes;
    size_t i = 0;
    while (i < text.size()) {
        if (blank(text[i])) {
            ++i;
            continue;
        }
        if (i + 1 >= text.size() || blank(text[i + 1]))
            return std::nullopt;
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
        i += 2;
    }
    return bytes;
}

} // namespace vreader
