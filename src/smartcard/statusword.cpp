#include "smartcard/statusword.h"

#include "base/hex.h"

namespace pelmora {

namespace {

// What a status word's text counts, in place of its %1.
enum class Count {
    None,
    Bytes,  // SW2, 00 meaning 256
    Counter // the low nibble of SW2 (63 Cx)
};

struct StatusEntry {
    uint16_t sw;
    uint16_t mask; // the bits of the word that must equal `sw`
    const char *text;
    Count count = Count::None;
};

constexpr uint16_t kWord = 0xFFFF;
constexpr uint16_t kGroup = 0xFF00;

// The first entry that matches wins: each word before its SW1 group's row.
// ISO/IEC 7816-4:2005 5.1.3, Table 5 (normal processing) and Table 6
// (warning, execution error and checking error).
constexpr StatusEntry kStatusWords[] = {
    {0x9000, kWord, "Normal processing"},
    {0x6100, kGroup, "%1 more bytes available", Count::Bytes},

    {0x6200, kWord, "Warning: no information given, non-volatile memory unchanged"},
    {0x6281, kWord, "Warning: part of returned data may be corrupted"},
    {0x6282, kWord, "Warning: end of file or record reached before reading Ne bytes"},
    {0x6283, kWord, "Warning: selected file deactivated"},
    {0x6284, kWord, "Warning: file control information not formatted according to ISO/IEC 7816-4"},
    {0x6285, kWord, "Warning: selected file in termination state"},
    {0x6286, kWord, "Warning: no input data available from a sensor on the card"},
    {0x6200, kGroup, "Warning: non-volatile memory unchanged"},

    {0x6300, kWord, "Warning: no information given, non-volatile memory changed"},
    {0x6381, kWord, "Warning: file filled up by the last write"},
    {0x63C0, 0xFFF0, "Warning: counter %1", Count::Counter},
    {0x6300, kGroup, "Warning: non-volatile memory changed"},

    {0x6400, kWord, "Execution error: no information given, non-volatile memory unchanged"},
    {0x6401, kWord, "Execution error: immediate response required by the card"},
    {0x6400, kGroup, "Execution error: non-volatile memory unchanged"},
    {0x6500, kWord, "Execution error: no information given, non-volatile memory changed"},
    {0x6581, kWord, "Execution error: memory failure"},
    {0x6500, kGroup, "Execution error: non-volatile memory changed"},
    {0x6600, kGroup, "Execution error: security-related issue"},

    {0x6700, kWord, "Wrong length"},
    {0x6700, kGroup, "Checking error: wrong length"},

    {0x6800, kWord, "Functions in CLA not supported"},
    {0x6881, kWord, "Logical channel not supported"},
    {0x6882, kWord, "Secure messaging not supported"},
    {0x6883, kWord, "Last command of the chain expected"},
    {0x6884, kWord, "Command chaining not supported"},
    {0x6800, kGroup, "Checking error: functions in CLA not supported"},

    {0x6900, kWord, "Command not allowed"},
    {0x6981, kWord, "Command incompatible with file structure"},
    {0x6982, kWord, "Security status not satisfied"},
    {0x6983, kWord, "Authentication method blocked"},
    {0x6984, kWord, "Reference data not usable"},
    {0x6985, kWord, "Conditions of use not satisfied"},
    {0x6986, kWord, "Command not allowed (no current EF)"},
    {0x6987, kWord, "Expected secure messaging data objects missing"},
    {0x6988, kWord, "Incorrect secure messaging data objects"},
    {0x6900, kGroup, "Checking error: command not allowed"},

    {0x6A00, kWord, "Wrong parameters P1-P2"},
    {0x6A80, kWord, "Incorrect parameters in the command data field"},
    {0x6A81, kWord, "Function not supported"},
    {0x6A82, kWord, "File or application not found"},
    {0x6A83, kWord, "Record not found"},
    {0x6A84, kWord, "Not enough memory space in the file"},
    {0x6A85, kWord, "Nc inconsistent with TLV structure"},
    {0x6A86, kWord, "Incorrect parameters P1-P2"},
    {0x6A87, kWord, "Nc inconsistent with parameters P1-P2"},
    {0x6A88, kWord, "Referenced data or reference data not found"},
    {0x6A89, kWord, "File already exists"},
    {0x6A8A, kWord, "DF name already exists"},
    {0x6A00, kGroup, "Checking error: wrong parameters P1-P2"},

    {0x6B00, kWord, "Wrong parameters P1-P2"},
    {0x6B00, kGroup, "Checking error: wrong parameters P1-P2"},
    {0x6C00, kGroup, "Wrong Le field: exactly %1 bytes available", Count::Bytes},
    {0x6D00, kWord, "Instruction code not supported or invalid"},
    {0x6D00, kGroup, "Checking error: instruction code not supported or invalid"},
    {0x6E00, kWord, "Class not supported"},
    {0x6E00, kGroup, "Checking error: class not supported"},
    {0x6F00, kWord, "No precise diagnosis"},
    {0x6F00, kGroup, "Checking error: no precise diagnosis"},

    // GSM 11.11 9.4.1: a SIM announces its response this way.
    {0x9F00, kGroup, "GSM: %1 bytes available", Count::Bytes},
    // 7816-4 5.1.3: any other 9X XX is for the application to define.
    {0x9000, 0xF000, "Application-specific status"},
};

} // namespace

int StatusByteCount(uint8_t sw2)
{
    return sw2 == 0 ? 256 : sw2;
}

QString StatusWordText(uint8_t sw1, uint8_t sw2)
{
    const uint16_t sw = static_cast<uint16_t>(sw1 << 8 | sw2);
    for (const StatusEntry &e : kStatusWords) {
        if ((sw & e.mask) != e.sw)
            continue;
        const QString text = QString::fromLatin1(e.text);
        switch (e.count) {
        case Count::None: return text;
        case Count::Counter: return text.arg(sw2 & 0x0F);
        case Count::Bytes: {
            const int n = StatusByteCount(sw2);
            // "1 more byte available", not "1 more bytes".
            return (n == 1 ? QString(text).replace(QStringLiteral("bytes"), QStringLiteral("byte")) : text)
                .arg(n);
        }
        }
    }
    // 7816-3 10.3.3: SW1 is 6X (but not 60) or 9X; anything else is no status.
    return QStringLiteral("Unknown status word");
}

QString StatusWordHex(uint8_t sw1, uint8_t sw2)
{
    return HexByte(sw1) + QLatin1Char(' ') + HexByte(sw2);
}

} // namespace pelmora
