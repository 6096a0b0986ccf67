#pragma once
// The MSR605/MSR206 family's serial protocol, as its programmer's manual
// gives it: each command is ESC and a letter, each reply starts with ESC.
//
//   ESC e            communication test      -> ESC y
//   ESC a            reset                   -> nothing
//   ESC t            model                   -> ESC [model] S
//   ESC v            firmware version        -> ESC [version text]
//   ESC x / ESC y    high / low coercivity   -> ESC 0
//   ESC z L13 L2     leading zeros           -> ESC 0
//   ESC r            ISO read, per swipe     -> [data block] ESC [status]
//   ESC w [block]    ISO write, per swipe    -> ESC [status]
//
// The data block: ESC s, then ESC 01 [track 1] ESC 02 [track 2] ESC 03
// [track 3] (a track the reader has no head for is left out, an empty
// one is its tag alone), then ? FS. Status: '0' ok, '1' read or write
// error, '2' command format error, '4' invalid command, '9' invalid card
// swipe in write mode (card moving error).

#include "bytes.h"
#include "model/stripe.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vreader::msr {

inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kFs = 0x1C;

enum Status : uint8_t {
    kStatusOk = '0',
    kStatusReadWriteError = '1',
    kStatusFormatError = '2',
    kStatusInvalidCommand = '4',
    kStatusInvalidSwipe = '9',
};

// The status byte in words, for a failed write's reason.
std::string StatusText(uint8_t status);

inline Bytes Command(char letter)
{
    return Bytes{kEsc, static_cast<uint8_t>(letter)};
}
Bytes LeadingZerosCommand(uint8_t track13, uint8_t track2);
// The data block of three tracks' texts (without sentinels; the reader
// adds them as it records).
Bytes DataBlock(const std::array<std::string, 3> &texts);
inline Bytes WriteCommand(const std::array<std::string, 3> &texts)
{
    Bytes command = Command('w');
    const Bytes block = DataBlock(texts);
    command.insert(command.end(), block.begin(), block.end());
    return command;
}

// What a stream of bytes holds at its start.
enum class Parsed { Incomplete, Complete, Malformed };

// A reply to ESC r: the tracks as the reader sent them, and its status.
struct ReadReply {
    std::array<std::string, 3> tracks;
    uint8_t status = kStatusOk;
};

// A read reply at the start of `bytes`; `used` is how many bytes it took
// when Complete, and how many to drop to resynchronise when Malformed.
Parsed ParseReadReply(const Bytes &bytes, ReadReply &reply, size_t &used);
// A data block (as ESC w carries it) at the start of `bytes`: the texts.
Parsed ParseDataBlock(const Bytes &bytes, std::array<std::string, 3> &texts, size_t &used);

// What the program gets of a read: the tracks with their sentinels in the
// head's layout (track 3 marked "+"), the tracks the reader could not read
// as decode errors.
StripeRead ReadOf(const ReadReply &reply);

} // namespace vreader::msr
