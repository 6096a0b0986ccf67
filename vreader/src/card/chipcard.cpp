#include "card/chipcard.h"

#include <kvo_atr/atr.h>
#include <kvo_atr/interpret.h>

namespace vreader {

namespace {

// ISO 7816-4 interindustry class, no secure messaging, basic channel.
constexpr uint8_t kClass = 0x00;
constexpr uint8_t kSelect = 0xA4;
constexpr uint8_t kReadBinary = 0xB0;
// SELECT P1: 00 any file by identifier (no data: the MF), 02 an EF under the
// current DF. P2 0C: first occurrence, no response data.
constexpr uint8_t kSelectAny = 0x00;
constexpr uint8_t kSelectEf = 0x02;
constexpr uint8_t kNoResponseData = 0x0C;
constexpr uint16_t kMasterFile = 0x3F00;
// READ BINARY P1: bit 8 set, bits 7-6 zero, bits 5-1 a short file
// identifier (P2 the offset); bit 8 clear: P1 P2 a 15-bit offset.
constexpr uint8_t kSfiFlag = 0x80;
constexpr uint8_t kSfiReserved = 0x60;
constexpr uint8_t kSfiMask = 0x1F;
// ISO 7816-3 12.1.3: Le 00 (short) asks for 256 bytes.
constexpr size_t kLeZero = 256;
// Highest protocol number a TD can name (T=15 introduces global bytes).
constexpr unsigned kLastProtocol = 14;

size_t NeOf(uint8_t le)
{
    return le == 0 ? kLeZero : le;
}

} // namespace

std::optional<CommandApdu> SplitCommand(const Bytes &command)
{
    if (command.size() < 4)
        return std::nullopt;
    CommandApdu c{command[0], command[1], command[2], command[3], {}, std::nullopt};
    if (command.size() == 4)
        return c; // case 1
    if (command.size() == 5) {
        c.ne = NeOf(command[4]); // case 2
        return c;
    }
    // Lc 00 would open extended lengths, which the demo cards do not speak.
    const size_t lc = command[4];
    if (lc == 0 || command.size() < 5 + lc || command.size() > 6 + lc)
        return std::nullopt;
    c.data.assign(command.begin() + 5, command.begin() + 5 + static_cast<std::ptrdiff_t>(lc));
    if (command.size() == 6 + lc)
        c.ne = NeOf(command.back()); // case 4
    return c;
}

ChipCard::ChipCard(ChipRef definition) : definition_(std::move(definition)), files_(definition_->files)
{
    const auto parsed = kvo::atr::ParseAtr(definition_->atr);
    decodable_ = kvo::atr::HasStructure(parsed.result);
    if (!decodable_)
        return;
    // ISO/IEC 7816-3: TA2 puts the card in specific mode, running the
    // protocol of its low nibble with no negotiation.
    if (const kvo::atr::InterfaceGroup *level2 = parsed.atr.Level(2); level2 && level2->ta) {
        protocol_ = static_cast<uint8_t>(*level2->ta & 0x0F);
        return;
    }
    const kvo::atr::Parameters offered = kvo::atr::Interpret(parsed.atr);
    if (definition_->protocol && offered.Supports(*definition_->protocol)) {
        protocol_ = definition_->protocol;
        return;
    }
    for (unsigned t = 0; t <= kLastProtocol && !protocol_; ++t)
        if (offered.Supports(t))
            protocol_ = static_cast<uint8_t>(t);
}

Bytes ChipCard::Respond(const Bytes &command)
{
    if (command.size() < 4)
        return CardAnswer{{}, sw::kWrongLength}.Encoded();
    // The class and the instruction are judged before the lengths, as a
    // card reading the header first does.
    if (command[0] != kClass)
        return CardAnswer{{}, sw::kClaUnknown}.Encoded();
    if (command[1] != kSelect && command[1] != kReadBinary)
        return CardAnswer{{}, sw::kInsUnknown}.Encoded();
    const auto c = SplitCommand(command);
    if (!c)
        return CardAnswer{{}, sw::kWrongLength}.Encoded();
    return (c->ins == kSelect ? Select(*c) : ReadBinary(*c)).Encoded();
}

bool ChipCard::Slow(const Bytes &command) const
{
    if (definition_->Slow(SlowCommand::AnyApdu))
        return true;
    if (command.size() < 2)
        return false;
    return (command[1] == kSelect && definition_->Slow(SlowCommand::Select)) ||
           (command[1] == kReadBinary && definition_->Slow(SlowCommand::ReadBinary));
}

CardAnswer ChipCard::Select(const CommandApdu &c)
{
    if ((c.p1 != kSelectAny && c.p1 != kSelectEf) || c.p2 != kNoResponseData)
        return {{}, sw::kWrongP1P2};
    if (c.data.empty() && c.p1 == kSelectAny)
        return {{}, files_.Select(kMasterFile)};
    if (c.data.size() != 2)
        return {{}, sw::kLcInconsistent};
    return {{}, files_.Select(static_cast<uint16_t>(c.data[0] << 8 | c.data[1]))};
}

CardAnswer ChipCard::ReadBinary(const CommandApdu &c)
{
    if (!c.data.empty() || !c.ne)
        return {{}, sw::kWrongLength};
    if (c.p1 & kSfiFlag) {
        const uint8_t sfi = c.p1 & kSfiMask;
        if ((c.p1 & kSfiReserved) != 0 || sfi == 0)
            return {{}, sw::kWrongP1P2};
        return files_.ReadBinary(sfi, c.p2, *c.ne, definition_->exactLe);
    }
    return files_.ReadBinary(std::nullopt, static_cast<size_t>(c.p1) << 8 | c.p2, *c.ne,
                             definition_->exactLe);
}

} // namespace vreader
