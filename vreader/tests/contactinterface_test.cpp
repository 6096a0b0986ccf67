// The contact smart-card interface seen from a host: its eight slots, the
// ATR and what the reader decodes from it, the demo cards' file system,
// commands that complete later, a card that leaves while it is in use, and
// requests that are malformed.

#include "contactclient.h"
#include "kvo/kvoapi.h"
#include "testclock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int32_t kInt32 = 1, kByte = 3, kBytes = 4, kOnce = 0;
constexpr int32_t kExchange = 133, kExchangeAsGiven = 135, kPowered = 65;

const std::string kAtrBoth = "3B 95 18 80 31 FE 45 80 31 80 65 B0 63";
const std::string kAtrT1 = "3B 88 81 31 FE 45 50 45 4C 4D 4F 52 41 31 FA";
const std::string kAtrT0 = "3B 6E 00 00 80 54 4F 42 52 49 4E 20 49 44 20 54 30 31";
const std::string kAtrInverse = "3F 65 25 00 44 56 52 4B 31";
const std::string kAtrSam = "3B 9A 96 80 1F 03 53 41 4D 20 54 52 41 4E 53 31 84";
// TA2 81: specific mode, T=1, although TD1 offers T=0 first.
const std::string kAtrSpecific = "3B 90 11 90 81 01 91";
// T0 announces 15 historical bytes; only one follows.
const std::string kAtrGarbled = "3B 8F 01 80";

const std::string kRecord = "QUILLON^MARABEL^Tobrin^1975-03-14^ID 4471^";

// One instance per card, each a motorised reader with that card alone in
// its deck; SAM sockets 1 and 3 filled. "Manual" seats its card; "Line"
// has a slow card line.
const std::string kConfig = R"({
  "hand": { "insertDelayMs": 1000, "seatMs": 400, "removeDelayMs": 600, "pullMs": 400,
            "earlyPullMs": 800 },
  "models": [
    { "name": "Tolvane M4", "transport": "motorised", "intakeMs": 400, "ejectMs": 400,
      "sams": { "1": "sam", "3": "t1" } },
    { "name": "Tolvane M1", "transport": "manual", "latch": true }
  ],
  "cards": [
    { "id": "both", "chip": { "atr": ")" +
                            kAtrBoth + R"(", "personal": ")" + kRecord + R"(",
                              "photo": { "seed": 7 } } },
    { "id": "both_t1", "chip": { "atr": ")" +
                            kAtrBoth + R"(", "protocol": 1 } },
    { "id": "t1", "chip": { "atr": ")" +
                            kAtrT1 + R"(" } },
    { "id": "t0_exact", "chip": { "atr": ")" +
                            kAtrT0 + R"(", "exactLe": true,
                                  "personal": "DRAVIK^ANSEL^Tobrin^1990-01-09^", "personalBytes": 64 } },
    { "id": "inverse", "chip": { "atr": ")" +
                            kAtrInverse + R"(" } },
    { "id": "garbled", "chip": { "atr": ")" +
                            kAtrGarbled + R"(" } },
    { "id": "slow", "chip": { "atr": ")" +
                            kAtrT0 + R"(", "personal": ")" + kRecord + R"(",
                              "photo": {}, "slow": ["activate", "readBinary"], "answerMs": 50 } },
    { "id": "mute", "chip": { "mute": true } },
    { "id": "specific", "chip": { "atr": ")" +
                            kAtrSpecific + R"(" } },
    { "id": "sam", "chip": { "atr": ")" +
                            kAtrSam + R"(" } },
    { "id": "stripe_only", "label": "no chip" }
  ],
  "instances": [
    { "name": "Both", "model": "Tolvane M4", "deck": ["both"] },
    { "name": "BothT1", "model": "Tolvane M4", "deck": ["both_t1"] },
    { "name": "T1", "model": "Tolvane M4", "deck": ["t1"] },
    { "name": "T0Exact", "model": "Tolvane M4", "deck": ["t0_exact"] },
    { "name": "Inverse", "model": "Tolvane M4", "deck": ["inverse"] },
    { "name": "Specific", "model": "Tolvane M4", "deck": ["specific"] },
    { "name": "Garbled", "model": "Tolvane M4", "deck": ["garbled"] },
    { "name": "Slow", "model": "Tolvane M4", "deck": ["slow"] },
    { "name": "Mute", "model": "Tolvane M4", "deck": ["mute"] },
    { "name": "NoChip", "model": "Tolvane M4", "deck": ["stripe_only"] },
    { "name": "Empty", "model": "Tolvane M4" },
    { "name": "Manual", "model": "Tolvane M1", "deck": ["both"] },
    { "name": "Line", "model": "Tolvane M4", "deck": ["both"], "lineBytesPerSecond": 1000 }
  ]
})";

