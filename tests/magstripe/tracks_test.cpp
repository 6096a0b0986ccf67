// The texts the magnetic-stripe area makes of reader bytes: the two-line
// rule, the read result layout, the status and format texts, sentinel track
// text and contactless items.

#include "magstripe/tracks.h"
#include "support/printers.h"

#include <gtest/gtest.h>

using namespace pelmora;

namespace {

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b += static_cast<char>(v);
    return b;
}

// --- two-line rule ---

TEST(TrackLinesTest, HundredCharactersPerLineAndTheRestBelow)
{
    struct Case {
        int length;
        int first;
        int second; // -1: the second line is not written
    };
    const Case cases[] = {{0, 0, -1},    {1, 1, -1},    {99, 99, -1},
                          {100, 100, 0}, {101, 100, 1}, {255, 100, 155}};
    for (const Case &c : cases) {
        QString text;
        for (int i = 0; i < c.length; ++i)
            text += QChar(u'A' + i % 26);
        const TrackLines lines = SplitTrackLines(text);
        EXPECT_EQ(lines.first, text.left(c.first)) << c.length;
        if (c.second < 0) {
            EXPECT_FALSE(lines.second.has_value()) << c.length;
        } else {
            ASSERT_TRUE(lines.second.has_value()) << c.length;
            EXPECT_EQ(*lines.second, text.mid(100)) << c.length;
            EXPECT_EQ(lines.second->size(), c.second) << c.length;
        }
    }
}

TEST(TrackLinesTest, BytesBecomeOneCharacterEachShownLiterally)
{
    const QByteArray raw = QByteArray("<b>x</b>&") + '\0' + Bytes({0xE9, 0xFF});
    const QString text = BytesToText(raw);
    ASSERT_EQ(text.size(), raw.size());
    EXPECT_EQ(text.left(9), QStringLiteral("<b>x</b>&"));
    EXPECT_EQ(text.at(9), QChar(0));
    EXPECT_EQ(text.at(10), QChar(0xE9));
    EXPECT_EQ(text.at(11), QChar(0xFF));
}

// --- read result ---

struct ParseCase {
    const char *what;
    QByteArray reply;
    MagReadResult expected;
};

void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.what;
}

class ParseMagReadResultTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseMagReadResultTest, PlacesTracksBackToBackWithinTheReply)
{
    const ParseCase &c = GetParam();
    const MagReadResult r = ParseMagReadResult(c.reply);
    EXPECT_EQ(r.DecodeErrors, c.expected.DecodeErrors);
    EXPECT_EQ(r.CardType, c.expected.CardType);
    for (size_t t = 0; t < 3; ++t) {
        EXPECT_EQ(r.Tracks[t].has_value(), c.expected.Tracks[t].has_value()) << "track " << t + 1;
        if (r.Tracks[t] && c.expected.Tracks[t]) {
            EXPECT_EQ(*r.Tracks[t], *c.expected.Tracks[t]) << "track " << t + 1;
        }
    }
}

const std::nullopt_t none = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Layouts, ParseMagReadResultTest,
    ::testing::Values(
        ParseCase{"all three tracks",
                  Bytes({0, 0, 2, 3, 1}) + "ab" + "cde" + "f",
                  {0, 0, {QByteArray("ab"), QByteArray("cde"), QByteArray("f")}}},
        ParseCase{"track 1 absent: track 2 starts at offset 5",
                  Bytes({2, 4, 0, 3, 2}) + "cde" + "fg",
                  {2, 4, {none, QByteArray("cde"), QByteArray("fg")}}},
        ParseCase{"only track 3", Bytes({0, 0, 0, 0, 1}) + "z", {0, 0, {none, none, QByteArray("z")}}},
        ParseCase{"trailing bytes beyond the tracks are ignored",
                  Bytes({0, 0, 1, 0, 0}) + "ab",
                  {0, 0, {QByteArray("a"), none, none}}},
        ParseCase{"empty reply", QByteArray(), {none, none, {none, none, none}}},
        ParseCase{"decode errors only", Bytes({1}), {1, none, {none, none, none}}},
        ParseCase{"no track lengths", Bytes({0, 6}), {0, 6, {none, none, none}}},
        ParseCase{"header cut after track 2 length",
                  Bytes({0, 0, 1, 1}),
                  {0, 0, {QByteArray(), QByteArray(), none}}},
        ParseCase{"track 2 cut short",
                  Bytes({0, 0, 1, 5, 0}) + "a" + "bc",
                  {0, 0, {QByteArray("a"), QByteArray("bc"), none}}},
        ParseCase{"a short track 1 does not take track 2's bytes",
                  Bytes({0, 0, 200, 2, 0}) + "abc",
                  {0, 0, {QByteArray("abc"), QByteArray(), none}}},
        ParseCase{"announced tracks with no data at all",
                  Bytes({0, 0, 3, 3, 3}),
                  {0, 0, {QByteArray(), QByteArray(), QByteArray()}}}),
    [](const auto &test) { return CaseName(test.param.what); });

