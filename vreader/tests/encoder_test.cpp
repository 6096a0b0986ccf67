// The magnetic encoder through the C interface: the program's write
// sequence, its completion through KvoWait, the written card read back, the
// writes that fail, and the requests the encoder refuses.

#include "magstripe_fixture.h"

#include <algorithm>

namespace {

using namespace magstripe_test;

// The program's fixed sample tracks, written as they stand, without sentinels.
const std::string kTrack1 = "B99991234567890^QUILLON/MARABEL^99121011445";
const std::string kTrack2 = "9999991234567890=99121011445";
const std::string kTrack3 = "019999991234567890=00101220100005095016020000005030001991210123456789";

Bytes TrackWriteData(uint8_t track, const std::string &text)
{
    return Bytes{track, 0} + Text(text);
}

class Encoder : public MagStripe {
protected:
    // Steps 1 to 6 of the program's write: coercivity, the transport's
    // setting, the three tracks, the write itself (left pending). As in the
    // program, only the write's own outcome counts.
    void StartWrite(DeviceClient &d)
    {
        d.Set(kMagnetic, 2, kInt32, {2, 0, 0, 0});
        d.Set(kTransport, 2, kInt32, {0x20, 0, 0, 0});
        d.Call(kMagnetic, 132, TrackWriteData(1, kTrack1));
        d.Call(kMagnetic, 132, TrackWriteData(2, kTrack2));
        d.Call(kMagnetic, 132, TrackWriteData(3, kTrack3));
        ASSERT_EQ(d.Call(kTransport, 131), KVO_OK);
        EXPECT_EQ(d.record.Status, KVO_STATUS_PENDING);
    }