// Offsets of the reader's ATR parameter record.
constexpr size_t kHLen = 20, kT0Offered = 37, kT1Offered = 38, kConvention = 48;

class ContactInterface : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(KvoLoadConfigText(kConfig.c_str()), KVO_OK); }

    TestClock clock_;
};

TEST_F(ContactInterface, SlotsActivateWhatIsInThem)
{
    enum Card { kNone, kAtSlot, kIn }; // where the hand has put the deck's card
    struct Case {
        const char *instance;
        Card card;
        uint8_t slot;
        std::string atr; // empty: activation fails with Status 1
    };
    for (const Case &c : {
             Case{"Both", kIn, 0, kAtrBoth},
             Case{"Empty", kNone, 0, ""},
             Case{"Both", kAtSlot, 0, ""},     // ejected to the slot: the chip is not at the contacts
             Case{"NoChip", kIn, 0, ""},       // magnetic only
             Case{"Mute", kIn, 0, ""},         // no answer to reset
             Case{"Manual", kIn, 0, kAtrBoth}, // seated
             Case{"Empty", kNone, 1, kAtrSam}, // SAM sockets whatever the transport holds
             Case{"Empty", kNone, 2, ""},
             Case{"Both", kIn, 3, kAtrT1},
             Case{"Both", kIn, 7, ""},
         }) {
        SCOPED_TRACE(std::string(c.instance) + " slot " + std::to_string(c.slot));
        ASSERT_EQ(KvoLoadConfigText(kConfig.c_str()), KVO_OK);
        ContactClient reader(clock_);
        if (c.card == kNone) {
            ASSERT_EQ(reader.Open(c.instance), KVO_OK);
        } else {
            ASSERT_TRUE(reader.OpenWithCard(c.instance));
        }
        if (c.card == kAtSlot) {
            ASSERT_EQ(reader.Call(130, 129), KVO_OK);
            ASSERT_TRUE(reader.AwaitStatus(1));
        }

        const ScReply select = reader.SelectSlot(c.slot);
        EXPECT_EQ(select.code, KVO_OK);
        EXPECT_EQ(select.status, 0);
        const ScReply activate = reader.Activate();
        EXPECT_EQ(activate.code, KVO_OK);
        if (c.atr.empty()) {
            EXPECT_EQ(activate.status, 1);
            EXPECT_FALSE(reader.Property(64, kBytes).has_value());
            EXPECT_EQ(reader.Apdu("00 A4 02 0C 02 00 01").status, 1);
        } else {
            EXPECT_EQ(activate.status, 0);
            EXPECT_EQ(HexText(activate.data), c.atr);
            EXPECT_EQ(reader.Apdu("00 A4 02 0C 02 00 01").status, 0);
        }
        const ScReply deactivate = reader.Deactivate();
        EXPECT_EQ(deactivate.code, KVO_OK);
        EXPECT_EQ(deactivate.status, 0);
        // Deactivated: nothing answers any more.
        EXPECT_EQ(reader.Apdu("00 A4 02 0C 02 00 01").status, 1);
        EXPECT_FALSE(reader.Property(56, kBytes).has_value());
    }
}

TEST_F(ContactInterface, SlotNumbersOutsideZeroToSevenAreRefused)
{
    ContactClient reader(clock_);
    ASSERT_EQ(reader.Open("Empty"), KVO_OK);
    ASSERT_TRUE(reader.SelectSlot(1).Completed());
    for (const ByteString &bad :
         {ByteString{8}, ByteString{9}, ByteString{0xFF}, ByteString{}, ByteString{1, 0}}) {
        SCOPED_TRACE(HexText(bad));
        EXPECT_EQ(reader.Send(134, bad).code, KVO_ERR_BAD_ARGUMENT);
    }
    // The slot selected before is still the one addressed.
    const ScReply atr = reader.Activate();
    ASSERT_TRUE(atr.Completed());
    EXPECT_EQ(HexText(atr.data), kAtrSam);
}

