// The photo transfer's plan for any length a card may announce: the chunks
// cover the photo exactly, in order, none larger than one READ BINARY, and
// the progress texts never fail.
#include "smartcard/cardholder.h"

#include <cstddef>
#include <cstdint>

using namespace pelmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int length = data[0] * 256 + data[1]; // as the card's two length bytes

    const auto plan = PhotoChunkPlan(length);
    if (length >= kMinPhotoLength && length <= kMaxPhotoLength) {
        int next = kPhotoDataOffset;
        for (const PhotoChunk &chunk : plan) {
            if (chunk.offset != next || chunk.count <= 0 || chunk.count > kPhotoChunkBytes)
                __builtin_trap();
            (void)ReadBinaryApdu(chunk.offset, chunk.count);
            next += chunk.count;
            (void)PhotoAmountText(next - kPhotoDataOffset);
        }
        if (next != kPhotoDataOffset + length)
            __builtin_trap();
        (void)PhotoProgressMaximum(length);
    }
    (void)PhotoAmountText(length);
    return 0;
}
