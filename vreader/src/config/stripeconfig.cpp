#include "config/stripeconfig.h"

#include "config/jsonfields.h"

#include <set>

namespace vreader::stripe {

namespace {

const std::set<std::string> kLayouts = {"us", "de", "fr"};

std::string Layout(const json &object, const std::string &where, const std::string &fallback)
{
    const std::string layout = Text(object, "layout", where, fallback);
    if (!kLayouts.count(layout))
        Reject(where + ": \"layout\" is one of us, de, fr (not \"" + layout + "\")");
    return layout;
}

MsrEntry ParseMsr(const json &i)
{
    if (!i.is_object())
        Reject("msr: an entry must be an object");
    MsrEntry entry;
    entry.port = Text(i, "port", "msr").value_or("");
    if (entry.port.empty())
        Reject("msr: an entry needs a \"port\" (a device node, or \"auto\")");
    const std::string where = "msr \"" + entry.port + "\"";
    if (const auto coercivity = Text(i, "coercivity", where)) {
        if (*coercivity != "high" && *coercivity != "low")
            Reject(where + ": \"coercivity\" is \"high\" or \"low\"");
        entry.highCoercivity = *coercivity == "high";
    }
    // One number for all tracks, or [tracks 1 and 3, track 2].
    if (const json *zeros = Field(i, "leadingZeros")) {
        const auto count = [&](const json &v) {
            if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 255)
                Reject(where + ": \"leadingZeros\" is a count 0 to 255, or two of them");
            return static_cast<uint8_t>(v.get<int64_t>());
        };
        if (zeros->is_array() && zeros->size() == 2)
            entry.leadingZeros = std::pair{count(zeros->at(0)), count(zeros->at(1))};
        else
            entry.leadingZeros = std::pair{count(*zeros), count(*zeros)};
    }
    entry.answerMs = Whole(i, "answerMs", where, entry.answerMs, 1, 60000);
    entry.writeMs = Whole(i, "writeMs", where, entry.writeMs, 1, 600000);
    return entry;
}

HidEntry ParseHid(const json &i, const std::string &fallbackLayout)
{
    if (!i.is_object())
        Reject("hid: an entry must be an object");
    HidEntry entry;
    entry.device = Text(i, "device", "hid", "");
    entry.replay = Text(i, "replay", "hid", "");
    if (entry.device.empty() == entry.replay.empty())
        Reject("hid: an entry names a \"device\" or a \"replay\" recording, one of the two");
    entry.layout =
        Layout(i, "hid \"" + (entry.device.empty() ? entry.replay : entry.device) + "\"", fallbackLayout);
    return entry;
}

} // namespace

Config ParseConfig(std::string_view text)
{
    const json root = json::parse(text.begin(), text.end());
    Config config;
    if (!root.is_object())
        return config;
    std::set<std::string> ports;
    for (const json &i : ArrayAt(root, "msr", "msr")) {
        MsrEntry entry = ParseMsr(i);
        if (!ports.insert(entry.port).second)
            Reject("msr: port \"" + entry.port + "\" is listed twice");
        config.msr.push_back(std::move(entry));
    }
    for (const json &i : ArrayAt(root, "hid", "hid"))
        config.hid.push_back(ParseHid(i, config.hidLayout));
    return config;
}

} // namespace vreader::stripe