TEST_F(ContactInterface, TheReaderDecodesEachCardsAtr)
{
    struct Case {
        const char *instance;
        uint8_t slot;
        std::string atr;
        uint8_t protocol, inverse, t0, t1, hlen;
        int32_t clocksPerBit;
    };
    for (const Case &c : {
             Case{"Both", 0, kAtrBoth, 0, 0, 1, 1, 5, 31},   // both offered: T=0
             Case{"BothT1", 0, kAtrBoth, 1, 0, 1, 1, 5, 31}, // the card's own choice
             Case{"T1", 0, kAtrT1, 1, 0, 0, 1, 8, 372}, Case{"T0Exact", 0, kAtrT0, 0, 0, 1, 0, 14, 372},
             Case{"Inverse", 0, kAtrInverse, 0, 1, 1, 0, 5, 372},
             Case{"Both", 1, kAtrSam, 0, 0, 1, 0, 10, 16},
             Case{"Specific", 0, kAtrSpecific, 1, 0, 1, 1, 0, 372}, // TA2 names T=1
         }) {
        SCOPED_TRACE(std::string(c.instance) + " slot " + std::to_string(c.slot));
        ASSERT_EQ(KvoLoadConfigText(kConfig.c_str()), KVO_OK);
        ContactClient reader(clock_);
        ASSERT_TRUE(reader.OpenWithCard(c.instance));
        const auto atr = reader.PowerUp(c.slot);
        ASSERT_TRUE(atr.has_value());
        EXPECT_EQ(HexText(*atr), c.atr);

        EXPECT_EQ(reader.Property(56, kBytes), ByteString{c.protocol});
        const auto record = reader.Property(64, kBytes);
        ASSERT_TRUE(record.has_value());
        ASSERT_EQ(record->size(), 72u);
        EXPECT_EQ(record->at(0), Hex(c.atr)[0]); // TS
        EXPECT_EQ(record->at(kConvention), c.inverse);
        EXPECT_EQ(record->at(kT0Offered), c.t0);
        EXPECT_EQ(record->at(kT1Offered), c.t1);
        EXPECT_EQ(record->at(kHLen), c.hlen);
        const auto clocks = reader.Property(58, kInt32);
        ASSERT_TRUE(clocks.has_value());
        ASSERT_EQ(clocks->size(), 4u);
        EXPECT_EQ((*clocks)[0] | (*clocks)[1] << 8 | (*clocks)[2] << 16 | (*clocks)[3] << 24, c.clocksPerBit);
    }
}

TEST_F(ContactInterface, AnAtrWithoutStructureIsShownButNotDecoded)
{
    ContactClient reader(clock_);
    ASSERT_TRUE(reader.OpenWithCard("Garbled"));
    const auto atr = reader.PowerUp(0);
    ASSERT_TRUE(atr.has_value());
    EXPECT_EQ(HexText(*atr), kAtrGarbled);
    EXPECT_FALSE(reader.Property(64, kBytes).has_value());
    EXPECT_FALSE(reader.Property(58, kInt32).has_value());
    EXPECT_FALSE(reader.Property(56, kBytes).has_value());
}

TEST_F(ContactInterface, PropertiesInTheWrongFormAreRefused)
{
    ContactClient reader(clock_);
    ASSERT_TRUE(reader.OpenWithCard("Both"));
    ASSERT_TRUE(reader.PowerUp(0).has_value());
    EXPECT_EQ(reader.Get(2, 64, kInt32), KVO_ERR_BAD_ARGUMENT);
    EXPECT_EQ(reader.Get(2, 58, kBytes), KVO_ERR_BAD_ARGUMENT);
    EXPECT_EQ(reader.Get(2, 56, 2), KVO_ERR_BAD_ARGUMENT);
    EXPECT_EQ(reader.Get(2, 0, 2), KVO_ERR_BAD_ARGUMENT);
    EXPECT_EQ(reader.Get(2, 57, kBytes), KVO_ERR_NOT_SUPPORTED);
}

// A script of command APDUs on one activation, each with the card's whole
// reply; the steps build on one another (the current EF).
struct ApduStep {
    const char *what;
    std::string command;
    std::string reply;
};

void RunScript(const char *instance, const std::vector<ApduStep> &steps, TestClock &clock)
{
    ContactClient reader(clock);
    ASSERT_TRUE(reader.OpenWithCard(instance));
    ASSERT_TRUE(reader.PowerUp(0).has_value());
    for (const ApduStep &s : steps) {
        SCOPED_TRACE(s.what);
        const ScReply r = reader.Apdu(s.command);
        ASSERT_EQ(r.code, KVO_OK);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(HexText(r.data), s.reply);
    }
}

std::string HexOfText(const std::string &text)
{
    return HexText(ByteString(text.begin(), text.end()));
}

