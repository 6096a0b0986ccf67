#pragma once
// Keyboard layouts of keyboard-wedge stripe readers: which character a key
// gives with Shift or AltGr held. A reader types the tracks as if on the
// host's keyboard layout, so the same character arrives as a different
// key on a German or French keyboard; the sentinels % ; ? + ^ = move.
//
// Key codes are those of the Linux input layer (linux/input-event-codes.h).
// Only what a stripe can carry is in the tables (space to "_", lower-case
// letters so that a wrong layout shows as a character no track holds).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vreader::hid {

// Which modifiers are held.
enum class Level : uint8_t { Plain, Shift, AltGr };

struct KeyCharacter {
    char character = 0;
    // A dead key: the layout composes it with the next key, so a reader
    // types it followed by a space, which then gives nothing of its own.
    bool dead = false;
};

class KeyLayout {
public:
    // The layouts by name: "us", "de", "fr"; null for any other name.
    static const KeyLayout *Named(std::string_view name);
    // The names of all layouts, for the message about an unknown one.
    static std::string Names();

    struct Entry {
        uint16_t code;
        Level level;
        KeyCharacter key;
    };

    KeyLayout(std::string name, std::vector<Entry> entries)
        : name_(std::move(name)), entries_(std::move(entries))
    {
    }

    const std::string &Name() const { return name_; }
    // The character of a key at a level; none when the layout gives none.
    std::optional<KeyCharacter> Character(uint16_t code, Level level) const;
    // The key and level that give `c`; none when no key does.
    std::optional<Entry> KeyOf(char c) const;

private:
    std::string name_;
    std::vector<Entry> entries_;
};

} // namespace vreader::hid
