#include "cardsource.h"

#include "config/chipconfig.h"
#include "config/configuration.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace vreader::vicc {

ChipRef ChipOfCard(std::string_view configText, const std::string &id)
{
    // The whole configuration must be one the reader would use.
    ParseConfiguration(configText);
    const nlohmann::json root = nlohmann::json::parse(configText.begin(), configText.end());
    const auto cards = root.find("cards");
    if (cards != root.end() && cards->is_array()) {
        for (const nlohmann::json &card : *cards) {
            if (card.value("id", std::string()) != id)
                continue;
            ChipRef chip = ParseChip(card, "card \"" + id + "\"");
            if (!chip)
                throw std::runtime_error("card \"" + id + "\" has no chip");
            return chip;
        }
    }
    throw std::runtime_error("there is no card \"" + id + "\"");
}

} // namespace vreader::vicc
