#pragma once
// Reading the fields of the configuration's JSON objects: each reader
// checks the field's type (and range) and says which field of which entry is
// wrong. A field that is absent gives the fallback, or nothing.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace vreader {

using nlohmann::json;

// Refuses the configuration: throws std::runtime_error with `what`.
[[noreturn]] void Reject(const std::string &what);

// The field, or null when the object has none.
const json *Field(const json &object, const char *key);
// The field, which must be there.
const json &Member(const json &object, const char *key, const std::string &where);

std::optional<std::string> Text(const json &object, const char *key, const std::string &where);
std::string Text(const json &object, const char *key, const std::string &where, const std::string &fallback);
bool Flag(const json &object, const char *key, const std::string &where, bool fallback = false);
// A whole number from min to max.
std::optional<int64_t> Whole(const json &object, const char *key, const std::string &where, int64_t min,
                             int64_t max);
int32_t Whole(const json &object, const char *key, const std::string &where, int32_t fallback, int64_t min,
              int64_t max);
// An object or a list; absent, an empty one.
const json &ObjectAt(const json &object, const char *key, const std::string &where);
const json &ArrayAt(const json &object, const char *key, const std::string &where);

} // namespace vreader
