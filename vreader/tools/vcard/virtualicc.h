#pragma once
// A demo card of the virtual reader as vpcd sees a card: it is powered on,
// reset and off by control codes, gives its ATR when asked, and answers
// command APDUs exactly as the card answers them in the virtual reader
// (the same ChipCard), or as a contactless card in a reader's field
// (picc.h). Two test modes make it behave like a T=0 card that needs its
// reader's help, one has it leave the reader in the middle, and one has it
// give a reply far longer than any caller's buffer.

#include "card/chipcard.h"
#include "picc.h"

#include <optional>

namespace vreader::vicc {

struct Modes {
    // READ BINARY answers 61xx; the data follow with GET RESPONSE.
    bool getResponse = false;
    // Each READ BINARY is refused once with 6Cxx, xx the exact length it
    // gives; the command repeated with that Le is answered.
    bool resendLe = false;
    // The card leaves when command APDU number N (from 1) arrives, before
    // answering it; 0: never.
    int pullAfter = 0;
    // Command APDU number N (from 1) is answered with kLongReplyBytes of
    // data and 90 00, in 61xx parts (GET RESPONSE fetches them, as from a
    // T=0 card); 0: never.
    int longReply = 0;
};

// The data of the long reply: more than the 4096 bytes the program takes
// and within the 256 GET RESPONSE fetches a PC/SC exchange makes.
constexpr size_t kLongReplyBytes = 65000;

class VirtualIcc {
public:
    VirtualIcc(ChipRef chip, Modes modes) : chip_(std::move(chip)), modes_(modes) {}
    // The read modes do not apply to a contactless card; pullAfter does.
    VirtualIcc(Picc picc, Modes modes) : picc_(std::move(picc)), modes_(modes) {}

    enum class Step { Answer, Silent, Leave };
    // One message from vpcd: a control code (one byte) or a command APDU.
    // Answer: `answer` goes back to vpcd; Silent: nothing does; Leave: the
    // card is pulled out.
    Step Handle(const Bytes &message, Bytes &answer);

private:
    Bytes Respond(const Bytes &command);
    // The first part of `response` (61xx), the rest kept for GET RESPONSE.
    Bytes InParts(Bytes response);
    Bytes NextPart(const Bytes &getResponse);
    Bytes ReadOnceMore(const Bytes &command);

    ChipRef chip_;
    std::optional<Picc> picc_;
    Modes modes_;
    std::optional<ChipCard> powered_;
    int commands_ = 0;
    Bytes waiting_; // a reply in parts: the data (and status word) still to fetch
    Bytes refused_; // resendLe: the command last refused, with the Le it should carry
};

} // namespace vreader::vicc
