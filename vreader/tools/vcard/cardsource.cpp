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

std::vector<CardListing> ChipCards(std::string_view configText)
{
    ParseConfiguration(configText);
    const nlohmann::json root = nlohmann::json::parse(configText.begin(), configText.end());
    std::vector<CardListing> listed;
    const auto cards = root.find("cards");
    if (cards == root.end() || !cards->is_array())
        return listed;
    for (const nlohmann::json &card : *cards)
        if (card.is_object() && card.contains("chip"))
            listed.push_back({card.value("id", std::string()), card.value("label", std::string())});
    return listed;
}

} // namespace vreader::vicc
