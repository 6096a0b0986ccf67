#include "contactlessdata.h"

#include "card/contactlesscard.h"

#include <algorithm>
#include <cstdio>

namespace vreader::pcsc {

namespace {

// 3B, T0 with TD1 only, TD1 80 (T=0, TD2 follows), TD2 01 (T=1).
constexpr uint8_t kTs = 0x3B;
constexpr uint8_t kTd1 = 0x80;
constexpr uint8_t kTd2 = 0x01;
// Storage cards: category 80, then the application identifier 4F 0C with
// PC/SC's RID and the PIX SS NN NN, then four RFU bytes.
const Bytes kStorageHead = {0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00, 0x03, 0x06};
constexpr size_t kStorageLength = 20;

// PC/SC Part 3 Supplemental Document: standards and card names.
std::string StandardName(uint8_t standard)
{
    switch (standard) {
    case 0x01: return "ISO 14443 A part 1";
    case 0x02: return "ISO 14443 A part 2";
    case 0x03: return "ISO 14443 A part 3";
    case 0x05: return "ISO 14443 B part 1";
    case 0x06: return "ISO 14443 B part 2";
    case 0x07: return "ISO 14443 B part 3";
    case 0x09: return "ISO 15693 part 1";
    case 0x0A: return "ISO 15693 part 2";
    case 0x0B: return "ISO 15693 part 3";
    case 0x0C: return "ISO 15693 part 4";
    default: return {};
    }
}

std::string CardName(uint16_t name)
{
    switch (name) {
    case 0x0001: return "MIFARE Classic 1K";
    case 0x0002: return "MIFARE Classic 4K";
    case 0x0003: return "MIFARE Ultralight";
    case 0x0026: return "MIFARE Mini";
    case 0x003A: return "MIFARE Ultralight C";
    default: return {};
    }
}

std::string Spaced(const Bytes &bytes)
{
    std::string text;
    for (uint8_t b : bytes) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02X", b);
        if (!text.empty())
            text += ' ';
        text += pair;
    }
    return text;
}

std::string StorageDescription(const ContactlessAtr &c)
{
    std::string text = CardName(c.name);
    if (text.empty())
        text = "Storage card " + Spaced({static_cast<uint8_t>(c.name >> 8), static_cast<uint8_t>(c.name)});
    const std::string standard = StandardName(c.standard);
    if (!standard.empty())
        text += ", " + standard;
    else if (c.standard != 0)
        text += ", standard " + Spaced({c.standard});
    return text;
}

} // namespace

ContactlessAtr ClassifyAtr(const Bytes &atr)
{
    ContactlessAtr c;
    if (atr.size() == kStorageLength && std::equal(kStorageHead.begin(), kStorageHead.end(), atr.begin())) {
        c.kind = ContactlessAtr::Kind::Storage;
        c.standard = atr[12];
        c.name = static_cast<uint16_t>(atr[13] << 8 | atr[14]);
        return c;
    }
    // 3B 8n 80 01, n historical bytes, TCK.
    if (atr.size() >= 5 && atr[0] == kTs && (atr[1] & 0xF0) == 0x80 && atr[2] == kTd1 && atr[3] == kTd2 &&
        atr.size() == 5u + (atr[1] & 0x0F)) {
        c.kind = ContactlessAtr::Kind::Iso14443Part4;
        c.historical.assign(atr.begin() + 4, atr.end() - 1);
    }
    return c;
}

std::optional<Bytes> GetDataValue(const Bytes &reply)
{
    if (reply.size() < 3 || reply.size() > 257 || reply[reply.size() - 2] != 0x90 || reply.back() != 0x00)
        return std::nullopt;
    return Bytes(reply.begin(), reply.end() - 2);
}

std::string CardDescription(const Bytes &atr, const std::optional<Bytes> &ats)
{
    const ContactlessAtr c = ClassifyAtr(atr);
    switch (c.kind) {
    case ContactlessAtr::Kind::Storage: return StorageDescription(c);
    case ContactlessAtr::Kind::Iso14443Part4:
        if (ats)
            return "ISO 14443-4 card, ATS " + Spaced(*ats);
        if (!c.historical.empty())
            return "ISO 14443-4 card, historical bytes " + Spaced(c.historical);
        return "ISO 14443-4 card";
    case ContactlessAtr::Kind::Other: break;
    }
    return "Contactless card, ATR " + Spaced(atr);
}

Bytes TapItems(const Bytes &atr, const Bytes &uid, const std::optional<Bytes> &ats)
{
    ContactlessCard card;
    card.track1 = CardDescription(atr, ats);
    // One item holds at most 255 bytes; a long ATS is cut there.
    if (card.track1->size() > 255)
        card.track1->resize(255);
    card.id = uid;
    return ContactlessItems(card);
}

} // namespace vreader::pcsc
