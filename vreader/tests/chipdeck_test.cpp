// What the chip cards carry and how the shipped decks present them: the
// photo file holds a whole JPEG of the length it announces, made when it is
// first read, and each instance's chip cards show, through the program's
// commands, what they are in the deck for.

#include "card/chipdefinition.h"
#include "contactclient.h"
#include "kvo/kvoapi.h"
#include "testclock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int32_t kInt32 = 1, kByte = 3, kBytes = 4;
constexpr int32_t kTransport = 130;

const char kPhotoConfig[] = R"({
  "hand": { "insertDelayMs": 1000, "seatMs": 400, "removeDelayMs": 600, "pullMs": 400,
            "earlyPullMs": 800 },
  "models": [ { "name": "Tolvane M4", "transport": "motorised", "intakeMs": 400, "ejectMs": 400 } ],
  "cards": [
    { "id": "a", "chip": { "atr": "3B 02 14 50", "personal": "A^B^C^D^", "photo": { "seed": 1 } } },
    { "id": "b", "chip": { "atr": "3B 02 14 50", "personal": "EF^GH^I^J^", "photo": { "seed": 2 } } },
    { "id": "c", "chip": { "atr": "3B 02 14 50", "photo": { "initials": "XYZ" } } },
    { "id": "d", "chip": { "atr": "3B 02 14 50", "photo": { "seed": 4, "lengthField": 6000 } } }
  ],
  "instances": [
    { "name": "A", "model": "Tolvane M4", "deck": ["a"] },
    { "name": "B", "model": "Tolvane M4", "deck": ["b"] },
    { "name": "C", "model": "Tolvane M4", "deck": ["c"] },
    { "name": "D", "model": "Tolvane M4", "deck": ["d"] }
  ]
})";

uint16_t BigEndian(const ByteString &b, size_t at)
{
    return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}

// The JPEG's marker segments up to the scan: SOI, then segments that each
// give their length, one of them the baseline frame header. Returns the
// frame's width x height, or "" when the structure is broken. The scan
// itself may hold FF only as FF 00 (no restart markers are used).
std::string JpegFrame(const ByteString &jpeg)
{
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8 || jpeg[jpeg.size() - 2] != 0xFF ||
        jpeg.back() != 0xD9)
        return "";
    std::string frame;
    size_t at = 2;
    for (;;) {
        if (at + 4 > jpeg.size() || jpeg[at] != 0xFF)
            return "";
        const uint8_t marker = jpeg[at + 1];
        const size_t length = BigEndian(jpeg, at + 2);
        if (length < 2 || at + 2 + length > jpeg.size())
            return "";
        if (marker == 0xC0 && length >= 8)
            frame = std::to_string(BigEndian(jpeg, at + 7)) + "x" + std::to_string(BigEndian(jpeg, at + 5));
        at += 2 + length;
        if (marker == 0xDA)
            break;
    }
    for (; at + 2 < jpeg.size(); ++at)
        if (jpeg[at] == 0xFF && jpeg[at + 1] != 0x00)
            return "";
    return frame;
}

