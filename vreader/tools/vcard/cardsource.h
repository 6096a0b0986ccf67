#pragma once
// The chip of a demo card, found by its id in a configuration of the
// virtual reader (the built-in one, or a file in the same format), read by
// the reader's own configuration code.

#include "card/chipdefinition.h"

#include <string>
#include <string_view>

namespace vreader::vicc {

// Throws std::exception, saying why, when the configuration is unusable or
// has no card of that id with a chip.
ChipRef ChipOfCard(std::string_view configText, const std::string &id);

} // namespace vreader::vicc
