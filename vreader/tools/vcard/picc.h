#pragma once
// Contactless cards as a PC/SC reader's contactless field presents them:
// the ATR the reader builds for the card, and the reader's own GET DATA
// command, which answers the card's identifier (FF CA 00 00) and, for an
// ISO 14443-4 card, its ATS (FF CA 01 00). vpcd's second reader plays the
// field of a dual-interface reader with them.

#include "bytes.h"

#include <optional>
#include <string>
#include <vector>

namespace vreader::vicc {

struct Picc {
    std::string id;
    std::string label;
    Bytes atr;
    Bytes uid;
    std::optional<Bytes> ats; // ISO 14443-4 cards

    // The reply to a command APDU (data, SW1, SW2).
    Bytes Respond(const Bytes &command) const;
};

// The cards the tool knows, by id ("picc_...").
const std::vector<Picc> &Piccs();
std::optional<Picc> PiccOf(const std::string &id);

} // namespace vreader::vicc
