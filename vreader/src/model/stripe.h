#pragma once
// What the reader makes of one pass of a card's stripe over the head: the
// tracks it decoded, the tracks it could not decode, and the card format it
// derives from the track contents. Also the encoder's rules for the texts it
// is given to write.

#include "bytes.h"
#include "card/magneticstripe.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vreader {

// Card format codes of the read result and of a swipe notification.
enum CardFormat : uint8_t {
    kFormatIsoAba = 0,
    kFormatAamva = 1,
    kFormatCalifornia = 2,
    kFormatBlank = 3,
    kFormatNonStandard = 4,
    kFormatUndetermined = 5,
    kFormatNoneRead = 6,
};

// One pass of a card over the head.
struct StripeRead {
    uint8_t decodeErrors = 0;
    uint8_t format = kFormatNoneRead;
    std::array<std::string, 3> tracks; // a track that failed to decode is empty
};

// The pass `pass` (1: the first since the card was inserted) of a card; a
// card without a stripe (null) reads as blank.
StripeRead ReadPass(const Stripe *stripe, int pass);

// The card format of decoded tracks.
uint8_t FormatOf(const std::array<std::string, 3> &tracks, uint8_t decodeErrors);

// The read result (magnetic reader function 129): decode errors, format,
// the three track lengths, then the track data back to back.
Bytes ReadResultBytes(const StripeRead &read);

// A swipe notification (component 13): the same two leading bytes as the
// read result (decode errors, format), then the decoded tracks with their
// sentinels, one after the other.
Bytes SwipeNotificationBytes(const StripeRead &read);

// The encoder. Data characters a track can record, at most this many.
size_t TrackCapacity(int track);
bool EncodableText(int track, std::string_view text);
// A track to write, as the write-data function takes it: the track number,
// a byte 00, then the text. A text the encoder cannot record is refused
// whole.
struct TrackToWrite {
    int track = 0;
    std::string text;
};
std::optional<TrackToWrite> ParseTrackToWrite(const Bytes &input);
// A written track as the head delivers it afterwards: the encoder frames
// the text with the track's start sentinel and "?"; the reader marks track
// 3 with "+". An empty text erases the track.
std::string EncodedTrack(int track, std::string_view text);

} // namespace vreader
