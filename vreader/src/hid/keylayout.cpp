#include "hid/keylayout.h"

#include <linux/input-event-codes.h>

namespace vreader::hid {

namespace {

using Entry = KeyLayout::Entry;

constexpr Level P = Level::Plain;
constexpr Level S = Level::Shift;
constexpr Level G = Level::AltGr;

Entry K(uint16_t code, Level level, char c, bool dead = false)
{
    return Entry{code, level, KeyCharacter{c, dead}};
}

// The letter keys of a QWERTY row layout, in key order, with the letters
// they give: lower case plain, upper case with Shift.
void Letters(std::vector<Entry> &table, std::string_view letters)
{
    static constexpr uint16_t kKeys[] = {
        KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T, KEY_Y, KEY_U, KEY_I, KEY_O, KEY_P, KEY_A, KEY_S, KEY_D,
        KEY_F, KEY_G, KEY_H, KEY_J, KEY_K, KEY_L, KEY_Z, KEY_X, KEY_C, KEY_V, KEY_B, KEY_N, KEY_M,
    };
    for (size_t i = 0; i < letters.size() && i < std::size(kKeys); ++i) {
        const char lower = letters[i];
        if (lower < 'a' || lower > 'z')
            continue; // a key that gives no letter in this layout (French M)
        table.push_back(K(kKeys[i], P, lower));
        table.push_back(K(kKeys[i], S, static_cast<char>(lower - 'a' + 'A')));
    }
}

// The number row's keys 1 to 0.
constexpr uint16_t kDigitKeys[] = {KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9, KEY_0};

// Characters of the number row at one level, in key order; a blank is a
// key that gives nothing a stripe holds at that level.
void NumberRow(std::vector<Entry> &table, Level level, std::string_view characters)
{
    for (size_t i = 0; i < characters.size() && i < std::size(kDigitKeys); ++i)
        if (characters[i] != ' ')
            table.push_back(K(kDigitKeys[i], level, characters[i]));
}

std::vector<Entry> Us()
{
    std::vector<Entry> t;
    Letters(t, "qwertyuiopasdfghjklzxcvbnm");
    NumberRow(t, P, "1234567890");
    NumberRow(t, S, "!@#$%^&*()");
    for (const Entry &e : {
             K(KEY_MINUS, P, '-'),
             K(KEY_MINUS, S, '_'),
             K(KEY_EQUAL, P, '='),
             K(KEY_EQUAL, S, '+'),
             K(KEY_LEFTBRACE, P, '['),
             K(KEY_RIGHTBRACE, P, ']'),
             K(KEY_SEMICOLON, P, ';'),
             K(KEY_SEMICOLON, S, ':'),
             K(KEY_APOSTROPHE, P, '\''),
             K(KEY_APOSTROPHE, S, '"'),
             K(KEY_BACKSLASH, P, '\\'),
             K(KEY_COMMA, P, ','),
             K(KEY_COMMA, S, '<'),
             K(KEY_DOT, P, '.'),
             K(KEY_DOT, S, '>'),
             K(KEY_SLASH, P, '/'),
             K(KEY_SLASH, S, '?'),
             K(KEY_SPACE, P, ' '),
         })
        t.push_back(e);
    return t;
}

// German (QWERTZ): Y and Z swap; % = / on Shift of the number row; ? is
// Shift+ß, + has its own key, ; is Shift+comma, ^ is a dead key left of 1.
std::vector<Entry> De()
{
    std::vector<Entry> t;
    Letters(t, "qwertzuiopasdfghjklyxcvbnm");
    NumberRow(t, P, "1234567890");
    NumberRow(t, S, "!\" $%&/()=");
    NumberRow(t, G, "      {[]}");
    for (const Entry &e : {
             K(KEY_MINUS, S, '?'),       K(KEY_MINUS, G, '\\'),      K(KEY_RIGHTBRACE, P, '+'),
             K(KEY_RIGHTBRACE, S, '*'),  K(KEY_BACKSLASH, P, '#'),   K(KEY_BACKSLASH, S, '\''),
             K(KEY_GRAVE, P, '^', true), K(KEY_EQUAL, S, '`', true), K(KEY_102ND, P, '<'),
             K(KEY_102ND, S, '>'),       K(KEY_102ND, G, '|'),       K(KEY_COMMA, P, ','),
             K(KEY_COMMA, S, ';'),       K(KEY_DOT, P, '.'),         K(KEY_DOT, S, ':'),
             K(KEY_SLASH, P, '-'),       K(KEY_SLASH, S, '_'),       K(KEY_Q, G, '@'),
             K(KEY_SPACE, P, ' '),
         })
        t.push_back(e);
    return t;
}

// French (AZERTY): A/Q and Z/W swap, M sits right of L; the digits are on
// Shift of the number row; % is Shift+ù, ? is Shift+comma, ; is its own
// key, = and + share a key, ^ is AltGr+9.
std::vector<Entry> Fr()
{
    std::vector<Entry> t;
    Letters(t, "azertyuiopqsdfghjklwxcvbn,");
    t.push_back(K(KEY_SEMICOLON, P, 'm'));
    t.push_back(K(KEY_SEMICOLON, S, 'M'));
    NumberRow(t, S, "1234567890");
    NumberRow(t, P, "& \"'(- _  ");
    NumberRow(t, G, "  #{[|`\\^@");
    for (const Entry &e : {
             K(KEY_MINUS, P, ')'),      K(KEY_MINUS, G, ']'),      K(KEY_EQUAL, P, '='),
             K(KEY_EQUAL, S, '+'),      K(KEY_EQUAL, G, '}'),      K(KEY_LEFTBRACE, P, '^', true),
             K(KEY_RIGHTBRACE, P, '$'), K(KEY_APOSTROPHE, S, '%'), K(KEY_BACKSLASH, P, '*'),
             K(KEY_M, P, ','),          K(KEY_M, S, '?'),          K(KEY_COMMA, P, ';'),
             K(KEY_COMMA, S, '.'),      K(KEY_DOT, P, ':'),        K(KEY_DOT, S, '/'),
             K(KEY_SLASH, P, '!'),      K(KEY_102ND, P, '<'),      K(KEY_102ND, S, '>'),
             K(KEY_SPACE, P, ' '),
         })
        t.push_back(e);
    return t;
}

} // namespace

const KeyLayout *KeyLayout::Named(std::string_view name)
{
    static const KeyLayout us("us", Us());
    static const KeyLayout de("de", De());
    static const KeyLayout fr("fr", Fr());
    for (const KeyLayout *layout : {&us, &de, &fr})
        if (layout->Name() == name)
            return layout;
    return nullptr;
}

std::string KeyLayout::Names()
{
    return "us, de, fr";
}

std::optional<KeyCharacter> KeyLayout::Character(uint16_t code, Level level) const
{
    for (const Entry &e : entries_)
        if (e.code == code && e.level == level)
            return e.key;
    return std::nullopt;
}

std::optional<KeyLayout::Entry> KeyLayout::KeyOf(char c) const
{
    for (const Entry &e : entries_)
        if (e.key.character == c)
            return e;
    return std::nullopt;
}

} // namespace vreader::hid
