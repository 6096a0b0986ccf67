#pragma once
// Pure functions that turn what the magnetic reader and the contactless unit
// send into the texts the magnetic-stripe area shows. No widgets here: every
// function takes bytes and returns text, so each rule can be checked alone.

#include "base/hex.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace pelmora {

// --- display -----------------------------------------------------------------

// A track line label holds 100 characters; a longer track goes on to the
// second line.
constexpr int kTrackLineChars = 100;

struct TrackLines {
    QString first;
    std::optional<QString> second; // nullopt: the second line is not written

    bool operator==(const TrackLines &) const = default;
};

// The two-line rule: below 100 characters only the first line is written;
// from 100 on, the first line takes 100 characters and the second the rest
// (an empty text at exactly 100).
TrackLines SplitTrackLines(const QString &text);

// Device bytes as text, one character per byte (zero bytes included).
QString BytesToText(const QByteArray &bytes);

// --- read result -------------------------------------------------------------

// The read result of the magnetic reader's fetch: a header of five bytes
// (decode errors, card format, three track lengths) followed by the track
// data back to back. Header fields the reply does not reach are nullopt; a
// track is nullopt when it is not to be written (length 0 or no length).
struct MagReadResult {
    std::optional<uint8_t> DecodeErrors;
    std::optional<uint8_t> CardType;
    std::array<std::optional<QByteArray>, 3> Tracks;

    bool operator==(const MagReadResult &) const = default;
};

constexpr uint8_t kCardTypeNothingRead = 6;

MagReadResult ParseMagReadResult(const QByteArray &reply);

// The list of tracks that failed to decode ("Track 1, Track 3"); empty for
// 0 and for 8..255.
QString DecodeErrorList(uint8_t decodeErrors);
// "Track Decode Error: " followed by the list.
QString DecodeErrorText(uint8_t decodeErrors);

// The read status shown for a read result: "No Read Occured" when nothing
// was read, "Good Read" without decode errors, else DecodeErrorText;
// nothing when the reply does not reach the decode error byte.
std::optional<QString> ReadStatusText(const MagReadResult &result);

// The card format shown for a format code; nullopt for 7..255, which leave
// the format label as it was.
std::optional<QString> CardFormatText(uint8_t cardType);

// --- notifications -----------------------------------------------------------

// One track of sentinel-delimited track text, start and end sentinel
// included: 1 "%", 2 ";", 3 "+" (or "#" when there is no "+"), 4 "#", 5 "!",
// each ended by the first "?" from its start on; 0 gives the whole text,
// other numbers and missing sentinels an empty one.
QByteArray GetTrack(int16_t TrackNum, const QByteArray &InString);

// Packed-decimal track 2 data as digits: each digit stays, the field
// separator D becomes "=", the other nibbles (A, B, C, E, F) are dropped.
QString Track2Digits(const QByteArray &value);

// The value of the first item tagged `tag0 tag1` anywhere in contactless
// data: the L bytes after its length byte, or fewer when the data end first.
std::optional<QByteArray> FindContactlessItem(const QByteArray &data, uint8_t tag0, uint8_t tag1);

// A card identifier as "04 A1 ": two upper-case hex digits and a space per byte.
QString IdentifierText(const QByteArray &id);

} // namespace pelmora
