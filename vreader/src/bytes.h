#pragma once
// Byte strings as the reader sends and receives them, and the request and
// reply that travel between the C interface and the reader model.

#include "kvo/contract.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vreader {

using Bytes = std::vector<uint8_t>;

// What one get, set or call asks of the reader.
struct Command {
    int32_t component = 0;
    int32_t function = 0;
    int32_t property = 0;
    int32_t form = 0;
    Bytes input;
};

// The reader's answer: a result code, for calls a completion status, and
// the reply bytes (a text reply carries its terminating zero).
struct Reply {
    int32_t code = 0;
    int32_t status = 0;
    Bytes data;
};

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
    const uint32_t v = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                       uint32_t(bytes[3]) << 24;
    return static_cast<int32_t>(v);
}

// Text as the reader returns it: the characters and a terminating zero.
inline Bytes TextBytes(std::string_view text)
{
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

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

} // namespace vreader
