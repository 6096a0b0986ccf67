// The historical bytes of an ATR as ISO/IEC 7816-4 (8.1.1) lays them out: a
// category indicator, then COMPACT-TLV objects, a DIR data reference or
// proprietary data, and a status indicator.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kvo::atr {

enum class HistoricalCategory : std::uint8_t {
  None,          // no historical bytes
  StatusAtEnd,   // 00: COMPACT-TLV objects, then a three-byte status indicator
  DirReference,  // 10: followed by a DIR data reference
  CompactTlv,    // 80: COMPACT-TLV objects, a status indicator among them
  Reserved,      // 81..8F: RFU
  Proprietary,   // any other first byte
};

// One COMPACT-TLV object: first byte tag (bits 5..8) and length (bits 1..4).
struct HistoricalObject {
  // The bytes that introduce the object, as the card sent them: its first
  // byte, or 4F and the length byte of a PC/SC application identifier.
  std::vector<std::uint8_t> header;
  std::uint8_t tag = 0;
  // "Country code and national data", "Card capabilities", ...; empty for a
  // tag without a name.
  std::string name;
  std::vector<std::uint8_t> value;
  // What the value says, where 7816-4 gives it a meaning ("" otherwise).
  std::string meaning;
  // The length runs past the end of the historical bytes: `value` holds
  // what is there.
  bool malformed = false;
};

// 7816-4 8.1.1.3: life cycle status and, optionally, SW1-SW2.
struct StatusIndicator {
  std::optional<std::uint8_t> lifeCycle;
  std::optional<std::uint16_t> statusWord;
};

// PC/SC part 3: a storage card's ATR carries an application identifier
// under the PC/SC RID (A0 00 00 03 06), followed by a byte naming the
// standard the card follows and two bytes naming the card.
struct StorageCard {
  std::uint8_t standard = 0;
  std::uint16_t name = 0;
};

struct HistoricalBytes {
  HistoricalCategory category = HistoricalCategory::None;
  std::uint8_t categoryByte = 0;
  std::vector<HistoricalObject> objects;
  std::optional<StatusIndicator> status;
  // Category 10: the byte after the indicator.
  std::optional<std::uint8_t> dirReference;
  // From an application identifier under the PC/SC RID.
  std::optional<StorageCard> storageCard;
  // Proprietary or RFU data, or bytes that fit no object.
  std::vector<std::uint8_t> rest;
  // What does not follow the layout, one sentence each.
  std::vector<std::string> problems;
};

HistoricalBytes DecodeHistorical(std::span<const std::uint8_t> bytes);

// "compact-tlv", "status-at-end", "dir-reference", "reserved",
// "proprietary", "none".
const char *CategoryName(HistoricalCategory category);

// "operational (activated)", ... for a life cycle status byte (7816-4 5.3.3.2).
std::string LifeCycleText(std::uint8_t lcs);

// PC/SC part 3 supplement, the standard byte of a storage card: "ISO 14443 A
// part 3", ...; nullptr for a value the supplement does not list.
const char *StorageStandardName(std::uint8_t standard);
// PC/SC part 3 supplement, the card name bytes: "MIFARE Classic 1K", ...;
// nullptr for a value the supplement does not list.
const char *StorageCardName(std::uint16_t name);

}  // namespace kvo::atr