TEST_F(ContactInterface, DemoCardsAnswerSelectAndReadBinary)
{
    const std::string blanks = std::string(100 - kRecord.size(), ' ');
    const std::string record = HexOfText(kRecord + blanks);
    RunScript("Both",
              {
                  {"read with no EF selected", "00 B0 00 00 05", "69 86"},
                  {"select a file that is not there", "00 A4 02 0C 02 00 05", "6A 82"},
                  {"still no EF selected", "00 B0 00 00 05", "69 86"},
                  {"select the personal file", "00 A4 02 0C 02 00 01", "90 00"},
                  {"read at an offset", "00 B0 00 08 07", HexOfText("MARABEL") + " 90 00"},
                  {"read exactly to the end", "00 B0 00 5C 08", HexOfText(blanks.substr(0, 8)) + " 90 00"},
                  {"Le beyond the end", "00 B0 00 60 06", HexOfText("    ") + " 62 82"},
                  {"Le 00 asks for 256", "00 B0 00 00 00", record + " 62 82"},
                  {"offset at the end", "00 B0 00 64 01", "6B 00"},
                  {"offset far beyond", "00 B0 01 00 01", "6B 00"},
                  {"no Le", "00 B0 00 00", "67 00"},
                  {"data where none belongs", "00 B0 00 00 01 00 02", "67 00"},
                  {"read by short identifier", "00 B0 81 00 64", record + " 90 00"},
                  {"select the photo", "00 A4 02 0C 02 00 09", "90 00"},
                  {"a short identifier makes its file current", "00 B0 81 00 01", HexOfText("Q") + " 90 00"},
                  {"read the current file", "00 B0 00 01 06", HexOfText("UILLON") + " 90 00"},
                  {"short identifier not there", "00 B0 9E 00 01", "6A 82"},
                  {"short identifier 0", "00 B0 80 00 01", "6A 86"},
                  {"reserved P1 bits", "00 B0 A1 00 01", "6A 86"},
                  {"SELECT with Le", "00 A4 02 0C 02 00 01 00", "90 00"},
                  {"SELECT with a byte after Le", "00 A4 02 0C 02 00 01 00 00", "67 00"},
                  {"Lc beyond the data", "00 A4 02 0C 03 00 01", "67 00"},
                  {"Lc 00", "00 A4 02 0C 00 00 01", "67 00"},
                  {"identifier of one byte", "00 A4 02 0C 01 00", "6A 87"},
                  {"SELECT by name", "00 A4 04 0C 02 00 01", "6A 86"},
                  {"SELECT asking for data", "00 A4 02 00 02 00 01", "6A 86"},
                  {"unknown instruction", "00 CA 00 00 00", "6D 00"},
                  {"unknown class", "80 B0 00 00 01", "6E 00"},
                  {"the master file", "00 A4 00 0C 02 3F 00", "90 00"},
                  {"no EF after the master file", "00 B0 00 00 01", "69 86"},
              },
              clock_);
}

TEST_F(ContactInterface, ACardInsistingOnAnExactLeAnswers6C)
{
    RunScript("T0Exact",
              {
                  {"the program's read of 100 bytes", "00 B0 81 00 64", "6C 40"},
                  {"Le 00", "00 B0 81 00 00", "6C 40"},
                  {"the length it asked for", "00 B0 81 00 40",
                   HexOfText("DRAVIK^ANSEL^Tobrin^1990-01-09^" + std::string(33, ' ')) + " 90 00"},
                  {"near the end", "00 B0 00 3C 08", "6C 04"},
                  {"a shorter read is fine", "00 B0 00 00 06", HexOfText("DRAVIK") + " 90 00"},
              },
              clock_);
}

// A completion as KvoWait reports it.
struct Completion {
    int32_t code, component, function, status;
    ByteString data;
};

Completion WaitFor(ContactClient &reader, int32_t control, int32_t timeoutMs)
{
    reader.record.Control = control;
    reader.record.Timeout = timeoutMs;
    const int32_t code = KvoWait(reader.handle, &reader.record);
    return {code, reader.record.Component, reader.record.Function, reader.record.Status,
            code == KVO_OK ? reader.Reply() : ByteString{}};
}

TEST_F(ContactInterface, SlowCommandsAnswerPendingAndCompleteThroughWait)
{
    ContactClient reader(clock_);
    ASSERT_TRUE(reader.OpenWithCard("Slow"));
    ASSERT_TRUE(reader.SelectSlot(0).Completed());

    // Activation: 128 now, the ATR with the completion 50 ms later.
    ASSERT_EQ(reader.Call(2, 128), KVO_OK);
    EXPECT_EQ(reader.record.Status, 128);
    EXPECT_EQ(reader.record.OutLength, 0);
    // The flush wait before a command does not wait for it.
    EXPECT_EQ(WaitFor(reader, 1, 1).code, KVO_ERR_TIMEOUT);
    // Nothing else is taken while it runs.
    ASSERT_EQ(reader.Call(2, 133, Hex("00 A4 02 0C 02 00 01")), KVO_OK);
    EXPECT_EQ(reader.record.Status, 1);
    ASSERT_TRUE(reader.Property(0, kOnce).has_value());
    EXPECT_EQ(reader.Reply(), (ByteString{5, 0, 0, 0})); // busy

    const int64_t started = clock_.NowMs();
    const Completion activated = WaitFor(reader, 0, 5000);
    EXPECT_EQ(activated.code, KVO_OK);
    EXPECT_EQ(activated.component, 2);
    EXPECT_EQ(activated.function, 128);
    EXPECT_EQ(activated.status, 2);
    EXPECT_EQ(HexText(activated.data), kAtrT0);
    EXPECT_GE(clock_.NowMs() - started, 49); // the wait slept through the reader's clock

    // SELECT is quick on this card; READ BINARY is not.
    const ScReply select = reader.Apdu("00 A4 02 0C 02 00 01");
    EXPECT_FALSE(select.pending);
    EXPECT_EQ(HexText(select.data), "90 00");
    const ScReply read = reader.Apdu("00 B0 00 00 07");
    EXPECT_TRUE(read.pending);
    EXPECT_EQ(read.status, 2);
    EXPECT_EQ(HexText(read.data), HexOfText("QUILLON") + " 90 00");

    // A completion nobody waited for is what the next command's flush
    // wait collects; the command itself then runs as usual.
    ASSERT_EQ(reader.Call(2, 133, Hex("00 B0 00 08 07")), KVO_OK);
    ASSERT_EQ(reader.record.Status, 128);
    clock_.Advance(200);
    const ScReply next = reader.Apdu("00 B0 00 00 01");
    EXPECT_EQ(HexText(next.data), HexOfText("Q") + " 90 00");
}

