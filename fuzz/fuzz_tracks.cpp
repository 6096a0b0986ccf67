// What the magnetic reader and the contactless unit send, through every
// function that turns it into text for the stripe area.
#include "magstripe/tracks.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

using namespace pelmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    const MagReadResult result = ParseMagReadResult(bytes);
    if (result.DecodeErrors)
        (void)DecodeErrorText(*result.DecodeErrors);
    if (result.CardType)
        (void)CardFormatText(*result.CardType);
    for (const auto &track : result.Tracks)
        if (track)
            (void)SplitTrackLines(BytesToText(*track));

    for (int16_t n = -1; n <= 6; ++n)
        (void)SplitTrackLines(BytesToText(GetTrack(n, bytes)));

    (void)Track2Digits(bytes);
    (void)IdentifierText(bytes);
    if (size >= 2) {
        const QByteArray items = bytes.mid(2);
        if (const auto item = FindContactlessItem(items, data[0], data[1]))
            (void)IdentifierText(*item);
    }
    return 0;
}