TEST(ChipPhoto, ThePhotoFileHoldsAWholeJpegOfTheLengthItAnnounces)
{
    ASSERT_EQ(KvoLoadConfigText(kPhotoConfig), KVO_OK);
    TestClock clock;
    std::set<ByteString> photos;
    struct Case {
        const char *instance;
        int lengthField; // -1: the true length
    };
    for (const Case &c : {Case{"A", -1}, Case{"B", -1}, Case{"C", -1}, Case{"D", 6000}}) {
        SCOPED_TRACE(c.instance);
        ContactClient reader(clock);
        ASSERT_TRUE(reader.OpenWithCard(c.instance));
        ASSERT_TRUE(reader.PowerUp(0).has_value());
        ASSERT_EQ(HexText(reader.Apdu("00 A4 02 0C 02 00 09").data), "90 00");
        const ScReply head = reader.Apdu("00 B0 00 00 02");
        ASSERT_EQ(head.data.size(), 4u);
        const int length = BigEndian(head.data, 0);

        const ByteString file = reader.ReadWholeFile();
        ASSERT_GE(file.size(), 2u);
        const ByteString jpeg(file.begin() + 2, file.end());
        EXPECT_GE(jpeg.size(), 10u);
        EXPECT_LE(jpeg.size(), 5000u);
        EXPECT_EQ(length, c.lengthField < 0 ? static_cast<int>(jpeg.size()) : c.lengthField);
        EXPECT_EQ(JpegFrame(jpeg), "96x108");
        photos.insert(jpeg);

        // The same photo at the next activation.
        ASSERT_TRUE(reader.PowerUp(0).has_value());
        ASSERT_EQ(HexText(reader.Apdu("00 A4 02 0C 02 00 09").data), "90 00");
        EXPECT_EQ(reader.ReadWholeFile(), file);
    }
    EXPECT_EQ(photos.size(), 4u); // one portrait per card
}

TEST(ChipPhoto, AFileMadeOnFirstReadIsMadeOnceForEveryCopyOfTheCard)
{
    int made = 0;
    const vreader::FileContents photo([&made] {
        ++made;
        return vreader::Bytes{0x00, 0x03, 0xFF};
    });
    const vreader::FileContents copy = photo;
    EXPECT_EQ(made, 0);
    EXPECT_EQ(copy.Get(), (vreader::Bytes{0x00, 0x03, 0xFF}));
    EXPECT_EQ(photo.Get(), copy.Get());
    EXPECT_EQ(made, 1);
}

// The shipped configuration.
class ShippedChipCards : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::unsetenv("PELMORA_VREADER_CONFIG");
        ::setenv("XDG_CONFIG_HOME", "/nonexistent-vreader-test", 1);
        ASSERT_EQ(KvoReloadConfig(nullptr), KVO_OK);
    }

    // Collects notifications, as the program's poll does between cards.
    static void Drain(ContactClient &d) { d.Poll(); }

    TestClock clock_;
};

std::vector<std::string> Fields(const ByteString &record)
{
    std::vector<std::string> fields(1);
    for (uint8_t b : record) {
        if (b == '^')
            fields.emplace_back();
        else
            fields.back().push_back(static_cast<char>(b));
    }
    return fields;
}

std::string StatusWord(const ByteString &reply)
{
    return reply.size() < 2 ? "none" : HexText({reply[reply.size() - 2], reply.back()});
}

// What the program would show for the card at the contacts, with its
// commands: the protocol, the cardholder's name and third field, and the
// photo; or where it would stop.
std::string Show(ContactClient &d)
{
    if (!d.PowerUp(0))
        return "Incompatible Card";
    const auto protocol = d.Property(56, kBytes);
    std::string shown = "T=" + (protocol && !protocol->empty() ? std::to_string((*protocol)[0]) : "?");
    if (d.Apdu("00 A4 02 0C 02 00 01").data != Hex("90 00"))
        return shown + " no record";
    const ScReply record = d.Apdu("00 B0 81 00 64");
    if (record.data.size() != 102 || StatusWord(record.data) != "90 00")
        return shown + " record " + StatusWord(record.data);
    const std::vector<std::string> fields =
        Fields(ByteString(record.data.begin(), record.data.begin() + 100));
    if (fields.size() < 5)
        return shown + " record of " + std::to_string(fields.size() - 1) + " separators";
    shown += " " + fields[0] + " " + fields[1] + " / " + fields[2];
    if (d.Apdu("00 A4 02 0C 02 00 09").data != Hex("90 00"))
        return shown + " no photo";
    const ScReply head = d.Apdu("00 B0 00 00 02");
    const int length = head.data.size() == 4 ? BigEndian(head.data, 0) : -1;
    if (length < 10 || length > 5000)
        return shown + " photo length " + std::to_string(length);
    ByteString jpeg;
    for (int offset = 2, left = length; left > 0;) {
        const int n = std::min(left, 112);
        const ScReply chunk = d.Send(133, {0x00, 0xB0, static_cast<uint8_t>(offset >> 8),
                                           static_cast<uint8_t>(offset), static_cast<uint8_t>(n)});
        if (!chunk.Completed() || chunk.data.size() != static_cast<size_t>(n) + 2)
            return shown + " photo chunk failed";
        jpeg.insert(jpeg.end(), chunk.data.begin(), chunk.data.end() - 2);
        offset += n;
        left -= n;
    }
    return shown + (JpegFrame(jpeg) == "96x108" ? " photo" : " broken photo");
}