TEST_F(ContactInterface, ASlowLineTakesTimeInProportionToTheBytes)
{
    ContactClient reader(clock_);
    ASSERT_TRUE(reader.OpenWithCard("Line"));
    const auto atr = reader.PowerUp(0); // 13 bytes at 1000 bytes/s
    ASSERT_TRUE(atr.has_value());
    EXPECT_EQ(HexText(*atr), kAtrBoth);
    ASSERT_TRUE(reader.Apdu("00 A4 02 0C 02 00 09").Completed());

    // 5 bytes out, 112 + 2 back: 119 ms on the line.
    ASSERT_EQ(reader.Call(2, 133, Hex("00 B0 00 02 70")), KVO_OK);
    ASSERT_EQ(reader.record.Status, 128);
    const int64_t sent = clock_.NowMs();
    EXPECT_EQ(WaitFor(reader, 0, 100).code, KVO_ERR_TIMEOUT);
    const Completion chunk = WaitFor(reader, 0, 5000);
    ASSERT_EQ(chunk.code, KVO_OK);
    EXPECT_EQ(chunk.status, 2);
    EXPECT_EQ(chunk.data.size(), 114u);
    EXPECT_EQ(clock_.NowMs() - sent, 119);
}

TEST_F(ContactInterface, TheCardLeavingTheReaderEndsItsSession)
{
    // Mid-transfer: the completion fails and so does every later command.
    {
        ContactClient reader(clock_);
        ASSERT_TRUE(reader.OpenWithCard("Slow"));
        ASSERT_TRUE(reader.PowerUp(0).has_value());
        ASSERT_TRUE(reader.Apdu("00 A4 02 0C 02 00 09").Completed());
        ASSERT_EQ(reader.Call(2, 133, Hex("00 B0 00 02 70")), KVO_OK);
        ASSERT_EQ(reader.record.Status, 128);
        ASSERT_EQ(reader.Call(130, 129), KVO_OK); // eject
        const Completion lost = WaitFor(reader, 0, 5000);
        ASSERT_EQ(lost.code, KVO_OK);
        EXPECT_EQ(lost.function, 133);
        EXPECT_EQ(lost.status, 1);
        EXPECT_TRUE(lost.data.empty());
        EXPECT_EQ(reader.Apdu("00 B0 00 02 70").status, 1);
        ASSERT_TRUE(reader.Property(0, kOnce).has_value());
        EXPECT_EQ(reader.Reply(), (ByteString{4, 0, 0, 0})); // the card is gone
        EXPECT_FALSE(reader.Property(64, kBytes).has_value());
        EXPECT_EQ(reader.Activate().status, 1);
    }
    // A seated card taken out of a manual reader.
    ASSERT_EQ(KvoLoadConfigText(kConfig.c_str()), KVO_OK);
    ContactClient reader(clock_);
    ASSERT_TRUE(reader.OpenWithCard("Manual"));
    ASSERT_TRUE(reader.PowerUp(0).has_value());
    ASSERT_EQ(reader.Set(130, 3, kInt32, {1, 0, 0, 0}), KVO_OK); // release
    ASSERT_TRUE(reader.AwaitStatus(1));                          // unseated by the hand
    EXPECT_EQ(reader.Apdu("00 A4 02 0C 02 00 01").status, 1);
    // Pushed back in, it must be activated again.
    ASSERT_TRUE(reader.AwaitStatus(0));
    ASSERT_TRUE(reader.AskForNextCard(true));
    ASSERT_TRUE(reader.AwaitStatus(3));
    EXPECT_EQ(reader.Apdu("00 A4 02 0C 02 00 01").status, 1);
    EXPECT_TRUE(reader.PowerUp(0).has_value());
}

