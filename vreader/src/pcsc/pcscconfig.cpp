#include "pcscconfig.h"

#include <nlohmann/json.hpp>

#include <set>
#include <stdexcept>

namespace vreader::pcsc {

namespace {

using nlohmann::json;

[[noreturn]] void Reject(const std::string &what)
{
    throw std::runtime_error("pcsc: " + what);
}

std::string ReaderName(const json &value, const std::string &where)
{
    if (!value.is_string() || value.get<std::string>().empty())
        Reject(where + " must be a reader name (text)");
    return value.get<std::string>();
}

InstanceSpec ParseInstance(const json &i)
{
    if (!i.is_object())
        Reject("an instance must be an object");
    InstanceSpec spec;
    spec.reader = ReaderName(i.contains("reader") ? i.at("reader") : json(), "\"reader\"");
    const std::string where = "instance \"" + spec.reader + "\"";
    if (!i.contains("pcscSams"))
        return spec;
    const json &sams = i.at("pcscSams");
    if (!sams.is_object())
        Reject(where + ": \"pcscSams\" must be an object");
    for (const auto &[slot, reader] : sams.items()) {
        if (slot.size() != 1 || slot[0] < '1' || slot[0] > '7')
            Reject(where + ": \"pcscSams\" names slots \"1\" to \"7\"");
        spec.sams[static_cast<size_t>(slot[0] - '1')] =
            ReaderName(reader, where + " slot " + slot);
    }
    return spec;
}

} // namespace

std::array<std::string, 7> Config::SamsOf(const std::string &reader) const
{
    for (const InstanceSpec &i : instances)
        if (i.reader == reader)
            return i.sams;
    return {};
}

Config ParseConfig(std::string_view text)
{
    const json root = json::parse(text.begin(), text.end());
    Config config;
    if (!root.is_object() || !root.contains("pcsc"))
        return config;
    const json &section = root.at("pcsc");
    if (!section.is_object())
        Reject("the section must be an object");
    if (section.contains("enabled")) {
        if (!section.at("enabled").is_boolean())
            Reject("\"enabled\" must be true or false");
        config.enabled = section.at("enabled").get<bool>();
    }
    if (!section.contains("instances"))
        return config;
    const json &instances = section.at("instances");
    if (!instances.is_array())
        Reject("\"instances\" must be a list");
    std::set<std::string> readers;
    for (const json &i : instances) {
        InstanceSpec spec = ParseInstance(i);
        if (!readers.insert(spec.reader).second)
            Reject("reader \"" + spec.reader + "\" is listed twice");
        config.instances.push_back(std::move(spec));
    }
    return config;
}

} // namespace vreader::pcsc
