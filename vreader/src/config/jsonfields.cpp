#include "config/jsonfields.h"

#include <stdexcept>

namespace vreader {

void Reject(const std::string &what)
{
    throw std::runtime_error(what);
}

const json *Field(const json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const json &Member(const json &object, const char *key, const std::string &where)
{
    const json *v = Field(object, key);
    if (!v)
        Reject(where + ": \"" + key + "\" is missing");
    return *v;
}

std::optional<std::string> Text(const json &object, const char *key, const std::string &where)
{
    const json *v = Field(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        Reject(where + ": \"" + key + "\" must be text");
    return v->get<std::string>();
}

std::string Text(const json &object, const char *key, const std::string &where, const std::string &fallback)
{
    return Text(object, key, where).value_or(fallback);
}

bool Flag(const json &object, const char *key, const std::string &where, bool fallback)
{
    const json *v = Field(object, key);
    if (!v)
        return fallback;
    if (!v->is_boolean())
        Reject(where + ": \"" + key + "\" must be true or false");
    return v->get<bool>();
}

std::optional<int64_t> Whole(const json &object, const char *key, const std::string &where, int64_t min,
                             int64_t max)
{
    const json *v = Field(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number_integer())
        Reject(where + ": \"" + key + "\" must be a whole number");
    const int64_t n = v->get<int64_t>();
    if (n < min || n > max)
        Reject(where + ": \"" + key + "\" is out of range");
    return n;
}

int32_t Whole(const json &object, const char *key, const std::string &where, int32_t fallback, int64_t min,
              int64_t max)
{
    return static_cast<int32_t>(Whole(object, key, where, min, max).value_or(fallback));
}

const json &ObjectAt(const json &object, const char *key, const std::string &where)
{
    static const json kEmpty = json::object();
    const json *v = Field(object, key);
    if (!v)
        return kEmpty;
    if (!v->is_object())
        Reject(where + ": \"" + key + "\" must be an object");
    return *v;
}

const json &ArrayAt(const json &object, const char *key, const std::string &where)
{
    static const json kEmpty = json::array();
    const json *v = Field(object, key);
    if (!v)
        return kEmpty;
    if (!v->is_array())
        Reject(where + ": \"" + key + "\" must be a list");
    return *v;
}

} // namespace vreader
