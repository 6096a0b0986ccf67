// Command APDUs typed by a user: hex text to bytes, the four command cases,
// the follow-up commands after 61xx and 6Cxx, and the hex/ASCII rows of a
// response.

#include "smartcard/apdu.h"
#include "smartcard/statusword.h"
#include "support/printers.h"
#include "support/scripted_kvo.h"

#include <gtest/gtest.h>
#include <string>

using namespace pelmora;

namespace {

std::string StatusText(uint8_t sw1, uint8_t sw2)
{
    return StatusWordHex(sw1, sw2).toStdString();
}

// The text of a classify failure, empty when the command is well formed.
QString ClassifyError(const QByteArray &command)
{
    QString error;
    return ClassifyCommand(command, &error) ? QString() : error;
}

TEST(ApduHexText, ReadsEveryFormAtrdecodeReads)
{
    const struct {
        QString text;
        const char *bytes;
    } cases[] =
        {
            {"00 A4 04 00", "00 A4 04 00"},
            {"00A40400", "00 A4 04 00"},
            {"00:A4:04:00", "00 A4 04 00"},
            {"0x00 0xA4 0x04 0x00", "00 A4 04 00"},
            {"0X00,0Xa4", "00 A4"},
            {"00-a4-04-00", "00 A4 04 00"},
            {"00 a4 0b ff", "00 A4 0B FF"},
            {"0x00A40400", "00 A4 04 00"}, // one prefix before a run of bytes
            {" \t00A4 04:00\r\n", "00 A4 04 00"},
        };
    for (const auto &c : cases) {
        QString error;
        const std::optional<QByteArray> bytes = BytesFromHexText(c.text, &error);
        ASSERT_TRUE(bytes) << c.text.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(Hex(*bytes), c.bytes) << c.text.toStdString();
    }
}

TEST(ApduHexText, BadTextSaysWhatIsWrongAndWhere)
{
    const struct {
        QString text, error;
    } cases[] = {
        {"", "no hex digits"},
        {" : ,", "no hex digits"},
        {"00 A4 0", "odd number of hex digits at column 7 ('0')"},
        {"00 A40", "odd number of hex digits at column 6 ('0')"},
        {"00 G4", "not a hex digit at column 4 ('G')"},
        {"00A4;04", "not a hex digit at column 5 (';')"},
        {"00 0x", "0x without digits at column 5 ('x')"},
        {QString::fromUtf8("00 Ä4"), QString::fromUtf8("not a hex digit at column 4 ('Ä')")},
        {QString::fromUtf8("00 😀"), QString::fromUtf8("not a hex digit at column 4 ('😀')")},
        {QStringLiteral("00\x01"), "not a hex digit at column 3 (U+0001)"},
    };
    for (const auto &c : cases) {
        QString error;
        EXPECT_FALSE(BytesFromHexText(c.text, &error)) << c.text.toStdString();
        EXPECT_EQ(error, c.error) << c.text.toStdString();
    }
}

TEST(ApduHexText, CountsColumnsInTheWholeLine)
{
    const QString line = QStringLiteral("00 A4 => 9X # 00 G0");
    QString error;
    EXPECT_EQ(BytesFromHexText(line, 0, 6, &error), FromHex("00 A4"));
    EXPECT_FALSE(BytesFromHexText(line, 13, 19, &error));
    EXPECT_EQ(error, "not a hex digit at column 18 ('G')");
}

TEST(CommandCases, ClassifiesEveryCaseShortAndExtended)
{
    const QByteArray short255 = FromHex("80 E2 00 00 FF") + QByteArray(255, '\x11');
    const QByteArray extended256 = FromHex("80 E2 00 00 00 01 00") + QByteArray(256, '\x22');
    const struct {
        const char *what;
        QByteArray command;
        CommandCase expected;
    } cases[] = {
        {"1", FromHex("00 A4 04 00"), {1, false, 0, 0, 4}},
        {"2 short", FromHex("00 B0 00 00 10"), {2, false, 0, 16, 5}},
        {"2 short, Le 00", FromHex("00 B0 00 00 00"), {2, false, 0, 256, 5}},
        {"2 extended", FromHex("00 B0 00 00 00 01 00"), {2, true, 0, 256, 7}},
        {"2 extended, Le 0000", FromHex("00 B0 00 00 00 00 00"), {2, true, 0, 65536, 7}},
        {"3 short", FromHex("00 A4 02 0C 02 3F 00"), {3, false, 2, 0, 5}},
        {"3 short, 255 bytes", short255, {3, false, 255, 0, 5}},
        {"3 extended", FromHex("00 D6 00 00 00 00 02 AA BB"), {3, true, 2, 0, 7}},
        {"3 extended, 256 bytes", extended256, {3, true, 256, 0, 7}},
        {"4 short", FromHex("00 A4 04 00 02 3F 00 10"), {4, false, 2, 16, 5}},
        {"4 short, Le 00", FromHex("00 A4 04 00 02 3F 00 00"), {4, false, 2, 256, 5}},
        {"4 extended", FromHex("00 D6 00 00 00 00 02 AA BB 01 00"), {4, true, 2, 256, 7}},
        {"4 extended, Le 0000", FromHex("00 D6 00 00 00 00 02 AA BB 00 00"), {4, true, 2, 65536, 7}},
        {"4 extended, 256 bytes", extended256 + FromHex("00 20"), {4, true, 256, 32, 7}},
    };
    for (const auto &c : cases) {
        QString error;
        const std::optional<CommandCase> got = ClassifyCommand(c.command, &error);
        ASSERT_TRUE(got) << c.what << ": " << error.toStdString();
        EXPECT_EQ(*got, c.expected) << c.what;
        EXPECT_EQ(got->Data(c.command).toByteArray(), c.command.mid(c.expected.dataOffset, c.expected.nc))
            << c.what;
    }
    const QByteArray select = FromHex("00 A4 04 00 02 3F 00 10");
    EXPECT_EQ(ClassifyCommand(select)->Data(select).toByteArray(), FromHex("3F 00"));
}

TEST(CommandCases, BrokenLengthsSayWhatIsWrong)
{
    const struct {
        const char *what;
        QByteArray command;
        const char *error;
    } cases[] = {
        {"empty", QByteArray(), "a command is at least 4 bytes (CLA INS P1 P2), this is 0 bytes"},
        {"3 bytes", FromHex("00 A4 04"), "a command is at least 4 bytes (CLA INS P1 P2), this is 3 bytes"},
        {"1 byte", FromHex("00"), "a command is at least 4 bytes (CLA INS P1 P2), this is 1 byte"},
        {"short Lc, too few", FromHex("00 A4 04 00 05 01 02 03"), "Lc says 5 bytes of data but 3 follow"},
        {"short Lc, one missing", FromHex("00 A4 04 00 02 3F"), "Lc says 2 bytes of data but 1 follows"},
        {"short Lc, too many", FromHex("00 A4 04 00 02 01 02 03 04"),
         "Lc says 2 bytes of data but 4 follow (2, or 3 with Le)"},
        {"Lc 00 and one byte", FromHex("00 A4 04 00 00 01"),
         "Lc 00 starts an extended length of 00 and two bytes, but 1 byte follows it"},
        {"Lc 00 reads as extended", FromHex("00 A4 04 00 00 05 01 02"),
         "extended Lc (00 05 01) says 1281 bytes of data but 1 follows"},
        {"extended Lc 0000", FromHex("00 A4 04 00 00 00 00 01"),
         "extended Lc (00 00 00) says no data but 1 follows"},
        {"extended Lc, too few", FromHex("00 D6 00 00 00 00 05 01 02 03"),
         "extended Lc (00 00 05) says 5 bytes of data but 3 follow"},
        {"extended Lc, one-byte Le", FromHex("00 D6 00 00 00 00 02 AA BB 10"),
         "extended Lc (00 00 02) says 2 bytes of data but 3 follow (2, or 4 with Le)"},
        {"extended Lc, too many", FromHex("00 D6 00 00 00 00 01 AA BB CC DD"),
         "extended Lc (00 00 01) says 1 byte of data but 4 follow (1, or 3 with Le)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClassifyError(c.command), c.error) << c.what;
}

TEST(CommandCases, TextMustBeHexAndAWellFormedCommand)
{
    QString error;
    EXPECT_EQ(CommandFromText("00a4040002 3f00", &error), FromHex("00 A4 04 00 02 3F 00"));
    EXPECT_FALSE(CommandFromText("00 A4 04 00 02 3F", &error));
    EXPECT_EQ(error, "Lc says 2 bytes of data but 1 follows");
    EXPECT_FALSE(CommandFromText("00 A4 04 0", &error));
    EXPECT_EQ(error, "odd number of hex digits at column 10 ('0')");
    EXPECT_FALSE(CommandFromText("select", nullptr)); // no error asked for
}

TEST(FollowUps, OnlyMoreDataAndWrongLeNeedOne)
{
    const struct {
        uint8_t sw1, sw2;
        bool needs;
    } cases[] = {
        {0x61, 0x10, true},  {0x61, 0x00, true},  {0x6C, 0x20, true},  {0x9F, 0x16, true},
        {0x90, 0x00, false}, {0x6A, 0x82, false}, {0x62, 0x83, false}, {0x6B, 0x00, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NeedsFollowUp(c.sw1, c.sw2), c.needs) << StatusText(c.sw1, c.sw2);
}

TEST(FollowUps, GetResponseStaysOnTheCommandsLogicalChannel)
{
    const struct {
        uint8_t cla, getResponseCla;
    } cases[] = {
        {0x00, 0x00}, {0x03, 0x03}, // channels 0 to 3 in b2-b1
        {0x0C, 0x00}, {0x0F, 0x03}, // secure messaging cleared
        {0x13, 0x03},               // chaining cleared
        {0x40, 0x40}, {0x4F, 0x4F}, // channels 4 to 19 in b4-b1
        {0x65, 0x45}, {0x7A, 0x4A}, // secure messaging and chaining cleared
        {0x80, 0x00}, {0x84, 0x00}, {0x81, 0x01}, {0xA0, 0x00}, {0xC5, 0x45},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetResponseClass(c.cla), c.getResponseCla) << int(c.cla);
}

TEST(FollowUps, AreGetResponseOrTheCommandWithTheRightLe)
{
    const struct {
        const char *command;
        uint8_t sw1, sw2;
        const char *followUp; // nullptr: none
    } cases[] = {
        // 61xx: GET RESPONSE for xx bytes, 00 meaning 256.
        {"00 A4 04 00 02 3F 00", 0x61, 0x1C, "00 C0 00 00 1C"},
        {"00 A4 04 00 02 3F 00", 0x61, 0x00, "00 C0 00 00 00"},
        {"02 A4 04 00 02 3F 00", 0x61, 0x10, "02 C0 00 00 10"},
        {"0C A4 04 00 02 3F 00", 0x61, 0x10, "00 C0 00 00 10"},
        // A SIM wants GET RESPONSE in its own class.
        {"A0 A4 00 00 02 7F 20", 0x9F, 0x16, "A0 C0 00 00 16"},
        // 6Cxx: the same command with Le = xx, appended to case 1 and 3.
        {"00 84 00 00", 0x6C, 0x08, "00 84 00 00 08"},
        {"00 B0 00 00 00", 0x6C, 0x10, "00 B0 00 00 10"},
        {"00 A4 04 00 02 3F 00", 0x6C, 0x12, "00 A4 04 00 02 3F 00 12"},
        {"00 A4 04 00 02 3F 00 00", 0x6C, 0x12, "00 A4 04 00 02 3F 00 12"},
        {"00 A4 04 00 02 3F 00 20", 0x6C, 0x00, "00 A4 04 00 02 3F 00 00"},
        // Extended commands keep their form: Le xx as two bytes.
        {"00 B0 00 00 00 01 00", 0x6C, 0x10, "00 B0 00 00 00 00 10"},
        {"00 D6 00 00 00 00 02 AA BB", 0x6C, 0x00, "00 D6 00 00 00 00 02 AA BB 01 00"},
        {"00 D6 00 00 00 00 02 AA BB 00 00", 0x6C, 0xFF, "00 D6 00 00 00 00 02 AA BB 00 FF"},
        // Nothing to follow up, or nothing to follow up on.
        {"00 A4 04 00 02 3F 00", 0x90, 0x00, nullptr},
        {"00 A4 04 00 02 3F 00", 0x6A, 0x82, nullptr},
        {"00 A4 04 00 05 3F 00", 0x61, 0x10, nullptr},
        {"00 A4", 0x6C, 0x10, nullptr},
        {"", 0x61, 0x10, nullptr},
    };
    for (const auto &c : cases) {
        const std::optional<QByteArray> got = FollowUpCommand(FromHex(c.command), c.sw1, c.sw2);
        if (c.followUp) {
            ASSERT_TRUE(got) << c.command << " / " << StatusText(c.sw1, c.sw2);
            EXPECT_EQ(Hex(*got), c.followUp) << c.command << " / " << StatusText(c.sw1, c.sw2);
        } else {
            EXPECT_FALSE(got) << c.command << " / " << StatusText(c.sw1, c.sw2);
        }
    }
}

TEST(FollowUps, ResendIsAWellFormedCommandOfTheSameForm)
{
    for (const char *command : {"00 84 00 00", "00 B0 00 00 00", "00 A4 04 00 02 3F 00",
                                "00 B0 00 00 00 00 00", "00 D6 00 00 00 00 02 AA BB 00 00"}) {
        const CommandCase before = *ClassifyCommand(FromHex(command));
        for (const uint8_t le : {0x00, 0x01, 0x7F, 0xFF}) {
            const std::optional<QByteArray> resend = ResendWithLe(FromHex(command), le);
            ASSERT_TRUE(resend) << command;
            const std::optional<CommandCase> after = ClassifyCommand(*resend);
            ASSERT_TRUE(after) << Hex(*resend).constData();
            EXPECT_EQ(after->number,
                      before.number == 1 || before.number == 3 ? before.number + 1 : before.number)
                << command;
            EXPECT_EQ(after->extended, before.extended) << command;
            EXPECT_EQ(after->nc, before.nc) << command;
            EXPECT_EQ(after->ne, le == 0 ? 256 : le) << command;
        }
    }
}

TEST(ResponseRows, ShowHexAndPrintableAsciiSideBySide)
{
    EXPECT_EQ(HexAsciiRows(QByteArray()), QStringList());
    EXPECT_EQ(HexAsciiRows("Yubi"), QStringList{QStringLiteral("59 75 62 69") + QString(36, ' ') + "  Yubi"});

    const QByteArray data = FromHex("00 1F 20 41 7E 7F 80 FF 30 31 32 33 34 35 36 37 61");
    EXPECT_EQ(HexAsciiRows(data), (QStringList{
                                      "00 1F 20 41 7E 7F 80 FF 30 31 32 33 34 35 36 37  .. A~...01234567",
                                      "61" + QString(45, ' ') + "  a",
                                  }));
    const QStringList full = HexAsciiRows(QByteArray(32, 'z'));
    ASSERT_EQ(full.size(), 2);
    EXPECT_EQ(full[1], full[0]);
    EXPECT_EQ(full[0].size(), 47 + 2 + 16);
}

} // namespace
