#pragma once
// Reading a card's magnetic stripe ("stripe") and its contactless data
// ("contactless") in the configuration; README.md describes the fields.
// Both throw std::runtime_error, saying what is wrong, on a value they
// cannot use.

#include "card/contactlesscard.h"
#include "card/magneticstripe.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace vreader {

Stripe ParseStripe(const nlohmann::json &value, const std::string &where);
ContactlessCard ParseContactless(const nlohmann::json &value, const std::string &where);

} // namespace vreader
