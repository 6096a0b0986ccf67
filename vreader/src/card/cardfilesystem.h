#pragma once
// The files of a chip as ISO 7816-4 sees them: elementary files with
// transparent structure under one directory, a current EF, SELECT by file
// identifier and READ BINARY by offset or by short file identifier.

#include "card/chipdefinition.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vreader {

// Status words (SW1 SW2) of ISO 7816-4 that the demo cards answer with.
namespace sw {
inline constexpr uint16_t kOk = 0x9000;
inline constexpr uint16_t kEndReached = 0x6282;  // fewer bytes than asked: end of the file
inline constexpr uint16_t kWrongLength = 0x6700; // Lc or Le missing, present or inconsistent
inline constexpr uint16_t kNoCurrentEf = 0x6986; // command not allowed: no EF selected
inline constexpr uint16_t kFileNotFound = 0x6A82;
inline constexpr uint16_t kWrongP1P2 = 0x6A86;
inline constexpr uint16_t kLcInconsistent = 0x6A87; // Lc does not suit P1 P2
inline constexpr uint16_t kOffsetOutside = 0x6B00;  // offset at or beyond the end of the EF
inline constexpr uint16_t kWrongLe = 0x6C00;        // SW2: the exact length available
inline constexpr uint16_t kInsUnknown = 0x6D00;
inline constexpr uint16_t kClaUnknown = 0x6E00;
} // namespace sw

// A response APDU: data, then the status word.
struct CardAnswer {
    Bytes data;
    uint16_t sw = sw::kOk;

    Bytes Encoded() const;
};

class CardFileSystem {
public:
    // The files stay owned by the chip's description.
    explicit CardFileSystem(const std::vector<ElementaryFile> &files) : files_(&files) {}

    // 3F00 selects the master file, leaving no current EF; a file that is
    // not there leaves the current EF as it was.
    uint16_t Select(uint16_t id);
    // Reads `wanted` bytes (1..256) at `offset` of the current EF or, with
    // `sfi`, of that file, which then becomes the current EF. Asking for
    // more than the file holds gives what there is with 62 82, or, on a
    // card that insists on an exact Le, 6C and the length available.
    CardAnswer ReadBinary(std::optional<uint8_t> sfi, size_t offset, size_t wanted, bool exactLe);

private:
    const std::vector<ElementaryFile> *files_;
    const ElementaryFile *current_ = nullptr;
};

} // namespace vreader
