#include "picc.h"

namespace vreader::vicc {

namespace {

// PC/SC Part 3 3.2.2.1.3: GET DATA, class FF, P1 00 the identifier, 01
// the ATS; Le 00 asks for all of it.
constexpr uint8_t kReaderClass = 0xFF;
constexpr uint8_t kGetData = 0xCA;

Bytes Hex(const char *text)
{
    return *BytesOfHex(text);
}

Bytes WithStatus(Bytes data, uint8_t sw1, uint8_t sw2)
{
    data.push_back(sw1);
    data.push_back(sw2);
    return data;
}

} // namespace

Bytes Picc::Respond(const Bytes &command) const
{
    if (command.size() < 4 || command[0] != kReaderClass)
        return {0x6E, 0x00};
    if (command[1] != kGetData)
        return {0x6D, 0x00};
    if (command.size() != 5 || command[3] != 0x00)
        return {0x6A, 0x86};
    const Bytes *value = command[2] == 0x00 ? &uid : command[2] == 0x01 && ats ? &*ats : nullptr;
    // P1 01 on a card without an ATS: the function is not supported.
    if (!value)
        return command[2] == 0x01 ? Bytes{0x6A, 0x81} : Bytes{0x6A, 0x86};
    const size_t wanted = command[4] == 0 ? 256 : command[4];
    if (wanted < value->size())
        return {0x6C, static_cast<uint8_t>(value->size())};
    return WithStatus(*value, 0x90, 0x00);
}

const std::vector<Picc> &Piccs()
{
    static const std::vector<Picc> cards = {
        {"picc_classic_1k", "MIFARE Classic 1K, 4-byte identifier",
         Hex("3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A"), Hex("5A 3C 91 E2"),
         std::nullopt},
        {"picc_ultralight", "MIFARE Ultralight, 7-byte identifier",
         Hex("3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 03 00 00 00 00 68"), Hex("04 6B 2F 9A C1 58 80"),
         std::nullopt},
        {"picc_iso14443_4", "ISO 14443-4 card (DESFire-like), 7-byte identifier and ATS",
         Hex("3B 81 80 01 80 80"), Hex("04 52 7A 12 B3 4C 80"), Hex("06 75 77 81 02 80")},
    };
    return cards;
}

std::optional<Picc> PiccOf(const std::string &id)
{
    for (const Picc &card : Piccs())
        if (card.id == id)
            return card;
    return std::nullopt;
}

} // namespace vreader::vicc