TEST_F(ContactInterface, MalformedRequestsNeverWritePastTheBuffer)
{
    ContactClient reader(clock_);
    ASSERT_TRUE(reader.OpenWithCard("Slow"));
    ASSERT_TRUE(reader.PowerUp(0).has_value());
    ASSERT_TRUE(reader.Apdu("00 A4 02 0C 02 00 01").Completed());

    // Fewer than four bytes are no command: refused before the card.
    for (const char *shortCommand : {"", "00", "00 B0", "00 B0 00"}) {
        SCOPED_TRACE(shortCommand);
        EXPECT_EQ(reader.Send(133, Hex(shortCommand)).code, KVO_ERR_BAD_ARGUMENT);
    }
    // A command far longer than any APDU reaches the card, which says so.
    ByteString huge(60000, 0x11);
    huge[0] = 0x00;
    huge[1] = 0xA4;
    EXPECT_EQ(HexText(reader.Send(133, huge).data), "67 00");

    struct Case {
        const char *what;
        int32_t capacity;
        int32_t needed;
        std::function<int32_t(KvoRequest &)> op;
    };
    const ByteString read = Hex("00 B0 81 00 64");
    const int32_t h = reader.handle;
    const std::vector<Case> cases = {
        {"parameter record", 71, 72,
         [h](KvoRequest &r) {
             r.Component = 2, r.PropertyId = 64, r.PropertyType = kBytes;
             return KvoGet(h, &r);
         }},
        {"protocol", 0, 1,
         [h](KvoRequest &r) {
             r.Component = 2, r.PropertyId = 56, r.PropertyType = kBytes;
             return KvoGet(h, &r);
         }},
        {"completion of a read", 101, 102,
         [h, &read](KvoRequest &r) {
             r.Component = 2, r.Function = 133, r.InData = read.data(), r.InLength = 5;
             KvoCall(h, &r);
             r.Control = 0, r.Timeout = 5000;
             return KvoWait(h, &r);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> buffer(static_cast<size_t>(c.capacity) + 8, 0xA5);
        KvoRequest r{};
        r.OutData = buffer.data();
        r.OutCapacity = c.capacity;
        EXPECT_EQ(c.op(r), KVO_ERR_BUFFER_TOO_SMALL);
        EXPECT_EQ(r.OutLength, c.needed);
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0xA5), static_cast<long>(buffer.size()));
    }
    // The completion that did not fit is still there for a larger buffer.
    const Completion kept = WaitFor(reader, 1, 0);
    ASSERT_EQ(kept.code, KVO_OK);
    EXPECT_EQ(kept.function, 133);
    EXPECT_EQ(kept.data.size(), 102u);
}

// A configuration built around one card's chip and one instance's fields.
std::string ChipConfig(const std::string &chip, const std::string &instanceFields = "",
                       const std::string &moreCards = "")
{
    return R"({ "models": [ { "name": "Tolvane M4", "transport": "motorised", "intakeMs": 400 } ],
                "hand": { "insertDelayMs": 1000 },
                "cards": [ { "id": "c", "chip": )" +
           chip + "}" + moreCards + R"( ],
                "instances": [ { "name": "R", "model": "Tolvane M4", "deck": ["c"])" +
           instanceFields + "} ] }";
}

TEST(ChipConfiguration, UnusableChipFieldsFallBackToTheBuiltInConfiguration)
{
    const std::string atr = R"("atr": "3B 02 14 50")";
    for (const std::string &bad : {
             ChipConfig("true"),
             ChipConfig(R"({ "atr": "3B 0" })"),
             ChipConfig(R"({ "atr": "" })"),
             ChipConfig(R"({ "atr": "3B)" + std::string(66, '0') + R"(" })"), // 34 bytes
             ChipConfig(R"({ "personal": "A^B^C^D^" })"),                     // no ATR
             ChipConfig("{" + atr + R"(, "protocol": 1 })"),                  // T=0 only
             ChipConfig("{" + atr + R"(, "personal": "ABCDEFGHIJ", "personalBytes": 5 })"),
             ChipConfig("{" + atr + R"(, "slow": ["sometimes"] })"),
             ChipConfig("{" + atr + R"(, "photo": { "lengthField": 70000 } })"),
             ChipConfig("{" + atr + R"(, "personal": "x", "files": [ { "fid": "0001", "text": "y" } ] })"),
             ChipConfig("{" + atr + R"(, "files": [ { "fid": "01", "text": "y" } ] })"),
             ChipConfig("{" + atr + R"(, "files": [ { "fid": "3F00", "text": "y" } ] })"),
             ChipConfig("{" + atr + R"(, "files": [ { "fid": "0002", "text": "y", "hex": "00" } ] })"),
             ChipConfig("{" + atr + R"(, "files": [ { "fid": "0002", "sfi": 31, "text": "y" } ] })"),
             ChipConfig("{" + atr + "}", R"(, "lineBytesPerSecond": 0)"),
             ChipConfig("{" + atr + "}", R"(, "sams": { "8": "c" })"),
             ChipConfig("{" + atr + "}", R"(, "sams": { "1": "nowhere" })"),
             ChipConfig("{" + atr + "}", R"(, "sams": { "1": "plain" })", R"(, { "id": "plain" })"),
             ChipConfig("{" + atr + "}", R"(, "sams": ["c"])"),
         }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(KvoLoadConfigText(bad.c_str()), KVO_ERR_BAD_ARGUMENT);
    }
}

TEST(ChipConfiguration, FurtherFilesAreReadLikeTheOthers)
{
    ASSERT_EQ(KvoLoadConfigText(ChipConfig(R"({ "atr": "3B 02 14 50", "files": [
                 { "fid": "2F01", "sfi": 2, "text": "HELLO" },
                 { "fid": "0105", "hex": "01 02 03" } ] })",
                                           R"(, "sams": { "7": "c" })")
                                    .c_str()),
              KVO_OK);
    TestClock clock;
    ContactClient reader(clock);
    ASSERT_EQ(reader.Open("R"), KVO_OK);
    ASSERT_TRUE(reader.PowerUp(7).has_value());
    EXPECT_EQ(HexText(reader.Apdu("00 B0 82 00 05").data), HexOfText("HELLO") + " 90 00");
    EXPECT_EQ(HexText(reader.Apdu("00 A4 02 0C 02 01 05").data), "90 00");
    EXPECT_EQ(HexText(reader.Apdu("00 B0 00 01 02").data), "02 03 90 00");
    EXPECT_EQ(HexText(reader.Apdu("00 A4 02 0C 02 00 01").data), "6A 82"); // no personal file
}

