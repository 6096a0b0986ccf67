#pragma once
// The request and the reply that travel between the C interface and the
// readers behind it.

#include "bytes.h"

#include <cstdint>

namespace vreader {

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

} // namespace vreader
