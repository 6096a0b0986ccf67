// The texts of the answer-to-reset display: hex formatting, the parameter
// grid and the bit rate.

#include "smartcard/atrtext.h"
#include "support/printers.h"
#include "support/scripted_kvo.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace pelmora;

namespace {

TEST(HexText, PadsSingleDigitsOnly)
{
    const struct {
        QString in, out;
    } cases[] = {{"A", "0A"}, {"0", "00"}, {"3B", "3B"}, {"", ""}, {"ABC", "ABC"}};
    for (const auto &c : cases)
        EXPECT_EQ(PadHex(c.in), c.out) << c.in.toStdString();

    const struct {
        uint8_t in;
        const char *out;
    } bytes[] = {{0x00, "00"}, {0x0A, "0A"}, {0x3B, "3B"}, {0xFF, "FF"}};
    for (const auto &b : bytes)
        EXPECT_EQ(HexByte(b.in), QString::fromLatin1(b.out)) << int(b.in);
}

TEST(HexText, EveryAtrByteIsFollowedByTwoBlanks)
{
    EXPECT_EQ(AtrHexText(FromHex("3B 02 14")), QStringLiteral("3B  02  14  "));
    EXPECT_EQ(AtrHexText(FromHex("3B 00")), QStringLiteral("3B  00  "));
    EXPECT_EQ(AtrHexText(QByteArray()), QString());
}

// --- the parameter grid ---

using Patch = std::vector<std::pair<int, int>>; // offset, byte

// A record announcing every interface byte, three historical bytes, T=0
// and T=1, direct convention, 5 V and CRC.
QByteArray BaseRecord(int size = kAtrRecordMinLength)
{
    QByteArray r(std::max(size, kAtrRecordMinLength), '\0');
    const Patch bytes = {{0, 0x3B},  {1, 0x9F},  {2, 1},     {3, 0x96},  {4, 1},     {5, 0x00},  {6, 1},
                         {7, 0xFF},  {8, 1},     {9, 0x81},  {10, 1},    {11, 0x11}, {12, 1},    {13, 0x22},
                         {14, 1},    {15, 0x0A}, {16, 1},    {17, 0x31}, {18, 1},    {19, 0x5C}, {20, 3},
                         {21, 0x80}, {22, 0x31}, {23, 0xC0}, {37, 1},    {38, 1},    {48, 0},    {49, 0x09},
                         {50, 0x06}, {53, 0x02}, {60, 0x0A}, {62, 1},    {64, 0x05}, {65, 0x04}, {66, 1}};
    for (auto [at, v] : bytes)
        r[at] = char(v);
    return r.left(size);
}

AtrGrid BaseGrid()
{
    AtrGrid g;
    g.TS = "3B";
    g.T0 = "9F";
    g.TA1 = "96";
    g.TB1 = "00";
    g.TC1 = "FF";
    g.TD1 = "81";
    g.TA2 = "11";
    g.TB2 = "22";
    g.TC2 = "0A";
    g.TD2 = "31";
    g.TCK = "5C";
    g.HLen = "03";
    g.HistBytes = "80 31 C0 ";
    g.Convention = "Direct";
    g.Protocols = "ISO 7816 T=0, T=1";
    g.Voltage = QStringLiteral("5 Volt");
    g.CWI = "05";
    g.BWI = "04";
    g.WI = "0A";
    g.FI = "09";
    g.DI = "06";
    g.N = "02";
    g.EDC = "CRC";
    return g;
}

struct GridCase {
    const char *what;
    Patch patch;
    // Turns the base grid into the expected one; nullptr: nothing is shown.
    void (*expect)(AtrGrid &);
    int size = kAtrRecordMinLength;
    QString protocolsBefore = QString();
};

void PrintTo(const GridCase &c, std::ostream *os)
{
    *os << c.what;
}

class AtrGridTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(AtrGridTest, ShowsTheRecordsCodes)
{
    const GridCase &c = GetParam();
    QByteArray record = BaseRecord(c.size);
    for (auto [at, v] : c.patch)
        record[at] = char(v);

    const std::optional<AtrGrid> got = AtrGridTexts(record, c.protocolsBefore);
    if (!c.expect) {
        EXPECT_FALSE(got.has_value());
        return;
    }
    AtrGrid want = BaseGrid();
    c.expect(want);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, want);
}

