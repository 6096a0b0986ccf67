#pragma once
// The chip of a demo card, found by its id in a configuration of the
// virtual reader (the built-in one, or a file in the same format), read by
// the reader's own configuration code.

#include "card/chipdefinition.h"

#include <string>
#include <string_view>
#include <vector>

namespace vreader::vicc {

// Throws std::exception, saying why, when the configuration is unusable or
// has no card of that id with a chip.
ChipRef ChipOfCard(std::string_view configText, const std::string &id);

// The cards with a chip in a configuration, in its order: their ids and
// labels. Throws as ChipOfCard does on an unusable configuration.
struct CardListing {
    std::string id;
    std::string label;
};
std::vector<CardListing> ChipCards(std::string_view configText);

} // namespace vreader::vicc
