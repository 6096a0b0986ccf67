#include "hid/swipedecoder.h"

#include <linux/input-event-codes.h>

#include <utility>

namespace vreader::hid {

namespace {

bool StartSentinel(char c)
{
    return c == '%' || c == ';' || c == '+';
}

// Whether the track's data (between its sentinels) can be on a stripe:
// track 1 records six-bit characters (space to "_"), tracks 2 and 3
// four-bit ones (digits and : < = >), none of them a sentinel.
bool Recordable(int track, std::string_view data)
{
    for (char c : data) {
        if (c == '?' || c == '%')
            return false;
        if (track == 1 ? (c < 0x20 || c > 0x5F) : (c < 0x30 || c > 0x3F || c == ';'))
            return false;
    }
    return true;
}

} // namespace

StripeRead SplitTracks(std::string_view typed)
{
    StripeRead read;
    int open = 0; // the track being typed; 0: between tracks
    std::string text;
    const auto close = [&](bool ended) {
        if (open == 0)
            return;
        const std::string_view data = std::string_view(text).substr(1, text.size() - (ended ? 2 : 1));
        // Readers report a track they could not read as "E" between its
        // sentinels.
        if (ended && data != "E" && Recordable(open, data))
            read.tracks[static_cast<size_t>(open - 1)] = text;
        else
            read.decodeErrors |= TrackBit(open);
        open = 0;
        text.clear();
    };
    for (char c : typed) {
        // A start sentinel inside a track means its end sentinel was lost:
        // readers never send one as data.
        if (StartSentinel(c)) {
            close(false);
            // ";" is track 2, or track 3 when track 2 has been; "+" is track 3.
            const bool track2Seen = !read.tracks[1].empty() || (read.decodeErrors & TrackBit(2));
            open = c == '%' ? 1 : (c == '+' || track2Seen) ? 3 : 2;
            text = std::string(1, c);
            continue;
        }
        if (open == 0)
            continue; // between tracks nothing belongs to the card
        text.push_back(c);
        if (c == '?')
            close(true);
    }
    close(false);
    // The head's layout: track 3 with "+", as the virtual reader delivers it.
    if (!read.tracks[2].empty())
        read.tracks[2][0] = '+';
    read.format = FormatOf(read.tracks, read.decodeErrors);
    return read;
}

std::optional<StripeRead> SwipeDecoder::Key(uint16_t code, int32_t value)
{
    const bool down = value != 0;
    switch (code) {
    case KEY_LEFTSHIFT: shiftLeft_ = down; return std::nullopt;
    case KEY_RIGHTSHIFT: shiftRight_ = down; return std::nullopt;
    case KEY_RIGHTALT: altGr_ = down; return std::nullopt;
    default: break;
    }
    // Characters come with the press; a held key's repeats are not typing.
    if (value != 1)
        return std::nullopt;
    if (code == KEY_ENTER || code == KEY_KPENTER) {
        if (typed_.empty())
            return std::nullopt;
        afterDeadKey_ = false;
        return SplitTracks(std::exchange(typed_, {}));
    }
    // Other modifiers and locks give no character.
    if (code == KEY_LEFTCTRL || code == KEY_RIGHTCTRL || code == KEY_LEFTALT || code == KEY_LEFTMETA ||
        code == KEY_RIGHTMETA || code == KEY_CAPSLOCK || code == KEY_NUMLOCK)
        return std::nullopt;
    const Level level = altGr_ ? Level::AltGr : (shiftLeft_ || shiftRight_) ? Level::Shift : Level::Plain;
    const std::optional<KeyCharacter> key = layout_->Character(code, level);
    if (afterDeadKey_ && code == KEY_SPACE && level == Level::Plain) {
        afterDeadKey_ = false;
        return std::nullopt;
    }
    afterDeadKey_ = key && key->dead;
    typed_.push_back(key ? key->character : kUnknownKey);
    return std::nullopt;
}

std::optional<StripeRead> SwipeDecoder::Cut()
{
    afterDeadKey_ = false;
    shiftLeft_ = shiftRight_ = altGr_ = false;
    if (typed_.empty())
        return std::nullopt;
    return SplitTracks(std::exchange(typed_, {}));
}

} // namespace vreader::hid