TEST_F(ShippedChipCards, EachInstanceShowsWhatItsChipCardsAreFor)
{
    const std::string kNone = "Incompatible Card";
    struct Case {
        const char *instance;
        int seated; // the status of a card at the contacts
        bool manual;
        std::vector<std::string> cards; // as inserted, in deck order
    };
    for (const Case &c : {
             Case{"Vantrel_COM1", 7, false, {kNone, "T=0 QUILLON MARABEL / Tobrin photo"}},
             Case{"Vantrel_COM2",
                  3,
                  true,
                  {kNone, "T=0 QUILLON MARABEL / Tobrin photo", kNone, kNone, kNone, kNone, kNone, kNone,
                   "T=0 VARRO LINNEA / Ostrel photo", "T=0 record 6C 40"}},
             Case{"Vantrel_COM3",
                  7,
                  false,
                  {kNone, "T=1 ESTRAVEN OLAF / Kessrin photo", "T=0 SOLBERG TARJA / Vantrel photo", kNone,
                   "T=0 QUILLON MARABEL / Tobrin photo"}},
             Case{"Vantrel_COM4",
                  7,
                  false,
                  {kNone, "T=0 record of 3 separators", kNone, "T=0 HALDEN MIRO / Tobrin photo length 6000"}},
             Case{"Ostrel_COM5",
                  2,
                  true,
                  {kNone, "T=0 QUILLON MARABEL / Tobrin photo", "T=0 VARRO LINNEA / Ostrel photo"}},
         }) {
        SCOPED_TRACE(c.instance);
        ContactClient d(clock_);
        ASSERT_EQ(d.Open(c.instance), KVO_OK);
        ASSERT_TRUE(d.AskForNextCard(c.manual));
        for (size_t i = 0; i < c.cards.size(); ++i) {
            SCOPED_TRACE(i);
            for (int step = 0; step < 200 && d.TransportStatus() != c.seated; ++step) {
                clock_.Advance(100);
                Drain(d); // the contactless card of a deck comes and goes meanwhile
            }
            ASSERT_EQ(d.TransportStatus(), c.seated);
            Drain(d);
            EXPECT_EQ(Show(d), c.cards[i]);
            d.Deactivate();
            if (c.manual) {
                ASSERT_EQ(d.Set(kTransport, 3, kInt32, {1, 0, 0, 0}), KVO_OK); // release
            } else {
                ASSERT_EQ(d.Call(kTransport, 129), KVO_OK); // eject
            }
            ASSERT_TRUE(d.AwaitStatus(0));
            ASSERT_TRUE(d.AskForNextCard(c.manual));
        }
    }
}

TEST_F(ShippedChipCards, TheDefaultInstanceHasSamsInSocketsOneAndThree)
{
    ContactClient d(clock_);
    ASSERT_EQ(d.Open("Vantrel_COM1"), KVO_OK);
    for (uint8_t slot = 1; slot <= 7; ++slot) {
        SCOPED_TRACE(static_cast<int>(slot));
        const auto atr = d.PowerUp(slot);
        EXPECT_EQ(atr.has_value(), slot == 1 || slot == 3);
        if (atr) {
            EXPECT_TRUE(d.Property(64, kBytes).has_value());
        }
        d.Deactivate();
    }
}

} // namespace
