#pragma once
// Reading the chip of a card ("chip" of a card in the configuration) and an
// instance's contact interface ("sams", "lineBytesPerSecond"). README.md
// describes the fields. Both throw std::runtime_error, saying what is
// wrong, on a value they cannot use.

#include "card/chipdefinition.h"
#include "config/configuration.h"

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <string>

namespace vreader {

// The chip of a card object; null when it has none.
ChipRef ParseChip(const nlohmann::json &card, const std::string &where);

// The contact interface of an instance (its own fields merged over its
// model's); SAMs name cards with a chip.
ContactConfig ParseContact(const nlohmann::json &instance, const std::map<std::string, Card> &cards,
                           const std::string &where);

// The personal record file as the demo cards carry it: the text, padded
// with blanks to `size` bytes.
Bytes PersonalFile(const std::string &text, size_t size);

// The photo file: a two-byte length, most significant byte first, then the
// JPEG. `lengthField` replaces the true length in the first two bytes.
Bytes PhotoFile(const Bytes &jpeg, std::optional<uint16_t> lengthField);

} // namespace vreader
