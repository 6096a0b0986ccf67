#include "config/chipconfig.h"

#include "config/jsonfields.h"
#include "media/demophoto.h"

#include <kvo_atr/atr.h>
#include <kvo_atr/interpret.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace vreader {

namespace {

// Where the demo cards keep the cardholder's data.
constexpr uint16_t kPersonalFileId = 0x0001;
constexpr uint8_t kPersonalSfi = 1;
constexpr size_t kPersonalBytes = 100;
constexpr uint16_t kPhotoFileId = 0x0009;
constexpr uint8_t kPhotoSfi = 9;
// ISO 7816-4: 3F00 names the master file, FFFF is reserved.
constexpr uint16_t kMasterFileId = 0x3F00;
constexpr uint16_t kReservedFileId = 0xFFFF;
// ISO 7816-4: short file identifiers run from 1 to 30.
constexpr int kMaxSfi = 30;
constexpr int32_t kDefaultAnswerMs = 20;

Bytes Hex(const std::string &text, const std::string &where)
{
    const auto bytes = BytesOfHex(text);
    if (!bytes)
        Reject(where + " must be hex bytes, such as \"3B 02 14 50\"");
    return *bytes;
}

uint8_t SlowBits(const json &chip, const std::string &where)
{
    const json *list = Field(chip, "slow");
    if (!list)
        return 0;
    if (!list->is_array())
        Reject(where + ": \"slow\" must be a list");
    uint8_t bits = 0;
    for (const json &name : *list) {
        const std::string n = name.is_string() ? name.get<std::string>() : std::string();
        if (n == "activate")
            bits |= static_cast<uint8_t>(SlowCommand::Activate);
        else if (n == "select")
            bits |= static_cast<uint8_t>(SlowCommand::Select);
        else if (n == "readBinary")
            bits |= static_cast<uint8_t>(SlowCommand::ReadBinary);
        else if (n == "apdu")
            bits |= static_cast<uint8_t>(SlowCommand::AnyApdu);
        else
            Reject(where + ": \"slow\" lists \"activate\", \"select\", \"readBinary\" or \"apdu\"");
    }
    return bits;
}

// The holder's initials for the photo: given name (second field), then
// family name (first field).
std::string InitialsOf(const std::string &personal)
{
    std::vector<std::string> fields(1);
    for (char ch : personal) {
        if (ch == '^')
            fields.emplace_back();
        else
            fields.back().push_back(ch);
    }
    std::string initials;
    for (size_t i : {size_t{1}, size_t{0}})
        if (i < fields.size() && !fields[i].empty())
            initials.push_back(
                static_cast<char>(std::toupper(static_cast<unsigned char>(fields[i].front()))));
    return initials;
}

// The card id, hashed (FNV-1a): the photo's seed unless one is given.
uint32_t SeedOf(const std::string &id)
{
    uint32_t h = 2166136261u;
    for (char ch : id)
        h = (h ^ static_cast<uint8_t>(ch)) * 16777619u;
    return h;
}

void AddFile(ChipDefinition &chip, ElementaryFile file, const std::string &where)
{
    if (file.id == kMasterFileId || file.id == kReservedFileId)
        Reject(where + ": file identifiers 3F00 and FFFF are reserved");
    for (const ElementaryFile &other : chip.files) {
        if (other.id == file.id) {
            char id[8];
            std::snprintf(id, sizeof id, "%04X", file.id);
            Reject(where + ": two files have the identifier " + id);
        }
        if (file.sfi != 0 && other.sfi == file.sfi)
            Reject(where + ": two files have the short identifier " + std::to_string(file.sfi));
    }
    chip.files.push_back(std::move(file));
}

void ParseFiles(const json &chip, ChipDefinition &definition, const std::string &where)
{
    const json *list = Field(chip, "files");
    if (!list)
        return;
    if (!list->is_array())
        Reject(where + ": \"files\" must be a list");
    for (const json &f : *list) {
        const std::string at = where + " file";
        if (!f.is_object())
            Reject(at + " must be an object");
        ElementaryFile file;
        const auto fid = Text(f, "fid", at);
        const Bytes id = fid ? Hex(*fid, at + " \"fid\"") : Bytes{};
        if (id.size() != 2)
            Reject(at + ": \"fid\" must be two bytes, such as \"2F01\"");
        file.id = static_cast<uint16_t>(id[0] << 8 | id[1]);
        file.sfi = static_cast<uint8_t>(Whole(f, "sfi", at, 1, kMaxSfi).value_or(0));
        const auto text = Text(f, "text", at);
        const auto hex = Text(f, "hex", at);
        if (text.has_value() == hex.has_value())
            Reject(at + ": give either \"text\" or \"hex\"");
        file.contents = FileContents(text ? Bytes(text->begin(), text->end()) : Hex(*hex, at + " \"hex\""));
        AddFile(definition, std::move(file), where);
    }
}

} // namespace

Bytes PersonalFile(const std::string &text, size_t size)
{
    Bytes file(text.begin(), text.end());
    file.resize(std::max(size, file.size()), ' ');
    return file;
}