// Property 65 of the selected slot: 1 or 0, or -1 when the read fails.
int Powered(ContactClient &reader)
{
    const auto value = reader.Property(kPowered, kByte);
    return value && value->size() == 1 ? (*value)[0] : -1;
}

// The virtual chips answer with their own status words, 6Cxx included, and
// follow nothing up: 135 is answered as 133 is, its completion under its own
// number.
TEST_F(ContactInterface, AnExchangeAsGivenIsAnsweredAsAnExchangeIs)
{
    for (const int32_t function : {kExchange, kExchangeAsGiven}) {
        SCOPED_TRACE(function);
        ASSERT_EQ(KvoLoadConfigText(kConfig.c_str()), KVO_OK);
        ContactClient exact(clock_);
        ASSERT_TRUE(exact.OpenWithCard("T0Exact"));
        ASSERT_TRUE(exact.PowerUp(0).has_value());
        const ScReply wrongLe = exact.Send(function, Hex("00 B0 81 00 64"));
        EXPECT_TRUE(wrongLe.Completed());
        EXPECT_EQ(HexText(wrongLe.data), "6C 40");
        const ScReply rightLe = exact.Send(function, Hex("00 B0 81 00 06"));
        EXPECT_EQ(HexText(rightLe.data), HexOfText("DRAVIK") + " 90 00");
        EXPECT_EQ(exact.Send(function, Hex("00 B0 81")).code, KVO_ERR_BAD_ARGUMENT);
        ASSERT_TRUE(exact.Deactivate().Completed());
        EXPECT_EQ(exact.Send(function, Hex("00 B0 81 00 06")).status, 1);

        // A READ BINARY the chip takes its time over: pending, and the
        // completion names the function called (Send checks it).
        ContactClient slow(clock_);
        ASSERT_TRUE(slow.OpenWithCard("Slow"));
        ASSERT_TRUE(slow.PowerUp(0).has_value());
        ASSERT_EQ(HexText(slow.Send(function, Hex("00 A4 02 0C 02 00 01")).data), "90 00");
        const ScReply read = slow.Send(function, Hex("00 B0 00 00 07"));
        EXPECT_TRUE(read.pending);
        EXPECT_EQ(read.status, 2);
        EXPECT_EQ(HexText(read.data), HexOfText("QUILLON") + " 90 00");
    }
}

