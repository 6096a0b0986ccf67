#include "msr/protocol.h"

namespace vreader::msr {

std::string StatusText(uint8_t status)
{
    switch (status) {
    case kStatusOk: return "ok";
    case kStatusReadWriteError: return "read or write error";
    case kStatusFormatError: return "command format error";
    case kStatusInvalidCommand: return "invalid command";
    case kStatusInvalidSwipe: return "invalid card swipe";
    default: return "status " + std::to_string(status);
    }
}

Bytes LeadingZerosCommand(uint8_t track13, uint8_t track2)
{
    Bytes command = Command('z');
    command.push_back(track13);
    command.push_back(track2);
    return command;
}

Bytes DataBlock(const std::array<std::string, 3> &texts)
{
    Bytes block = {kEsc, 's'};
    for (uint8_t track = 1; track <= 3; ++track) {
        block.push_back(kEsc);
        block.push_back(track);
        const std::string &text = texts[track - 1];
        block.insert(block.end(), text.begin(), text.end());
    }
    block.push_back('?');
    block.push_back(kFs);
    return block;
}

Parsed ParseDataBlock(const Bytes &bytes, std::array<std::string, 3> &texts, size_t &used)
{
    texts = {};
    used = 0;
    // Up to ESC s; a byte that cannot start one is dropped.
    if (bytes.empty())
        return Parsed::Incomplete;
    if (bytes[0] != kEsc) {
        used = 1;
        return Parsed::Malformed;
    }
    if (bytes.size() < 2)
        return Parsed::Incomplete;
    if (bytes[1] != 's') {
        used = 1;
        return Parsed::Malformed;
    }
    size_t at = 2;
    int track = 0; // the track whose data are coming; 0 before the first tag
    int lastTrack = 0;
    for (;;) {
        if (at >= bytes.size())
            return Parsed::Incomplete;
        const uint8_t b = bytes[at];
        if (b == kEsc) {
            if (at + 1 >= bytes.size())
                return Parsed::Incomplete;
            const uint8_t tag = bytes[at + 1];
            // Tags come in order, each once.
            if (tag < 1 || tag > 3 || tag <= lastTrack) {
                used = at;
                return Parsed::Malformed;
            }
            track = lastTrack = tag;
            at += 2;
            continue;
        }
        if (b == kFs) {
            // The block ends with "?" FS; that "?" is the block's, not the
            // last track's end sentinel.
            if (at < 3 || bytes[at - 1] != '?') {
                used = at + 1;
                return Parsed::Malformed;
            }
            if (track > 0) {
                std::string &text = texts[static_cast<size_t>(track - 1)];
                if (!text.empty())
                    text.pop_back();
            }
            used = at + 1;
            return Parsed::Complete;
        }
        if (track == 0) {
            used = at + 1;
            return Parsed::Malformed;
        }
        texts[static_cast<size_t>(track - 1)].push_back(static_cast<char>(b));
        ++at;
    }
}

Parsed ParseReadReply(const Bytes &bytes, ReadReply &reply, size_t &used)
{
    reply = {};
    // A read that failed outright may come as a status alone.
    if (bytes.size() >= 2 && bytes[0] == kEsc && bytes[1] != 's') {
        reply.status = bytes[1];
        used = 2;
        return Parsed::Complete;
    }
    const Parsed block = ParseDataBlock(bytes, reply.tracks, used);
    if (block != Parsed::Complete)
        return block;
    if (bytes.size() < used + 2)
        return Parsed::Incomplete;
    if (bytes[used] != kEsc) {
        used += 1;
        return Parsed::Malformed;
    }
    reply.status = bytes[used + 1];
    used += 2;
    return Parsed::Complete;
}

StripeRead ReadOf(const ReadReply &reply)
{
    static constexpr char kStart[] = {'%', ';', '+'};
    StripeRead read;
    for (int track = 1; track <= 3; ++track) {
        std::string text = reply.tracks[static_cast<size_t>(track - 1)];
        if (text.empty()) {
            // With an error status the reader does not say which track it
            // could not read: the ones that came without data.
            if (reply.status != kStatusOk)
                read.decodeErrors |= TrackBit(track);
            continue;
        }
        // Readers send each track with its sentinels (track 3 with ";"),
        // some firmware without; the head's layout marks track 3 with "+".
        if (text.front() == kStart[track - 1] || text.front() == ';')
            text.erase(0, 1);
        if (!text.empty() && text.back() == '?')
            text.pop_back();
        read.tracks[static_cast<size_t>(track - 1)] = kStart[track - 1] + text + '?';
    }
    read.format = FormatOf(read.tracks, read.decodeErrors);
    return read;
}

} // namespace vreader::msr
