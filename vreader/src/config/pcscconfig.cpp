#include "config/pcscconfig.h"

#include "config/jsonfields.h"

#include <set>

namespace vreader::pcsc {

namespace {

// Every complaint about the section starts with its name.
const std::string kSection = "pcsc";

[[noreturn]] void Refuse(const std::string &what)
{
    Reject(kSection + ": " + what);
}

std::string ReaderName(const json &value, const std::string &where)
{
    if (!value.is_string() || value.get<std::string>().empty())
        Refuse(where + " must be a reader name (text)");
    return value.get<std::string>();
}

InstanceConfig ParseInstance(const json &i)
{
    if (!i.is_object())
        Refuse("an instance must be an object");
    InstanceConfig instance;
    instance.reader = ReaderName(i.contains("reader") ? i.at("reader") : json(), "\"reader\"");
    const std::string where = "instance \"" + instance.reader + "\"";
    const json &sams = ObjectAt(i, "pcscSams", kSection + ": " + where);
    for (const auto &[slot, reader] : sams.items()) {
        if (slot.size() != 1 || slot[0] < '1' || slot[0] > '7')
            Refuse(where + ": \"pcscSams\" names slots \"1\" to \"7\"");
        instance.sams[static_cast<size_t>(slot[0] - '1')] = ReaderName(reader, where + " slot " + slot);
    }
    if (i.contains("contactless")) {
        const json &field = i.at("contactless");
        if (field.is_boolean()) {
            instance.field = field.get<bool>() ? InstanceConfig::Field::Itself : InstanceConfig::Field::None;
        } else {
            instance.field = InstanceConfig::Field::Named;
            instance.fieldReader = ReaderName(field, where + ": \"contactless\"");
            if (instance.fieldReader == instance.reader)
                Refuse(where + ": a reader that is its own field is \"contactless\": true");
        }
    }
    return instance;
}

} // namespace

std::array<std::string, 7> Config::SamsOf(const std::string &reader) const
{
    const InstanceConfig *entry = Of(reader);
    return entry ? entry->sams : std::array<std::string, 7>{};
}

const InstanceConfig *Config::Of(const std::string &reader) const
{
    for (const InstanceConfig &i : instances)
        if (i.reader == reader)
            return &i;
    return nullptr;
}

Config ParseConfig(std::string_view text)
{
    const json root = json::parse(text.begin(), text.end());
    Config config;
    if (!root.is_object() || !root.contains("pcsc"))
        return config;
    const json &section = root.at("pcsc");
    if (!section.is_object())
        Refuse("the section must be an object");
    config.enabled = Flag(section, "enabled", kSection, config.enabled);
    const json &instances = ArrayAt(section, "instances", kSection);
    // A reader belongs to one instance: as its reader or as its field.
    std::set<std::string> readers;
    for (const json &i : instances) {
        InstanceConfig instance = ParseInstance(i);
        if (!readers.insert(instance.reader).second)
            Refuse("reader \"" + instance.reader + "\" is listed twice");
        if (!instance.fieldReader.empty() && !readers.insert(instance.fieldReader).second)
            Refuse("reader \"" + instance.fieldReader + "\" is listed twice");
        config.instances.push_back(std::move(instance));
    }
    return config;
}

} // namespace vreader::pcsc