TEST_F(ContactInterface, PoweredReadsOneFromAnAnsweredActivationToItsEnd)
{
    struct Case {
        const char *instance;
        uint8_t slot;
        int activated; // property 65 after the activation
    };
    for (const Case &c : {
             Case{"Both", 0, 1}, Case{"Both", 1, 1}, // a SAM
             Case{"Empty", 0, 0},                    // no card
             Case{"Empty", 2, 0},                    // an empty socket
             Case{"Mute", 0, 0},                     // no answer to reset
         }) {
        SCOPED_TRACE(std::string(c.instance) + " slot " + std::to_string(c.slot));
        ASSERT_EQ(KvoLoadConfigText(kConfig.c_str()), KVO_OK);
        ContactClient reader(clock_);
        if (std::string(c.instance) == "Empty") {
            ASSERT_EQ(reader.Open(c.instance), KVO_OK);
        } else {
            ASSERT_TRUE(reader.OpenWithCard(c.instance));
        }
        ASSERT_TRUE(reader.SelectSlot(c.slot).Completed());
        // Unpowered is an answer, not a failure.
        EXPECT_EQ(Powered(reader), 0);
        reader.Activate();
        EXPECT_EQ(Powered(reader), c.activated);
        ASSERT_TRUE(reader.Deactivate().Completed());
        EXPECT_EQ(Powered(reader), 0);
    }

    // One byte, read as a byte or a one-byte string as property 46 and the
    // protocol are; no other form, and never written.
    ContactClient reader(clock_);
    ASSERT_TRUE(reader.OpenWithCard("Slow"));
    ASSERT_TRUE(reader.SelectSlot(0).Completed());
    EXPECT_EQ(reader.Property(kPowered, kBytes), ByteString{0});
    EXPECT_EQ(reader.Get(2, kPowered, kInt32), KVO_ERR_BAD_ARGUMENT);
    EXPECT_EQ(reader.Set(2, kPowered, kByte, {1}), KVO_ERR_NOT_SUPPORTED);
    // An activation still on its way has not powered the chip for the host.
    ASSERT_EQ(reader.Call(2, 128), KVO_OK);
    ASSERT_EQ(reader.record.Status, 128);
    EXPECT_EQ(Powered(reader), 0);
    ASSERT_EQ(WaitFor(reader, 1, 5000).status, 2);
    EXPECT_EQ(reader.Property(kPowered, kBytes), ByteString{1});
    // Reading it changes nothing, the last error included.
    EXPECT_EQ(reader.Send(kExchange, Hex("00 B0")).code, KVO_ERR_BAD_ARGUMENT);
    EXPECT_EQ(Powered(reader), 1);
    EXPECT_EQ(reader.Property(0, kOnce), (ByteString{6, 0, 0, 0}));
}

// A SAM keeps its power and its state while the card slot is selected,
// activated, used and deactivated, and while the card leaves, as the SAMs
// of a real multi-slot reader do.
TEST(ContactSlots, ASamStaysPoweredWhileTheCardSlotComesAndGoes)
{
    ASSERT_EQ(KvoLoadConfigText(ChipConfig(R"({ "atr": "3B 02 14 50", "personal": "A^B^C^D^" })",
                                           R"(, "sams": { "3": "s" })",
                                           R"(, { "id": "s", "chip": { "atr": "3B 02 14 51",
                                                 "files": [ { "fid": "5101", "text": "SAM KEYS" } ] } })")
                                    .c_str()),
              KVO_OK);
    TestClock clock;
    ContactClient reader(clock);
    ASSERT_TRUE(reader.OpenWithCard("R"));

    ASSERT_TRUE(reader.PowerUp(3).has_value());
    EXPECT_EQ(Powered(reader), 1);
    ASSERT_EQ(HexText(reader.Apdu("00 A4 02 0C 02 51 01").data), "90 00");

    ASSERT_TRUE(reader.SelectSlot(0).Completed());
    EXPECT_EQ(Powered(reader), 0);
    ASSERT_TRUE(reader.Activate().Completed());
    EXPECT_EQ(Powered(reader), 1);
    ASSERT_EQ(HexText(reader.Apdu("00 A4 02 0C 02 00 01").data), "90 00");
    ASSERT_TRUE(reader.Deactivate().Completed());
    EXPECT_EQ(Powered(reader), 0);

    ASSERT_TRUE(reader.SelectSlot(3).Completed());
    EXPECT_EQ(Powered(reader), 1);
    // Still the file selected before the card slot was used.
    EXPECT_EQ(HexText(reader.Apdu("00 B0 00 00 03").data), HexOfText("SAM") + " 90 00");

    // The card pulled out while active: its slot reads 0, the SAM's still 1.
    ASSERT_TRUE(reader.PowerUp(0).has_value());
    ASSERT_EQ(Powered(reader), 1);
    ASSERT_EQ(reader.Call(130, 129), KVO_OK); // eject
    ASSERT_TRUE(reader.AwaitStatus(1));
    EXPECT_EQ(Powered(reader), 0);
    ASSERT_TRUE(reader.SelectSlot(3).Completed());
    EXPECT_EQ(Powered(reader), 1);
    EXPECT_EQ(HexText(reader.Apdu("00 B0 00 04 04").data), HexOfText("KEYS") + " 90 00");
}

} // namespace