TEST(ReadResultTextsTest, DecodeErrorListForEveryValueClass)
{
    const std::pair<int, const char *> cases[] = {
        {1, "Track 1"},
        {2, "Track 2"},
        {3, "Track 1, Track 2"},
        {4, "Track3"},
        {5, "Track 1, Track 3"},
        {6, "Track 2, Track 3"},
        {7, "Track 1, Track 2, Track 3"},
        {8, ""},
        {9, ""},
        {128, ""},
        {255, ""},
    };
    for (const auto &[value, list] : cases)
        EXPECT_EQ(DecodeErrorText(uint8_t(value)),
                  QStringLiteral("Track Decode Error: ") + QLatin1String(list))
            << value;
}

TEST(ReadResultTextsTest, CardFormatTextForEveryValueClass)
{
    const std::pair<int, const char *> cases[] = {
        {0, "ISO/ABA"}, {1, "AAMVA Drivers License"}, {2, "California Drivers Licence"},
        {3, "Blank"},   {4, "Non Standard"},          {5, "Undetermined"},
        {6, "None"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(CardFormatText(uint8_t(value)), QString::fromLatin1(text)) << value;
    for (int value : {7, 9, 100, 255})
        EXPECT_EQ(CardFormatText(uint8_t(value)), std::nullopt) << value;
}

// --- sentinel track text ---

struct TrackCase {
    const char *what;
    int track;
    QByteArray text;
    QByteArray expected;
};

void PrintTo(const TrackCase &c, std::ostream *os)
{
    *os << c.what;
}

class GetTrackTest : public ::testing::TestWithParam<TrackCase> {};

TEST_P(GetTrackTest, RunsFromStartSentinelThroughFirstQuestionMark)
{
    const TrackCase &c = GetParam();
    const QByteArray input = c.text;
    EXPECT_EQ(GetTrack(int16_t(c.track), input), c.expected);
    EXPECT_EQ(input, c.text); // the argument is left as it was
}

const QByteArray kAllTracks = "%B1234^DOE/J?;1234=56?+999?#888?!777?";

INSTANTIATE_TEST_SUITE_P(
    Sentinels, GetTrackTest,
    ::testing::Values(TrackCase{"0 whole text", 0, kAllTracks, kAllTracks},
                      TrackCase{"1 percent", 1, kAllTracks, "%B1234^DOE/J?"},
                      TrackCase{"2 semicolon", 2, kAllTracks, ";1234=56?"},
                      TrackCase{"3 plus before hash", 3, kAllTracks, "+999?"},
                      TrackCase{"3 plus wins even after hash", 3, "#888?+999?", "+999?"},
                      TrackCase{"3 hash without plus", 3, "%A?#888?", "#888?"},
                      TrackCase{"4 hash", 4, kAllTracks, "#888?"},
                      TrackCase{"5 exclamation", 5, kAllTracks, "!777?"},
                      TrackCase{"6 nothing", 6, kAllTracks, ""},
                      TrackCase{"minus 1 nothing", -1, kAllTracks, ""},
                      TrackCase{"question mark inside track 1 ends it", 1, "%AB?CD?;1?", "%AB?"},
                      TrackCase{"start sentinel without question mark", 2, "%A?;1234", ""},
                      TrackCase{"question mark only before the start sentinel", 2, "?;1234", ""},
                      TrackCase{"no start sentinel", 1, ";1234?", ""},
                      TrackCase{"each track searched from the beginning", 1, ";12?%AB?", "%AB?"},
                      TrackCase{"empty text", 2, "", ""}, TrackCase{"0 empty text", 0, "", ""},
                      TrackCase{"zero bytes kept", 1, QByteArray("%A\0B?", 5), QByteArray("%A\0B?", 5)}),
    [](const auto &test) { return CaseName(test.param.what); });

// --- hex and track 2 digits ---

TEST(HexTextTest, ConvertStringToHexTwoUpperCaseDigitsPerByte)
{
    EXPECT_EQ(ConvertStringToHex(QByteArray()), QString());
    EXPECT_EQ(ConvertStringToHex(Bytes({0x00, 0x0A, 0xAB, 0xFF, 0x12})), QStringLiteral("000AABFF12"));
}

TEST(HexTextTest, Track2DigitsKeepsDigitsAndTurnsSeparatorIntoEquals)
{
    const std::pair<QByteArray, const char *> cases[] = {
        {Bytes({0x12, 0xD3, 0x4F}), "12=34"},
        {Bytes({0xAB, 0xCE, 0xF0}), "0"},
        {Bytes({0xDD}), "=="},
        {Bytes({0x09, 0x87}), "0987"},
        {QByteArray(), ""},
    };
    for (const auto &[value, digits] : cases)
        EXPECT_EQ(Track2Digits(value), QString::fromLatin1(digits)) << value.toHex().toStdString();
}

TEST(HexTextTest, IdentifierTextEndsEachByteWithASpace)
{
    EXPECT_EQ(IdentifierText(Bytes({0x04, 0xA1})), QStringLiteral("04 A1 "));
    EXPECT_EQ(IdentifierText(Bytes({0x0A})), QStringLiteral("0A "));
    EXPECT_EQ(IdentifierText(QByteArray()), QString());
}

// --- contactless items ---

TEST(ContactlessItemTest, FirstOccurrenceOfTheTagAnywhereWithItsValue)
{
    struct Case {
        const char *what;
        QByteArray data;
        std::optional<QByteArray> value;
    };
    const Case cases[] = {
        {"at the start", Bytes({0xDF, 0x0D, 0x02, 0x04, 0xA1, 0xDF, 0x23, 0x00}), Bytes({0x04, 0xA1})},
        {"after another item", Bytes({0xDF, 0x23, 0x01, 0x41, 0xDF, 0x0D, 0x01, 0x0A}), Bytes({0x0A})},
        {"inside another item's value", Bytes({0xDF, 0x23, 0x03, 0xDF, 0x0D, 0x00, 0xDF, 0x0D, 0x01, 0x07}),
         QByteArray()},
        {"first of two", Bytes({0xDF, 0x0D, 0x01, 0x01, 0xDF, 0x0D, 0x01, 0x02}), Bytes({0x01})},
        {"after a lone tag class byte", Bytes({0xDF, 0xDF, 0x0D, 0x01, 0x05}), Bytes({0x05})},
        {"value cut short", Bytes({0xDF, 0x0D, 0x09, 0x04, 0xA1}), Bytes({0x04, 0xA1})},
        {"length byte but no value", Bytes({0xDF, 0x0D, 0x05}), QByteArray()},
        {"no length byte", Bytes({0x00, 0xDF, 0x0D}), QByteArray()},
        {"absent", Bytes({0xDF, 0x23, 0x01, 0x0D}), std::nullopt},
        {"only half a tag", Bytes({0x0D, 0xDF}), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindContactlessItem(c.data, 0xDF, 0x0D), c.value) << c.what;
}

} // namespace
