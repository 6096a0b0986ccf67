// The cardholder files: command APDUs, reply checks, the personal record
// split and the photo transfer's chunks and progress texts.

#include "smartcard/cardholder.h"
#include "support/printers.h"
#include "support/scripted_kvo.h"

#include <gtest/gtest.h>

using namespace pelmora;

namespace {

TEST(CardholderApdus, AreTheSelectAndReadBinaryCommands)
{
    EXPECT_EQ(Hex(SelectPersonalFileApdu()), "00 A4 02 0C 02 00 01");
    EXPECT_EQ(Hex(ReadPersonalRecordApdu()), "00 B0 81 00 64");
    EXPECT_EQ(Hex(SelectPhotoFileApdu()), "00 A4 02 0C 02 00 09");
    EXPECT_EQ(Hex(ReadPhotoLengthApdu()), "00 B0 00 00 02");
    EXPECT_EQ(Hex(ReadBinaryApdu(2, 112)), "00 B0 00 02 70");
    EXPECT_EQ(Hex(ReadBinaryApdu(114, 1)), "00 B0 00 72 01");
    EXPECT_EQ(Hex(ReadBinaryApdu(4930, 72)), "00 B0 13 42 48");
}

TEST(CardholderReplies, SucceedOnlyWith9000WhereExpected)
{
    const struct {
        const char *reply;
        int count; // -1: a SELECT
        bool ok;
    } cases[] = {
        {"90 00", -1, true},       {"90 00 00", -1, false},
        {"6A 82", -1, false},      {"90", -1, false},
        {"", -1, false},           {"90 00", 0, true},
        {"01 02 90 00", 2, true},  {"01 02 90 00 FF", 2, true}, // what follows the status is not looked at
        {"01 02 90", 2, false},                                 // the status does not arrive in full
        {"01 02 90 01", 2, false}, {"01 02 03 90 00", 2, false},
        {"01 90 00", 2, false},
    };
    for (const auto &c : cases) {
        const QByteArray reply = FromHex(c.reply);
        const bool ok = c.count < 0 ? SelectSucceeded(reply) : ReadSucceeded(reply, c.count);
        EXPECT_EQ(ok, c.ok) << c.reply << " / " << c.count;
    }
}

TEST(PersonalRecord, ShowsTheFirstThreeOfFourSeparatedFields)
{
    const auto padded = [](const char *s) { return QByteArray(s).leftJustified(kPersonalRecordBytes, ' '); };
    const struct {
        const char *what;
        QByteArray record;
        std::optional<PersonalFields> fields;
    } cases[] = {
        {"single letters", padded("A^B^C^D^rest"), PersonalFields{"A B", "C"}},
        {"names", padded("Marabel^Quillon^Tobrin^1999^"), PersonalFields{"Marabel Quillon", "Tobrin"}},
        {"empty fields", padded("^^^^"), PersonalFields{" ", ""}},
        {"fourth at the last byte", QByteArray(96, 'x').append("^^^^"),
         PersonalFields{QString(96, 'x') + " ", ""}},
        {"bytes as Latin-1", QByteArray("\xC9mile^Zo\xEB^X^Y^"),
         PersonalFields{QString::fromUtf8("Émile Zoë"), "X"}},
        {"three separators", padded("A^B^C^D"), std::nullopt},
        {"no separator", padded("ABCD"), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitPersonalRecord(c.record), c.fields) << c.what;
}

TEST(PhotoTransfer, ReadsChunksOf112BytesFromOffsetTwo)
{
    const struct {
        int length;
        size_t chunks;
        PhotoChunk first, last;
        int progressMaximum; // thousandths of a step
    } cases[] = {
        {10, 1, {2, 10}, {2, 10}, 1089},         {112, 1, {2, 112}, {2, 112}, 2000},
        {113, 2, {2, 112}, {114, 1}, 2009},      {3000, 27, {2, 112}, {2914, 88}, 27786},
        {5000, 45, {2, 112}, {4930, 72}, 45643},
    };
    for (const auto &c : cases) {
        const std::vector<PhotoChunk> plan = PhotoChunkPlan(c.length);
        ASSERT_EQ(plan.size(), c.chunks) << c.length;
        EXPECT_EQ(plan.front(), c.first) << c.length;
        EXPECT_EQ(plan.back(), c.last) << c.length;
        int next = kPhotoDataOffset;
        for (const PhotoChunk &k : plan) {
            EXPECT_EQ(k.offset, next) << c.length;
            next += k.count;
        }
        EXPECT_EQ(next, kPhotoDataOffset + c.length);
        EXPECT_EQ(PhotoProgressMaximum(c.length), c.progressMaximum) << c.length;
        // Every chunk's step fits under the maximum.
        EXPECT_LE(int(plan.size()) * kProgressStep, c.progressMaximum) << c.length;
    }
    EXPECT_TRUE(PhotoChunkPlan(0).empty());
}

TEST(PhotoTransfer, AmountIsKilobytesToOneDecimalHalfToEven)
{
    const struct {
        int bytes;
        const char *text;
    } cases[] = {
        {114, "0.1 K"}, {1010, "1 K"}, {3002, "3 K"},   {5002, "5 K"}, {12, "0 K"},     {150, "0.2 K"},
        {250, "0.2 K"}, {1050, "1 K"}, {1150, "1.2 K"}, {4999, "5 K"}, {2914, "2.9 K"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PhotoAmountText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
    EXPECT_EQ(kInitialPhotoAmount, QStringLiteral("0.0 K"));
}

} // namespace