INSTANTIATE_TEST_SUITE_P(
    Records, AtrGridTest,
    ::testing::Values(
        GridCase{"all present both protocols", {}, [](AtrGrid &) {}},
        GridCase{"TA1 absent though a value is there", {{2, 0}}, [](AtrGrid &g) { g.TA1 = "NA"; }},
        GridCase{"TB2 and TCK absent",
                 {{12, 0}, {18, 0}},
                 [](AtrGrid &g) {
                     g.TB2 = "NA";
                     g.TCK = "NA";
                 }},
        GridCase{"any non-zero presence byte", {{2, 0x80}, {8, 2}}, [](AtrGrid &) {}},
        GridCase{"no historical bytes",
                 {{20, 0}},
                 [](AtrGrid &g) {
                     g.HLen = "00";
                     g.HistBytes = "";
                 }},
        GridCase{"fifteen historical bytes",
                 [] {
                     Patch p{{20, 15}};
                     for (int i = 0; i < 15; ++i)
                         p.push_back({21 + i, 0xA0 + i});
                     return p;
                 }(),
                 [](AtrGrid &g) {
                     g.HLen = "0F";
                     g.HistBytes = "A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE ";
                 }},
        GridCase{"only T=0",
                 {{38, 0}},
                 [](AtrGrid &g) {
                     g.Protocols = "ISO 7816 T=0";
                     g.CWI = g.BWI = "NA";
                 }},
        GridCase{"only T=1",
                 {{37, 0}},
                 [](AtrGrid &g) {
                     g.Protocols = "ISO 7816 T=1";
                     g.WI = "NA";
                 }},
        GridCase{"neither protocol",
                 {{37, 0}, {38, 0}},
                 [](AtrGrid &g) {
                     g.Protocols = "";
                     g.WI = g.CWI = g.BWI = "NA";
                 }},
        GridCase{"protocol flags other than 1",
                 {{37, 2}, {38, 0xFF}},
                 [](AtrGrid &g) {
                     g.Protocols = "";
                     g.WI = g.CWI = g.BWI = "NA";
                 }},
        GridCase{"T=1 extends a line already there",
                 {{37, 0}},
                 [](AtrGrid &g) {
                     g.Protocols = "ISO 7816 T=0, T=1";
                     g.WI = "NA";
                 },
                 kAtrRecordMinLength,
                 "ISO 7816 T=0"},
        GridCase{"inverse convention", {{48, 1}}, [](AtrGrid &g) { g.Convention = "Inverse"; }},
        GridCase{"convention 2 is direct", {{48, 2}}, [](AtrGrid &) {}},
        GridCase{"EDC 0 is LRC", {{66, 0}}, [](AtrGrid &g) { g.EDC = "LRC"; }},
        GridCase{"EDC without T=1",
                 {{38, 0}, {66, 1}},
                 [](AtrGrid &g) {
                     g.Protocols = "ISO 7816 T=0";
                     g.CWI = g.BWI = "NA";
                 }},
        GridCase{"voltage 2", {{62, 2}}, [](AtrGrid &g) { g.Voltage = QStringLiteral("3 Volt"); }},
        GridCase{"voltage 3", {{62, 3}}, [](AtrGrid &g) { g.Voltage = QStringLiteral("3 or 5 Volt"); }},
        GridCase{"voltage 0 leaves the label", {{62, 0}}, [](AtrGrid &g) { g.Voltage.reset(); }},
        GridCase{"voltage 4 leaves the label", {{62, 4}}, [](AtrGrid &g) { g.Voltage.reset(); }},
        GridCase{"longer record", {}, [](AtrGrid &) {}, 300},
        GridCase{"record one byte short", {}, nullptr, kAtrRecordMinLength - 1},
        GridCase{"empty record", {}, nullptr, 0},
        GridCase{"history running past the record", {{20, 47}}, nullptr}),
    [](const auto &test) { return CaseName(test.param.what); });

// --- bit rate ---

TEST(DataRate, DividesTheCardClockRoundingHalfToEven)
{
    const struct {
        int d;
        const char *text;
    } cases[] = {
        {372, "9600 bits/sec"},
        {31, "115200 bits/sec"},
        {1024, "3488 bits/sec"}, // 3487.5
        {3072, "1162 bits/sec"}, // 1162.5
        {1, "3571200 bits/sec"},
        {32767, "109 bits/sec"},
        // No meaningful rate: the label stays empty.
        {0, ""},
        {32768, ""},
        {40000, ""},
        {-1, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DataRateText(c.d), QString::fromLatin1(c.text)) << c.d;
}

TEST(DataRate, ClocksPerBitAreTheLowTwoBytesLeastSignificantFirst)
{
    EXPECT_EQ(ClocksPerBit(FromHex("74 01 00 00")), 372);
    EXPECT_EQ(ClocksPerBit(FromHex("00 80 FF FF")), 32768);
    EXPECT_EQ(ClocksPerBit(FromHex("1F 00")), 31);
    EXPECT_EQ(ClocksPerBit(FromHex("1F")), std::nullopt);
    EXPECT_EQ(ClocksPerBit(QByteArray()), std::nullopt);
}

} // namespace
