// Scripts of command APDUs in scriptor's format: steps, expected status
// words with wildcards, and the errors of bad lines with their numbers.

#include "smartcard/apduscript.h"
#include "smartcard/commandrunner.h"
#include "support/printers.h"
#include "support/scripted_kvo.h"

#include <gtest/gtest.h>

using namespace pelmora;

namespace {

using Kind = ScriptStep::Kind;

StatusExpectation Sw(std::optional<uint8_t> sw1, std::optional<uint8_t> sw2)
{
    return StatusExpectation{sw1, sw2};
}

ScriptStep Apdu(int line, const QString &text, const char *command,
                std::optional<StatusExpectation> expected = std::nullopt)
{
    return ScriptStep{Kind::Apdu, line, text, FromHex(command), expected};
}

ScriptStep Reset(int line, const QString &text)
{
    return ScriptStep{Kind::Reset, line, text, QByteArray(), std::nullopt};
}

TEST(ApduScript, ReadsStepsWithTheirLinesAndExpectations)
{
    const QString text = QStringLiteral("# select, then read\n"
                                        "\n"
                                        "RESET\n"
                                        "00 A4 04 00 02 3F 00 => 90 00\n"
                                        "  00A4040002 3F00=>9000  # run together\n"
                                        "00:B0:00:00:10 => 61 XX\n"
                                        "0x00 0xB0 0x00 0x00 0x10 =>6Cxx\r\n"
                                        "\t00 B0 00 00 00 => XX 00\n"
                                        "00 B0 00 00 00 => 0x90 0x00\n"
                                        "00 84 00 00 08\n"
                                        "   # indented comment\n"
                                        "  Reset  # again\n"
                                        "00 B0 00 00 00");
    const ApduScript script = ParseApduScript(text);
    EXPECT_EQ(script.errors, QStringList());
    const std::vector<ScriptStep> expected = {
        Reset(3, "RESET"),
        Apdu(4, "00 A4 04 00 02 3F 00 => 90 00", "00 A4 04 00 02 3F 00", Sw(0x90, 0x00)),
        Apdu(5, "  00A4040002 3F00=>9000  # run together", "00 A4 04 00 02 3F 00", Sw(0x90, 0x00)),
        Apdu(6, "00:B0:00:00:10 => 61 XX", "00 B0 00 00 10", Sw(0x61, std::nullopt)),
        Apdu(7, "0x00 0xB0 0x00 0x00 0x10 =>6Cxx", "00 B0 00 00 10", Sw(0x6C, std::nullopt)),
        Apdu(8, "\t00 B0 00 00 00 => XX 00", "00 B0 00 00 00", Sw(std::nullopt, 0x00)),
        Apdu(9, "00 B0 00 00 00 => 0x90 0x00", "00 B0 00 00 00", Sw(0x90, 0x00)),
        Apdu(10, "00 84 00 00 08", "00 84 00 00 08"),
        Reset(12, "  Reset  # again"),
        Apdu(13, "00 B0 00 00 00", "00 B0 00 00 00"),
    };
    EXPECT_EQ(script.steps, expected);
}

TEST(ApduScript, ExitOrQuitEndsTheScript)
{
    for (const char *end : {"exit", "quit", "EXIT", "  Quit # done"}) {
        const ApduScript script =
            ParseApduScript(QStringLiteral("00 A4 04 00\n%1\n00 B0 00 00 00\nnot read at all\n").arg(end));
        EXPECT_EQ(script.errors, QStringList()) << end;
        ASSERT_EQ(script.steps.size(), 1u) << end;
        EXPECT_EQ(script.steps[0].line, 1) << end;
    }
}

TEST(ApduScript, ReportsEveryBadLineWithItsNumber)
{
    const QString text = QStringLiteral("00 A4 04 00\n"
                                        "00 G4 04 00\n"
                                        "00 A4 04 00 05 3F 00\n"
                                        "=> 90 00\n"
                                        "00 A4 04 00 => 90\n"
                                        "00 A4 04 00 => 9X 00\n"
                                        "reset => 90 00\n"
                                        "00 A4 04 00 =>   # nothing\n"
                                        "00 A4 04 00 => 900\n"
                                        "00 A4 04 00 => 90 00 00\n"
                                        "00 A4\n"
                                        "resetting\n"
                                        "00 B0 00 00 00 => 90 00\n");
    const ApduScript script = ParseApduScript(text);
    EXPECT_EQ(script.errors, (QStringList{
                                 "line 2: not a hex digit at column 4 ('G')",
                                 "line 3: Lc says 5 bytes of data but 2 follow",
                                 "line 4: no APDU before =>",
                                 "line 5: the expected status word is 2 bytes, not 1",
                                 "line 6: '9X' is neither a hex byte nor XX at column 16",
                                 "line 7: reset takes no expected status word",
                                 "line 8: no status word after =>",
                                 "line 9: odd number of hex digits at column 18",
                                 "line 10: the expected status word is 2 bytes, not 3",
                                 "line 11: a command is at least 4 bytes (CLA INS P1 P2), this is 2 bytes",
                                 "line 12: not a hex digit at column 1 ('r')",
                             }));
    // The good lines are still read, so a caller can tell which ran.
    ASSERT_EQ(script.steps.size(), 2u);
    EXPECT_EQ(script.steps[0].line, 1);
    EXPECT_EQ(script.steps[1].line, 13);
}

TEST(ApduScript, EmptyOrCommentOnlyTextHasNoSteps)
{
    for (const char *text : {"", "\n\n", "# nothing\n   \n\t# here\n", "\r\n"}) {
        const ApduScript script = ParseApduScript(QString::fromLatin1(text));
        EXPECT_TRUE(script.steps.empty()) << text;
        EXPECT_TRUE(script.errors.isEmpty()) << text;
    }
}

TEST(StatusExpectations, MatchWithWildcards)
{
    const struct {
        StatusExpectation expected;
        uint8_t sw1, sw2;
        bool matches;
    } cases[] = {
        {Sw(0x90, 0x00), 0x90, 0x00, true},          {Sw(0x90, 0x00), 0x90, 0x01, false},
        {Sw(0x90, 0x00), 0x6A, 0x82, false},         {Sw(0x61, std::nullopt), 0x61, 0x1C, true},
        {Sw(0x61, std::nullopt), 0x6C, 0x1C, false}, {Sw(std::nullopt, 0x00), 0x6B, 0x00, true},
        {Sw(std::nullopt, 0x00), 0x6B, 0x01, false}, {Sw(std::nullopt, std::nullopt), 0x12, 0x34, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StatusMatches(c.expected, c.sw1, c.sw2), c.matches)
            << ExpectationText(c.expected).toStdString() << " / " << int(c.sw1) << " " << int(c.sw2);
}

// The one verdict rule of scripts, in the window and in pelmora-cli apdu: a
// command's own status word or its last follow-up's meets the expectation;
// with none, 90 00 is expected.
TEST(StatusExpectations, TheCommandsOwnStatusWordOrItsLastFollowUpsMeetsTheExpectation)
{
    const auto exchange = [](uint8_t sw1, uint8_t sw2) {
        ApduExchange e;
        e.Answered = true;
        e.Sw1 = sw1;
        e.Sw2 = sw2;
        return e;
    };
    const ApduExchange more = exchange(0x61, 0x10), wrongLe = exchange(0x6C, 0x08), ok = exchange(0x90, 0x00),
                       notFound = exchange(0x6A, 0x82);
    ApduExchange silent;
    const struct {
        const char *what;
        std::vector<ApduExchange> exchanges;
        std::optional<StatusExpectation> expected;
        bool met;
    } cases[] = {
        // The README's example: SELECT answered 61 xx, then GET RESPONSE 90 00.
        {"=> 61 XX, own", {more, ok}, Sw(0x61, std::nullopt), true},
        {"=> 90 00, last follow-up", {more, ok}, Sw(0x90, 0x00), true},
        {"nothing expected, last follow-up", {wrongLe, ok}, std::nullopt, true},
        {"=> 6C XX, own", {wrongLe, ok}, Sw(0x6C, std::nullopt), true},
        {"a follow-up in between does not count", {more, more, notFound}, Sw(0x61, 0x10), true},
        {"neither", {more, notFound}, Sw(0x90, 0x00), false},
        {"nothing expected, not 90 00", {notFound}, std::nullopt, false},
        {"no response", {silent}, std::nullopt, false},
        {"nothing sent", {}, std::nullopt, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StatusMet(c.exchanges, c.expected), c.met) << c.what;
}

} // namespace
