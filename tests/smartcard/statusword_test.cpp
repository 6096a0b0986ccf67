// The meanings of the status words SW1 SW2.

#include "smartcard/statusword.h"
#include "support/printers.h"

#include <gtest/gtest.h>

using namespace pelmora;

namespace {

TEST(StatusWords, KnownWordsHaveTheirMeaning)
{
    const struct {
        uint8_t sw1, sw2;
        const char *text;
    } cases[] = {
        {0x90, 0x00, "Normal processing"},
        {0x61, 0x10, "16 more bytes available"},
        {0x61, 0x01, "1 more byte available"},
        {0x61, 0x00, "256 more bytes available"},
        {0x62, 0x82, "Warning: end of file or record reached before reading Ne bytes"},
        {0x62, 0x83, "Warning: selected file deactivated"},
        {0x63, 0x00, "Warning: no information given, non-volatile memory changed"},
        {0x63, 0xC3, "Warning: counter 3"},
        {0x63, 0xC0, "Warning: counter 0"},
        {0x64, 0x00, "Execution error: no information given, non-volatile memory unchanged"},
        {0x65, 0x81, "Execution error: memory failure"},
        {0x67, 0x00, "Wrong length"},
        {0x68, 0x81, "Logical channel not supported"},
        {0x68, 0x82, "Secure messaging not supported"},
        {0x69, 0x82, "Security status not satisfied"},
        {0x69, 0x86, "Command not allowed (no current EF)"},
        {0x6A, 0x80, "Incorrect parameters in the command data field"},
        {0x6A, 0x82, "File or application not found"},
        {0x6A, 0x88, "Referenced data or reference data not found"},
        {0x6B, 0x00, "Wrong parameters P1-P2"},
        {0x6C, 0x20, "Wrong Le field: exactly 32 bytes available"},
        {0x6C, 0x00, "Wrong Le field: exactly 256 bytes available"},
        {0x6D, 0x00, "Instruction code not supported or invalid"},
        {0x6E, 0x00, "Class not supported"},
        {0x6F, 0x00, "No precise diagnosis"},
        {0x9F, 0x16, "GSM: 22 bytes available"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StatusWordText(c.sw1, c.sw2), c.text) << StatusWordHex(c.sw1, c.sw2).toStdString();
}

TEST(StatusWords, UnlistedWordsFallBackToTheirGroupOrUnknown)
{
    const struct {
        uint8_t sw1, sw2;
        const char *text;
    } cases[] = {
        {0x62, 0x99, "Warning: non-volatile memory unchanged"},
        {0x63, 0xB1, "Warning: non-volatile memory changed"},
        {0x64, 0x42, "Execution error: non-volatile memory unchanged"},
        {0x66, 0x00, "Execution error: security-related issue"},
        {0x67, 0x01, "Checking error: wrong length"},
        {0x69, 0x99, "Checking error: command not allowed"},
        {0x6A, 0x99, "Checking error: wrong parameters P1-P2"},
        {0x6E, 0x01, "Checking error: class not supported"},
        {0x90, 0x01, "Application-specific status"},
        {0x91, 0x00, "Application-specific status"},
        {0x60, 0x00, "Unknown status word"}, // a procedure byte, not a status
        {0x00, 0x00, "Unknown status word"},
        {0x12, 0x34, "Unknown status word"},
        {0xA0, 0x00, "Unknown status word"},
        {0xFF, 0xFF, "Unknown status word"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StatusWordText(c.sw1, c.sw2), c.text) << StatusWordHex(c.sw1, c.sw2).toStdString();
}

TEST(StatusWords, EveryStatusOfA6XOr9XGroupHasAFilledInText)
{
    for (int sw = 0; sw <= 0xFFFF; ++sw) {
        const uint8_t sw1 = static_cast<uint8_t>(sw >> 8), sw2 = static_cast<uint8_t>(sw);
        const QString text = StatusWordText(sw1, sw2);
        const bool status = (sw1 >= 0x61 && sw1 <= 0x6F) || (sw1 >= 0x90 && sw1 <= 0x9F);
        ASSERT_EQ(text == "Unknown status word", !status) << StatusWordHex(sw1, sw2).toStdString();
        ASSERT_FALSE(text.contains('%')) << StatusWordHex(sw1, sw2).toStdString();
    }
}

TEST(StatusWords, HexIsTwoUpperCaseBytes)
{
    EXPECT_EQ(StatusWordHex(0x6A, 0x82), "6A 82");
    EXPECT_EQ(StatusWordHex(0x09, 0x0F), "09 0F");
    EXPECT_EQ(StatusByteCount(0x00), 256);
    EXPECT_EQ(StatusByteCount(0x10), 16);
}

} // namespace
