#include "readergroups.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>

namespace vreader::pcsc {

namespace {

std::string Lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool IsHexPair(const std::string &text, size_t at)
{
    return std::isxdigit(static_cast<unsigned char>(text[at])) &&
           std::isxdigit(static_cast<unsigned char>(text[at + 1]));
}

struct SlotName {
    std::string device; // the name without the slot and the interface words
    std::string slot;
};

// "<name> NN SS" split into what names the device and the slot; nothing
// for a name pcsc-lite did not build that way.
std::optional<SlotName> Split(const std::string &reader)
{
    const size_t n = reader.size();
    if (n < 7 || reader[n - 3] != ' ' || reader[n - 6] != ' ' || !IsHexPair(reader, n - 2) ||
        !IsHexPair(reader, n - 5))
        return std::nullopt;
    // The interface words go as whole words, so that "PICC" and "ICC"
    // leave the same name behind.
    static const std::set<std::string> kInterfaceWords = {"picc", "icc", "contactless", "contact"};
    const std::string head = reader.substr(0, n - 3);
    std::string device, word;
    const auto flush = [&] {
        if (!kInterfaceWords.count(Lower(word)))
            device += word;
        word.clear();
    };
    for (char c : head) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += c;
        } else {
            flush();
            device += c;
        }
    }
    flush();
    return SlotName{device, reader.substr(n - 2)};
}

} // namespace

bool NamedAsField(const std::string &reader)
{
    const std::string lower = Lower(reader);
    return lower.find("picc") != std::string::npos || lower.find("contactless") != std::string::npos;
}

std::vector<Readers> GroupReaders(const std::vector<std::string> &readers, const Config &config)
{
    // Each reader's instance, by the position of the reader it is named after.
    std::map<size_t, Readers> instances;
    std::set<std::string> taken;
    const auto position = [&](const std::string &reader) {
        return static_cast<size_t>(std::find(readers.begin(), readers.end(), reader) - readers.begin());
    };
    // Configured readers first: what they say holds.
    for (const std::string &reader : readers) {
        const InstanceConfig *entry = config.Of(reader);
        if (!entry || entry->field == InstanceConfig::Field::Usual)
            continue;
        Readers r;
        switch (entry->field) {
        case InstanceConfig::Field::Named:
            r.card = reader;
            r.field = entry->fieldReader;
            break;
        case InstanceConfig::Field::Itself: r.field = reader; break;
        default: r.card = reader; break;
        }
        r.sams = entry->sams;
        taken.insert(reader);
        if (!r.field.empty())
            taken.insert(r.field);
        instances[position(reader)] = r;
    }

    // The others by their names: the readers of each device, in order.
    std::map<std::string, std::vector<std::string>> devices;
    std::vector<std::string> free;
    for (const std::string &reader : readers) {
        if (taken.count(reader))
            continue;
        free.push_back(reader);
        if (const auto split = Split(reader))
            devices[split->device].push_back(reader);
    }
    std::map<std::string, std::string> fieldOf; // contact slot -> field
    for (const auto &[device, slots] : devices) {
        std::string card, field;
        for (const std::string &slot : slots) {
            std::string &role = NamedAsField(slot) ? field : card;
            if (role.empty())
                role = slot;
        }
        if (field.empty() && slots.size() == 2 && Split(slots[0])->slot == "00" &&
            Split(slots[1])->slot == "01") {
            card = slots[0];
            field = slots[1];
        }
        if (!card.empty() && !field.empty()) {
            fieldOf[card] = field;
            taken.insert(field);
        }
    }
    for (const std::string &reader : free) {
        if (taken.count(reader))
            continue;
        Readers r;
        if (const auto it = fieldOf.find(reader); it != fieldOf.end()) {
            r.card = reader;
            r.field = it->second;
        } else if (NamedAsField(reader)) {
            r.field = reader;
        } else {
            r.card = reader;
        }
        r.sams = config.SamsOf(reader);
        instances[position(reader)] = r;
    }

    std::vector<Readers> listed;
    for (auto &[at, r] : instances)
        listed.push_back(std::move(r));
    return listed;
}

} // namespace vreader::pcsc
