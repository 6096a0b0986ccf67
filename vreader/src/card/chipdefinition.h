#pragma once
// What a card's chip is, as the configuration describes it: its
// answer-to-reset, how it behaves at the contacts, and the elementary files
// it carries. Shared, read-only, by every copy of the card and by the SAM
// sockets that hold it.

#include "bytes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vreader {

// What an elementary file holds: bytes given at once, or bytes made when
// the file is first read (a demo photo is drawn then, not when the
// configuration is read). Copies share the bytes, which are made once.
class FileContents {
public:
    explicit FileContents(Bytes bytes = {}) : shared_(std::make_shared<Shared>())
    {
        shared_->bytes = std::move(bytes);
    }
    explicit FileContents(std::function<Bytes()> make) : shared_(std::make_shared<Shared>())
    {
        shared_->make = std::move(make);
    }

    const Bytes &Get() const
    {
        std::call_once(shared_->made, [this] {
            if (shared_->make)
                shared_->bytes = std::exchange(shared_->make, nullptr)();
        });
        return shared_->bytes;
    }

private:
    struct Shared {
        std::once_flag made;
        std::function<Bytes()> make;
        Bytes bytes;
    };
    std::shared_ptr<Shared> shared_;
};

// An elementary file with transparent structure (ISO 7816-4), read with
// READ BINARY.
struct ElementaryFile {
    uint16_t id = 0; // file identifier, selected with SELECT
    uint8_t sfi = 0; // short file identifier 1..30; 0: none
    FileContents contents;
};

// Commands a chip may complete later than it is asked: the call answers
// "pending" and the completion follows through KvoWait.
enum class SlowCommand : uint8_t {
    Activate = 1 << 0,
    Select = 1 << 1,
    ReadBinary = 1 << 2,
    AnyApdu = 1 << 3, // every command APDU
};

struct ChipDefinition {
    Bytes atr;                       // as the reader receives it (TS first)
    std::optional<uint8_t> protocol; // T to run when the ATR offers several
    bool mute = false;               // no answer to reset: activation fails
    bool exactLe = false;            // a read past the end answers 6C xx
    uint8_t slow = 0;                // SlowCommand bits
    int32_t answerMs = 0;            // how long a slow command takes
    std::vector<ElementaryFile> files;

    bool Slow(SlowCommand command) const { return (slow & static_cast<uint8_t>(command)) != 0; }
};

using ChipRef = std::shared_ptr<const ChipDefinition>;

// A reader's contact interface: the SAMs in its sockets 1..7 and the speed
// of the line to the cards.
struct ContactConfig {
    static constexpr size_t kSockets = 7;
    std::array<ChipRef, kSockets> sams; // sams[0] is socket 1; null: empty
    int32_t lineBytesPerSecond = 0;     // 0: transfers take no time
};

} // namespace vreader