    // Step 7: the completion wait; the outcome byte, or -1 when none came.
    int AwaitCompletion(DeviceClient &d)
    {
        if (Wait(d, 1, 15000) != KVO_OK)
            return -1;
        EXPECT_EQ(d.record.Component, kTransport);
        EXPECT_EQ(d.record.Function, 131);
        EXPECT_EQ(d.record.Status, 0);
        if (d.record.OutLength < 3)
            return -1;
        return d.record.OutData[2];
    }
};

TEST_F(Encoder, AWrittenCardReadsBackTheWrittenTracks)
{
    Load(R"({"name": "M4", "model": "Tolvane M4", "deck": ["blank"]})");
    DeviceClient d;
    TakeIn(d, "M4");
    StartWrite(d);
    EXPECT_EQ(Wait(d, 1, 0), KVO_ERR_NO_EVENT); // writing takes a while
    const int outcome = AwaitCompletion(d);
    ASSERT_GE(outcome, 0);
    EXPECT_EQ(outcome & kWriteFailed, 0);

    // The encoder frames each text with its track's sentinels.
    const Bytes written = ReadResult(0, 0, {"%" + kTrack1 + "?", ";" + kTrack2 + "?", "+" + kTrack3 + "?"});
    EXPECT_EQ(ReRead(d), written);

    // The card keeps its tracks when it comes round again.
    ASSERT_EQ(d.Call(kTransport, 129), KVO_OK);
    ASSERT_TRUE(AwaitStatus(d, 0));
    TakeIn(d, "M4");
    EXPECT_EQ(Fetch(d), written);
}

TEST_F(Encoder, AFailedWriteSetsBit6AndLeavesTheCardAsItWas)
{
    Load(R"({"name": "Empty", "model": "Tolvane M4"},
            {"name": "ReadOnly", "model": "Tolvane M4", "deck": ["loyalty"]},
            {"name": "NoStripe", "model": "Tolvane M4", "deck": ["no_stripe"]},
            {"name": "NoEncoder", "model": "Tolvane M2", "deck": ["blank"]})");
    struct Case {
        const char *instance;
        bool card;
        Bytes readBack; // the card's read after the write
    };
    const std::vector<Case> cases = {
        {"Empty", false, {}},
        {"ReadOnly", true, ReadResult(0, 4, {"%LOYALTY CLUB 0042?", ";0042004200?", ""})},
        {"NoStripe", true, {0, 3, 0, 0, 0}},
        {"NoEncoder", true, {0, 3, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.instance);
        DeviceClient d;
        if (c.card) {
            TakeIn(d, c.instance);
        } else {
            ASSERT_EQ(d.Open(c.instance), KVO_OK);
        }
        StartWrite(d);
        const int outcome = AwaitCompletion(d);
        ASSERT_GE(outcome, 0);
        EXPECT_NE(outcome & kWriteFailed, 0);
        if (c.card) {
            EXPECT_EQ(ReRead(d), c.readBack);
        }
    }
}

TEST_F(Encoder, TheCardStaysUntilItsWriteHasEnded)
{
    // The hand would take an ejected card at once and put the next one in.
    Load(R"({"name": "Quick", "model": "Tolvane M4", "ejectMs": 1, "deck": ["blank", "iso"],
             "hand": { "insertDelayMs": 1, "removeDelayMs": 1 }})");
    DeviceClient d;
    TakeIn(d, "Quick");
    ASSERT_EQ(d.Call(kTransport, 129), KVO_OK);
    clock_.Advance(1);
    ASSERT_EQ(d.TransportStatus(), 1); // back at the slot, given back
    StartWrite(d);
    clock_.Advance(100);
    EXPECT_EQ(d.TransportStatus(), 1); // held for the write
    const int outcome = AwaitCompletion(d);
    ASSERT_GE(outcome, 0);
    EXPECT_EQ(outcome & kWriteFailed, 0);

    // Then the hand takes it, and the next card comes in.
    clock_.Advance(1);
    EXPECT_EQ(d.TransportStatus(), 0);
    TakeIn(d, "Quick");
    EXPECT_EQ(Fetch(d)[1], 0);
}

TEST_F(Encoder, TheCompletionWaitLeavesNotificationsQueued)
{
    Load(R"({"name": "M4", "model": "Tolvane M4", "deck": [{"swipe": "blank"}, "blank"]})");
    DeviceClient d;
    TakeIn(d, "M4"); // after the swipe
    StartWrite(d);
    ASSERT_GE(AwaitCompletion(d), 0);
    EXPECT_EQ(Wait(d, 1, 0), KVO_ERR_NO_EVENT);
    ASSERT_EQ(Wait(d, 0, 0), KVO_OK);
    EXPECT_EQ(d.record.Component, 13);
}

TEST_F(Encoder, BadTrackWriteDataIsRefusedAndNotWritten)
{
    Load(R"({"name": "M4", "model": "Tolvane M4", "deck": ["blank"]})");
    DeviceClient d;
    TakeIn(d, "M4");
    struct Case {
        const char *what;
        Bytes input;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {"no bytes", {}, KVO_ERR_BAD_ARGUMENT},
        {"track number only", {1}, KVO_ERR_BAD_ARGUMENT},
        {"track 0", TrackWriteData(0, "123"), KVO_ERR_BAD_ARGUMENT},
        {"track 4", TrackWriteData(4, "123"), KVO_ERR_BAD_ARGUMENT},
        {"second byte not 00", {2, 1, '1'}, KVO_ERR_BAD_ARGUMENT},
        {"track 1 over 76", TrackWriteData(1, std::string(77, 'A')), KVO_ERR_BAD_ARGUMENT},
        {"track 2 over 37", TrackWriteData(2, std::string(38, '1')), KVO_ERR_BAD_ARGUMENT},
        {"track 3 over 104", TrackWriteData(3, std::string(105, '1')), KVO_ERR_BAD_ARGUMENT},
        {"lower case on track 1", TrackWriteData(1, "Bquillon"), KVO_ERR_BAD_ARGUMENT},
        {"letter on track 2", TrackWriteData(2, "12A4"), KVO_ERR_BAD_ARGUMENT},
        {"end sentinel in the text", TrackWriteData(2, "12?4"), KVO_ERR_BAD_ARGUMENT},
        {"start sentinel on track 1", TrackWriteData(1, "%B1^X"), KVO_ERR_BAD_ARGUMENT},
        {"a 64 KiB text", TrackWriteData(3, std::string(65000, '1')), KVO_ERR_BAD_ARGUMENT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(d.Call(kMagnetic, 132, c.input), c.expected);
    }
    // Refused data are not kept: the write has nothing to write.
    ASSERT_EQ(d.Call(kTransport, 131), KVO_OK);
    const int outcome = AwaitCompletion(d);
    ASSERT_GE(outcome, 0);
    EXPECT_NE(outcome & kWriteFailed, 0);
    EXPECT_EQ(ReRead(d), Bytes({0, 3, 0, 0, 0}));

    // Full tracks are taken.
    for (uint8_t track : {1, 2, 3}) {
        const std::string full(track == 1 ? 76 : track == 2 ? 37 : 104, track == 1 ? 'A' : '1');
        EXPECT_EQ(d.Call(kMagnetic, 132, TrackWriteData(track, full)), KVO_OK);
    }
}

TEST_F(Encoder, SettingsAndAWriteWhileWritingAreChecked)
{
    Load(R"({"name": "M4", "model": "Tolvane M4", "deck": ["blank"]},
            {"name": "M2", "model": "Tolvane M2"})");
    DeviceClient d;
    TakeIn(d, "M4");
    EXPECT_EQ(d.Set(kMagnetic, 2, kInt32, {3, 0, 0, 0}), KVO_ERR_BAD_ARGUMENT);
    EXPECT_EQ(d.Set(kMagnetic, 4, kInt32, {0xFF, 0xFF, 0xFF, 0xFF}), KVO_ERR_BAD_ARGUMENT);
    StartWrite(d);
    ASSERT_EQ(d.Get(kTransport, 2, kInt32), KVO_OK);
    EXPECT_EQ(Reply(d), Bytes({0x20, 0, 0, 0}));
    ASSERT_EQ(d.Get(kMagnetic, 2, kInt32), KVO_OK);
    EXPECT_EQ(Reply(d), Bytes({2, 0, 0, 0}));

    // One write at a time: a second one is refused, the first completes.
    ASSERT_EQ(d.Call(kTransport, 131), KVO_OK);
    EXPECT_EQ(d.record.Status, KVO_STATUS_FAILED);
    EXPECT_EQ(AwaitCompletion(d) & kWriteFailed, 0);
    EXPECT_EQ(Wait(d, 1, 0), KVO_ERR_NO_EVENT);

    // A reader without an encoder has neither the coercivity nor the track data.
    DeviceClient m2;
    ASSERT_EQ(m2.Open("M2"), KVO_OK);
    EXPECT_EQ(m2.Set(kMagnetic, 2, kInt32, {0, 0, 0, 0}), KVO_ERR_NOT_SUPPORTED);
    EXPECT_EQ(m2.Call(kMagnetic, 132, TrackWriteData(1, "B1")), KVO_ERR_NOT_SUPPORTED);
}

TEST_F(Encoder, RepliesThatDoNotFitAreNotWritten)
{
    Load(R"({"name": "M4", "model": "Tolvane M4", "deck": ["aamva"]})");
    DeviceClient d;
    TakeIn(d, "M4");
    const Bytes full = Fetch(d);
    ASSERT_GT(full.size(), 5u);

    // A buffer too small for the read result is left untouched; OutLength
    // tells the room needed.
    for (int32_t capacity : {0, 4, static_cast<int32_t>(full.size()) - 1}) {
        SCOPED_TRACE(capacity);
        std::vector<uint8_t> buffer(full.size() + 8, 0xA5);
        KvoRequest r{};
        r.Component = kMagnetic;
        r.Function = 129;
        r.OutData = buffer.data();
        r.OutCapacity = capacity;
        EXPECT_EQ(KvoCall(d.handle, &r), KVO_ERR_BUFFER_TOO_SMALL);
        EXPECT_EQ(r.OutLength, static_cast<int32_t>(full.size()));
        EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xA5; }));
    }

    // A completion that does not fit stays queued for a wait with room.
    StartWrite(d);
    std::vector<uint8_t> small(2, 0xA5);
    KvoRequest r{};
    r.Control = 1;
    r.Timeout = 15000;
    r.OutData = small.data();
    r.OutCapacity = 2;
    EXPECT_EQ(KvoWait(d.handle, &r), KVO_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(r.OutLength, 3);
    EXPECT_EQ(small, Bytes({0xA5, 0xA5}));
    EXPECT_GE(AwaitCompletion(d), 0);
}

} // namespace
