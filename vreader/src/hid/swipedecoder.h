#pragma once
// A keyboard-wedge reader's swipe from its key events: the keys are turned
// into characters under the reader's keyboard layout, and the characters
// into tracks by their sentinels (% ... ? track 1, ; ... ? track 2, + ... ?
// or a second ; ... ? track 3); Enter ends the swipe.
//
// A track that ends without its end sentinel (the next start sentinel, the
// Enter or the end of the stream come first), that holds a character no
// track records, that the layout gives no character for, or that the
// reader itself marks as unreadable ("E" alone, as many readers send) is a
// decode error of that track, with no data.

#include "hid/keylayout.h"
#include "model/stripe.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vreader::hid {

// Stands in the typed text for a key the layout gives no character for.
inline constexpr char kUnknownKey = '\x01';

// The tracks of one swipe's typed text (Enter excluded).
StripeRead SplitTracks(std::string_view typed);

class SwipeDecoder {
public:
    explicit SwipeDecoder(const KeyLayout &layout) : layout_(&layout) {}

    // One key event (EV_KEY: code, value 1 pressed, 0 released, 2 repeated);
    // the swipe it ends, at Enter.
    std::optional<StripeRead> Key(uint16_t code, int32_t value);
    // The stream stopped (the recording ended, the reader was unplugged):
    // the swipe typed so far, if any key of it came.
    std::optional<StripeRead> Cut();
    // Whether a swipe has begun and not ended.
    bool Midway() const { return !typed_.empty(); }

private:
    const KeyLayout *layout_;
    bool shiftLeft_ = false;
    bool shiftRight_ = false;
    bool altGr_ = false;
    bool afterDeadKey_ = false;
    std::string typed_;
};

} // namespace vreader::hid