Bytes PhotoFile(const Bytes &jpeg, std::optional<uint16_t> lengthField)
{
    const auto length = lengthField.value_or(static_cast<uint16_t>(jpeg.size()));
    Bytes file;
    file.reserve(2 + jpeg.size());
    file.push_back(static_cast<uint8_t>(length >> 8));
    file.push_back(static_cast<uint8_t>(length));
    file.insert(file.end(), jpeg.begin(), jpeg.end());
    return file;
}

ChipRef ParseChip(const json &card, const std::string &where)
{
    const json *chip = Field(card, "chip");
    if (!chip)
        return nullptr;
    const std::string at = where + " chip";
    if (!chip->is_object())
        Reject(at + " must be an object");

    auto definition = std::make_shared<ChipDefinition>();
    definition->mute = Flag(*chip, "mute", at);
    if (const auto atr = Text(*chip, "atr", at))
        definition->atr = Hex(*atr, at + " \"atr\"");
    else if (!definition->mute)
        Reject(at + ": \"atr\" is missing");
    if (definition->atr.size() > kvo::atr::kMaxAtrLength || (!definition->mute && definition->atr.empty()))
        Reject(at + ": an ATR has 1 to 33 bytes");

    if (const auto t = Whole(*chip, "protocol", at, 0, 14)) {
        const auto parsed = kvo::atr::ParseAtr(definition->atr);
        if (kvo::atr::HasStructure(parsed.result) &&
            !kvo::atr::Interpret(parsed.atr).Supports(static_cast<unsigned>(*t)))
            Reject(at + ": the ATR does not offer T=" + std::to_string(*t));
        definition->protocol = static_cast<uint8_t>(*t);
    }
    definition->exactLe = Flag(*chip, "exactLe", at);
    definition->slow = SlowBits(*chip, at);
    definition->answerMs =
        static_cast<int32_t>(Whole(*chip, "answerMs", at, 1, 60'000).value_or(kDefaultAnswerMs));

    const auto personal = Text(*chip, "personal", at);
    const auto personalBytes = Whole(*chip, "personalBytes", at, 1, 4096).value_or(kPersonalBytes);
    if (personal) {
        if (personal->size() > static_cast<size_t>(personalBytes))
            Reject(at + ": \"personal\" is longer than its file (" + std::to_string(personalBytes) +
                   " bytes)");
        AddFile(*definition,
                {kPersonalFileId, kPersonalSfi,
                 FileContents(PersonalFile(*personal, static_cast<size_t>(personalBytes)))},
                at);
    }

    if (const json *photo = Field(*chip, "photo")) {
        const std::string photoAt = at + " photo";
        if (!photo->is_object())
            Reject(photoAt + " must be an object");
        const std::string id =
            card.contains("id") && card["id"].is_string() ? card["id"].get<std::string>() : "";
        const auto seed = Whole(*photo, "seed", photoAt, 0, UINT32_MAX);
        const auto initials = Text(*photo, "initials", photoAt);
        const auto lengthField = Whole(*photo, "lengthField", photoAt, 0, UINT16_MAX);
        const uint32_t portraitSeed = seed ? static_cast<uint32_t>(*seed) : SeedOf(id);
        const std::string portraitInitials = initials ? *initials : InitialsOf(personal.value_or(""));
        const std::optional<uint16_t> length =
            lengthField ? std::optional(static_cast<uint16_t>(*lengthField)) : std::nullopt;
        // Drawing and encoding take a while: the photo is made when the card
        // is first asked for it.
        AddFile(*definition, {kPhotoFileId, kPhotoSfi, FileContents([portraitSeed, portraitInitials, length] {
                                  return PhotoFile(PortraitJpeg(portraitSeed, portraitInitials), length);
                              })},
                at);
    }
    ParseFiles(*chip, *definition, at);
    return definition;
}

ContactConfig ParseContact(const json &instance, const std::map<std::string, Card> &cards,
                           const std::string &where)
{
    ContactConfig contact;
    contact.lineBytesPerSecond =
        static_cast<int32_t>(Whole(instance, "lineBytesPerSecond", where, 1, 10'000'000).value_or(0));
    const json *sams = Field(instance, "sams");
    if (!sams)
        return contact;
    if (!sams->is_object())
        Reject(where + ": \"sams\" must be an object of socket numbers and card ids");
    for (const auto &[socket, id] : sams->items()) {
        const std::string at = where + " SAM socket \"" + socket + "\"";
        if (socket.size() != 1 || socket[0] < '1' || socket[0] > '7')
            Reject(at + ": sockets are numbered 1 to 7");
        if (!id.is_string())
            Reject(at + ": give the id of a card");
        const auto card = cards.find(id.get<std::string>());
        if (card == cards.end())
            Reject(at + ": card \"" + id.get<std::string>() + "\" is not defined");
        if (!card->second.chip)
            Reject(at + ": card \"" + id.get<std::string>() + "\" has no chip");
        contact.sams[static_cast<size_t>(socket[0] - '1')] = card->second.chip;
    }
    return contact;
}

} // namespace vreader
