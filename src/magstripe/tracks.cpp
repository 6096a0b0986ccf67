#include "magstripe/tracks.h"

#include <QChar>

namespace pelmora {

namespace {

// Read result header: offsets of its fields.
constexpr int kDecodeErrorsAt = 0;
constexpr int kCardTypeAt = 1;
constexpr int kTrackLengthsAt = 2;
constexpr int kTrackDataAt = 5;

std::optional<uint8_t> ByteAt(const QByteArray &bytes, qsizetype offset)
{
    if (offset < 0 || offset >= bytes.size())
        return std::nullopt;
    return static_cast<uint8_t>(bytes.at(offset));
}

} // namespace

TrackLines SplitTrackLines(const QString &text)
{
    if (text.size() < kTrackLineChars)
        return {text, std::nullopt};
    return {text.left(kTrackLineChars), text.mid(kTrackLineChars)};
}

QString BytesToText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

MagReadResult ParseMagReadResult(const QByteArray &reply)
{
    // A reply cut short is shown as far as it goes: a header field it does
    // not reach stays unknown (and is not shown), a track whose length byte
    // is missing counts as absent, and a track gets only the bytes that
    // arrived. Track positions still follow the announced lengths, so a
    // short track never pulls the next track's bytes into itself.
    MagReadResult r;
    r.DecodeErrors = ByteAt(reply, kDecodeErrorsAt);
    r.CardType = ByteAt(reply, kCardTypeAt);
    qsizetype position = kTrackDataAt;
    for (int track = 0; track < 3; ++track) {
        const std::optional<uint8_t> length = ByteAt(reply, kTrackLengthsAt + track);
        if (!length || *length == 0)
            continue;
        r.Tracks[size_t(track)] = position < reply.size() ? reply.mid(position, *length) : QByteArray();
        position += *length;
    }
    return r;
}

QString DecodeErrorList(uint8_t decodeErrors)
{
    // Indexed by the decode error bits (bit 0 track 1 ... bit 2 track 3); the
    // reader's own wording, "Track3" included.
    static const char *const lists[8] = {
        "",       "Track 1",          "Track 2",          "Track 1, Track 2",
        "Track3", "Track 1, Track 3", "Track 2, Track 3", "Track 1, Track 2, Track 3",
    };
    return decodeErrors < 8 ? QString::fromLatin1(lists[decodeErrors]) : QString();
}

QString DecodeErrorText(uint8_t decodeErrors)
{
    return QStringLiteral("Track Decode Error: ") + DecodeErrorList(decodeErrors);
}

std::optional<QString> ReadStatusText(const MagReadResult &result)
{
    if (result.CardType == kCardTypeNothingRead)
        return QStringLiteral("No Read Occured");
    if (!result.DecodeErrors)
        return std::nullopt;
    if (*result.DecodeErrors == 0)
        return QStringLiteral("Good Read");
    return DecodeErrorText(*result.DecodeErrors);
}

std::optional<QString> CardFormatText(uint8_t cardType)
{
    static const char *const formats[7] = {
        "ISO/ABA", "AAMVA Drivers License", "California Drivers Licence",
        "Blank",   "Non Standard",          "Undetermined",
        "None",
    };
    if (cardType >= 7)
        return std::nullopt;
    return QString::fromLatin1(formats[cardType]);
}

QByteArray GetTrack(int16_t TrackNum, const QByteArray &InString)
{
    if (TrackNum == 0)
        return InString;
    qsizetype start = -1;
    switch (TrackNum) {
    case 1: start = InString.indexOf('%'); break;
    case 2: start = InString.indexOf(';'); break;
    case 3:
        start = InString.indexOf('+');
        if (start < 0)
            start = InString.indexOf('#'); // track 3 in the alternative format
        break;
    case 4: start = InString.indexOf('#'); break;
    case 5: start = InString.indexOf('!'); break;
    default: return QByteArray();
    }
    if (start < 0)
        return QByteArray();
    const qsizetype end = InString.indexOf('?', start);
    if (end < 0)
        return QByteArray();
    return InString.mid(start, end - start + 1);
}

QString Track2Digits(const QByteArray &value)
{
    QString digits;
    for (const QChar ch : ConvertStringToHex(value)) {
        if (ch.isDigit())
            digits += ch;
        else if (ch == QLatin1Char('D'))
            digits += QLatin1Char('='); // the field separator of track 2
    }
    return digits;
}

std::optional<QByteArray> FindContactlessItem(const QByteArray &data, uint8_t tag0, uint8_t tag1)
{
    const char tag[2] = {static_cast<char>(tag0), static_cast<char>(tag1)};
    const qsizetype at = data.indexOf(QByteArrayView(tag, 2));
    if (at < 0)
        return std::nullopt;
    // A tag at the very end has lost its length byte: the item is there, but
    // with no value bytes.
    const std::optional<uint8_t> length = ByteAt(data, at + 2);
    if (!length)
        return QByteArray();
    return data.mid(at + 3, *length);
}

QString IdentifierText(const QByteArray &id)
{
    QString text;
    for (const char byte : id)
        text += HexByte(static_cast<uint8_t>(byte)) + QLatin1Char(' ');
    return text;
}

} // namespace pelmora
