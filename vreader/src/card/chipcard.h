#pragma once
// A chip powered at the contacts: what it announced at reset and how it
// answers command APDUs. A new ChipCard is a card just reset, with no file
// selected. The demo cards know SELECT by file identifier and READ BINARY
// (ISO 7816-4); every other instruction is unknown to them.

#include "card/cardfilesystem.h"
#include "card/chipdefinition.h"

#include <cstdint>
#include <optional>

namespace vreader {

// A command APDU split as ISO 7816-3 12.1 (short lengths) has it.
struct CommandApdu {
    uint8_t cla = 0, ins = 0, p1 = 0, p2 = 0;
    Bytes data;               // Lc bytes
    std::optional<size_t> ne; // Le as a count, 00 meaning 256; none without Le
};

// nullopt when the bytes are no command (fewer than 4) or their lengths
// do not add up (Lc 00, Lc beyond the data, bytes after Le).
std::optional<CommandApdu> SplitCommand(const Bytes &command);

class ChipCard {
public:
    explicit ChipCard(ChipRef definition);

    const ChipDefinition &Definition() const { return *definition_; }
    // The ATR decodes into a structure a reader can use.
    bool Decodable() const { return decodable_; }
    // The protocol the reader runs with the card: in specific mode (TA2)
    // the one TA2 names, else the configured one, else the first the ATR
    // offers (T=0 when it offers T=0 and T=1).
    std::optional<uint8_t> Protocol() const { return protocol_; }

    // The response APDU (data, SW1, SW2) to a command of at least 4 bytes.
    Bytes Respond(const Bytes &command);
    // Whether the card takes its time over this command.
    bool Slow(const Bytes &command) const;

private:
    CardAnswer Select(const CommandApdu &c);
    CardAnswer ReadBinary(const CommandApdu &c);

    ChipRef definition_;
    CardFileSystem files_;
    bool decodable_ = false;
    std::optional<uint8_t> protocol_;
};

} // namespace vreader
