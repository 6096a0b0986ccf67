#pragma once
// What a contactless card held to a PC/SC reader's field tells, and how the
// contactless unit reports it. PC/SC readers give such a card an ATR of
// their own making (PC/SC Part 3, 3.1.3.2.3): a storage card (MIFARE
// Classic, Ultralight, ...) gets 3B 8F 80 01 80 4F 0C A0 00 00 03 06 SS NN
// NN 00 00 00 00 TCK, SS the standard it follows and NN NN its card name;
// an ISO 14443-4 card gets 3B 8n 80 01, its n historical bytes (type A:
// those of its ATS) and TCK. Its identifier and, where the reader has it,
// its ATS come with GET DATA (FF CA 00 00 00, FF CA 01 00 00).
//
// The report is the notification the virtual contactless unit sends: item
// DF 23 (track 1 text) says which card it is, item DF 0D holds the
// identifier.

#include "bytes.h"

#include <optional>
#include <string>

namespace vreader::pcsc {

struct ContactlessAtr {
    enum class Kind { Storage, Iso14443Part4, Other };
    Kind kind = Kind::Other;
    uint8_t standard = 0; // Storage: SS
    uint16_t name = 0;    // Storage: NN NN
    Bytes historical;     // Iso14443Part4: the historical bytes
};

ContactlessAtr ClassifyAtr(const Bytes &atr);

// GET DATA, PC/SC Part 3 3.2.2.1.3: the card's identifier, and the ATS.
inline const Bytes kGetUid = {0xFF, 0xCA, 0x00, 0x00, 0x00};
inline const Bytes kGetAts = {0xFF, 0xCA, 0x01, 0x00, 0x00};

// The data of a GET DATA reply that ends in 90 00 and carries 1 to 255
// bytes (one item's length byte); nothing for any other reply.
std::optional<Bytes> GetDataValue(const Bytes &reply);

// The card as the track 1 line names it, e.g. "MIFARE Classic 1K, ISO
// 14443 A part 3" or "ISO 14443-4 card, ATS 06 75 77 81 02 80". `ats`:
// the ATS when the reader gave one.
std::string CardDescription(const Bytes &atr, const std::optional<Bytes> &ats);

// The notification data of a tap: DF 23 the description, DF 0D the
// identifier.
Bytes TapItems(const Bytes &atr, const Bytes &uid, const std::optional<Bytes> &ats);

} // namespace vreader::pcsc
