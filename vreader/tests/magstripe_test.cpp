// The magnetic stripe through the C interface, on a clock the test steps:
// read results per card format, the re-read of a motorised reader, the
// withdrawal pass of a manual reader, and the swipe and contactless
// notifications.

#include "magstripe_fixture.h"

namespace {

using namespace magstripe_test;

TEST_F(MagStripe, ReadResultGivesTheTracksAndTheFormatTheyShow)
{
    const std::string iso1 = "%B4000001234567899^QUILLON/MARABEL^2712101?";
    const std::string iso2 = ";4000001234567899=2712101?";
    const std::string aamva1 = "%NYALBANY^QUILLON$MARABEL$^1 RIVER ST^?";
    struct Case {
        const char *card;
        Bytes expected;
    };
    const std::vector<Case> cases = {
        {"iso", ReadResult(0, 0, {iso1, iso2, ""})},
        {"iso_track2", ReadResult(0, 0, {"", iso2, ""})},
        {"aamva",
         ReadResult(0, 1, {aamva1, ";636001123456789=2712199001010?", "+0112207  C M600175BRNBLU?"})},
        {"aamva_track1", ReadResult(0, 1, {aamva1, "", ""})},
        {"california", ReadResult(0, 2, {"", ";6360141234567=271219900101?", ""})},
        {"blank", {0, 3, 0, 0, 0}},
        {"no_stripe", {0, 3, 0, 0, 0}},
        {"loyalty", ReadResult(0, 4, {"%LOYALTY CLUB 0042?", ";0042004200?", ""})},
        {"track3_only", ReadResult(0, 4, {"", "", "+12345?"})},
        // A track that fails to decode is delivered with length 0.
        {"worn", ReadResult(2, 0, {"%B5500005555555559^QUILLON/MARABEL^2811101?", "", ""})},
        {"damaged", {2, 5, 0, 0, 0}},
        {"garbled", ReadResult(1, 5, {"", "", "+12345?"})},
    };
    std::string instances;
    for (const Case &c : cases)
        instances += std::string(instances.empty() ? "" : ",") + R"({"name": ")" + c.card +
                     R"(", "model": "Tolvane M4", "deck": [")" + c.card + R"("]})";
    Load(instances);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.card);
        DeviceClient d;
        TakeIn(d, c.card);
        EXPECT_EQ(Fetch(d), c.expected);
    }
}

TEST_F(MagStripe, NothingIsReadWithoutAPassSinceThePreparation)
{
    Load(R"({"name": "Motor", "model": "Tolvane M4", "deck": ["iso"]},
            {"name": "Bent", "model": "Tolvane M4", "deck": ["bent"]},
            {"name": "Manual", "model": "Tolvane M1", "deck": ["hasty"]})");

    DeviceClient motor;
    ASSERT_EQ(motor.Open("Motor"), KVO_OK);
    EXPECT_EQ(Fetch(motor), kNoneRead); // nothing has passed yet
    TakeIn(motor, "Motor");
    EXPECT_EQ(Fetch(motor)[1], 0);
    EXPECT_EQ(Fetch(motor)[1], 0); // fetching again gives the same read
    ASSERT_EQ(motor.Call(kMagnetic, 128), KVO_OK);
    EXPECT_EQ(Fetch(motor), kNoneRead); // a new preparation forgets it

    // A card the transport cannot grip never reaches the head.
    DeviceClient bent;
    ASSERT_EQ(bent.Open("Bent"), KVO_OK);
    ASSERT_EQ(bent.Call(kMagnetic, 128), KVO_OK);
    ASSERT_EQ(bent.Set(kTransport, 3, kByte, {1}), KVO_OK);
    ASSERT_TRUE(AwaitStatus(bent, 1));
    clock_.Advance(2000);
    EXPECT_EQ(bent.TransportStatus(), 1);
    EXPECT_EQ(Fetch(bent), kNoneRead);

    // Nor does a card pulled out of a manual reader before it is seated.
    DeviceClient manual;
    ASSERT_EQ(manual.Open("Manual"), KVO_OK);
    ASSERT_EQ(manual.Call(kMagnetic, 128), KVO_OK);
    ASSERT_TRUE(AwaitStatus(manual, 1));
    ASSERT_TRUE(AwaitStatus(manual, 0));
    EXPECT_EQ(Fetch(manual), kNoneRead);
}

TEST_F(MagStripe, TheReReadSequenceReadsTheCardAgainAtOnce)
{
    Load(R"({"name": "Worn", "model": "Tolvane M4", "deck": ["worn"]},
            {"name": "Damaged", "model": "Tolvane M4", "deck": ["damaged"]})");
    const std::string track1 = "%B5500005555555559^QUILLON/MARABEL^2811101?";

    DeviceClient worn;
    TakeIn(worn, "Worn");
    EXPECT_EQ(Fetch(worn), ReadResult(2, 0, {track1, "", ""}));
    EXPECT_EQ(ReRead(worn), ReadResult(0, 0, {track1, ";5500005555555559=2811101?", ""}));
    // The card is on its way back in, and is taken in again.
    EXPECT_TRUE(AwaitStatus(worn, 7));

    // A track that fails every pass leaves the card undetermined.
    DeviceClient damaged;
    TakeIn(damaged, "Damaged");
    EXPECT_EQ(Fetch(damaged), Bytes({2, 5, 0, 0, 0}));
    EXPECT_EQ(ReRead(damaged), Bytes({2, 5, 0, 0, 0}));
}

TEST_F(MagStripe, AManualReaderReadsOnInsertionAndAgainOnWithdrawal)
{
    Load(R"({"name": "Manual", "model": "Tolvane M1", "deck": ["worn"]})");
    const std::string track1 = "%B5500005555555559^QUILLON/MARABEL^2811101?";
    DeviceClient d;
    ASSERT_EQ(d.Open("Manual"), KVO_OK);
    ASSERT_EQ(d.Call(kMagnetic, 128), KVO_OK);
    ASSERT_TRUE(AwaitStatus(d, 3));
    EXPECT_EQ(Fetch(d), ReadResult(2, 0, {track1, "", ""}));

    // The program prepares a read and releases the card; it fetches once
    // the card is out.
    ASSERT_EQ(d.Call(kMagnetic, 128), KVO_OK);
    ASSERT_EQ(d.Set(kTransport, 3, kInt32, {1, 0, 0, 0}), KVO_OK);
    ASSERT_TRUE(AwaitStatus(d, 0));
    EXPECT_EQ(Fetch(d), ReadResult(0, 0, {track1, ";5500005555555559=2811101?", ""}));
}

TEST_F(MagStripe, ASwipedCardIsReportedAsTrackText)
{
    Load(R"({"name": "Swipes", "model": "Tolvane M2",
             "deck": [{"swipe": "iso"}, {"swipe": "worn"}, {"swipe": "blank"}]})");
    DeviceClient d;
    ASSERT_EQ(d.Open("Swipes"), KVO_OK);
    EXPECT_EQ(Wait(d, 0, 0), KVO_ERR_NO_EVENT);
    clock_.Advance(1500); // three swipes, 500 ms apart

    // Decode errors and the card format, then the decoded tracks with their
    // sentinels, one after the other.
    const std::vector<Bytes> expected = {
        Bytes{0, 0} + Text("%B4000001234567899^QUILLON/MARABEL^2712101?;4000001234567899=2712101?"),
        Bytes{2, 0} + Text("%B5500005555555559^QUILLON/MARABEL^2811101?"),
        Bytes{0, 3},
    };
    for (const Bytes &notification : expected) {
        ASSERT_EQ(Wait(d, 0, 0), KVO_OK);
        EXPECT_EQ(d.record.Component, 13);
        EXPECT_EQ(d.record.Status, 0);
        EXPECT_EQ(Reply(d), notification);
    }
    EXPECT_EQ(Wait(d, 0, 0), KVO_ERR_NO_EVENT);
    EXPECT_EQ(d.TransportStatus(), 0); // a swiped card never enters the reader
}

TEST_F(MagStripe, AContactlessCardIsReportedAsItsItems)
{
    Load(R"({"name": "M4", "model": "Tolvane M4", "deck": [{"tap": "tap_card"}]},
            {"name": "NoId", "model": "Tolvane M1", "deck": [{"tap": "tap_no_id"}]},
            {"name": "NoUnit", "model": "Tolvane M2", "deck": [{"tap": "tap_card"}]},
            {"name": "NotContactless", "model": "Tolvane M4", "deck": [{"tap": "iso"}]})");
    struct Case {
        const char *instance;
        Bytes expected; // empty: nothing reported
    };
    const std::vector<Case> cases = {
        // DF 23 track 1 text; DF 22 track 2 packed, D for "=", padded with F;
        // DF 0D the identifier.
        {"M4", Bytes{0xDF, 0x23, 12} + Text("B4000^Q/M^27") +
                   Bytes{0xDF, 0x22, 4, 0x40, 0x00, 0xD2, 0x7F, 0xDF, 0x0D, 3, 0x04, 0xA1, 0x0A}},
        {"NoId", {0xDF, 0x22, 3, 0x12, 0xD3, 0x4F}},
        {"NoUnit", {}},
        {"NotContactless", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.instance);
        DeviceClient d;
        ASSERT_EQ(d.Open(c.instance), KVO_OK);
        clock_.Advance(500);
        if (c.expected.empty()) {
            EXPECT_EQ(Wait(d, 0, 0), KVO_ERR_NO_EVENT);
            continue;
        }
        ASSERT_EQ(Wait(d, 0, 0), KVO_OK);
        EXPECT_EQ(d.record.Component, kContactless);
        EXPECT_EQ(d.record.Status, 0);
        EXPECT_EQ(Reply(d), c.expected);
    }
}

TEST_F(MagStripe, TheContactlessCommandTurnsCardWatchingOnAndOff)
{
    Load(R"({"name": "M4", "model": "Tolvane M4", "deck": [{"tap": "tap_card"}]})");
    DeviceClient d;
    ASSERT_EQ(d.Open("M4"), KVO_OK);
    ASSERT_EQ(d.Call(kContactless, 129, {0x3E, 0xDF, 0x7E, 0x01, 0x03}), KVO_OK);
    clock_.Advance(500);
    EXPECT_EQ(Wait(d, 0, 0), KVO_ERR_NO_EVENT);

    ASSERT_EQ(d.Call(kContactless, 129, {0x3E, 0xDF, 0x7E, 0x01, 0x01}), KVO_OK);
    EXPECT_EQ(d.record.Status, KVO_STATUS_DONE);
    clock_.Advance(500);
    ASSERT_EQ(Wait(d, 0, 0), KVO_OK);
    EXPECT_EQ(d.record.Component, kContactless);

    for (const Bytes &bad : {Bytes{0x3E, 0xDF, 0x7E, 0x01, 0x02}, Bytes{0x3F, 0xDF, 0x7E, 0x01, 0x01},
                             Bytes{0x3E, 0xDF, 0x7E, 0x01, 0x01, 0x00}})
        EXPECT_EQ(d.Call(kContactless, 129, bad), KVO_ERR_BAD_ARGUMENT);
}

// As a person waits for the beep: after a tapped card the unit reported,
// the hand makes no move until the unit gets its command (the host's answer
// to the identifier); then the deck goes on. A tap the host does not answer
// (no identifier) or that goes unnoticed is not waited on.
TEST_F(MagStripe, AfterATapTheHandWaitsForTheUnitsCommand)
{
    Load(
        R"({"name": "Taps", "model": "Tolvane M4", "deck": [{"tap": "tap_card"}, "iso", {"tap": "tap_card"}]},
            {"name": "NoId", "model": "Tolvane M1", "deck": [{"tap": "tap_no_id"}]},
            {"name": "Unnoticed", "model": "Tolvane M4", "deck": [{"tap": "iso"}, {"tap": "tap_card"}]})");
    const Bytes beep = {0x3E, 0xDF, 0x7E, 0x01, 0x01};
    const auto taps = [this](DeviceClient &d) {
        int n = 0;
        while (Wait(d, 0, 0) == KVO_OK)
            n += d.record.Component == kContactless ? 1 : 0;
        return n;
    };

    DeviceClient d;
    ASSERT_EQ(d.Open("Taps"), KVO_OK);
    ASSERT_EQ(d.Set(kTransport, 3, kByte, {1}), KVO_OK); // intake on: the slot light too
    clock_.Advance(500);
    EXPECT_EQ(taps(d), 1);
    clock_.Advance(60000); // nobody answers the identifier
    EXPECT_EQ(taps(d), 0);
    EXPECT_EQ(d.TransportStatus(), 0); // nor does the next card go in
    ASSERT_EQ(d.Call(kContactless, 129, beep), KVO_OK);
    ASSERT_TRUE(AwaitStatus(d, 7)); // the deck goes on: "iso" taken in
    ASSERT_EQ(d.Call(kTransport, 129), KVO_OK);
    ASSERT_TRUE(AwaitStatus(d, 0));
    clock_.Advance(500);
    EXPECT_EQ(taps(d), 1); // the next tap, the reader empty

    DeviceClient noId;
    ASSERT_EQ(noId.Open("NoId"), KVO_OK);
    clock_.Advance(1500);
    EXPECT_EQ(taps(noId), 3);

    DeviceClient unnoticed;
    ASSERT_EQ(unnoticed.Open("Unnoticed"), KVO_OK);
    clock_.Advance(1000);
    EXPECT_EQ(taps(unnoticed), 1); // the stripe card unnoticed, the contactless one next
}

TEST_F(MagStripe, UncollectedNotificationsDoNotPileUpForEver)
{
    Load(R"({"name": "Swipes", "model": "Tolvane M2", "deck": [{"swipe": "blank"}]})");
    DeviceClient d;
    ASSERT_EQ(d.Open("Swipes"), KVO_OK);
    clock_.Advance(500 * 1000); // a thousand swipes nobody collects
    int delivered = 0;
    while (Wait(d, 0, 0) == KVO_OK)
        ++delivered;
    EXPECT_GT(delivered, 0);
    EXPECT_LT(delivered, 1000);
}

// A notification too big for the caller's buffer: the caller learns its
// size once and may wait again with room; a wait that still has none drops
// it, so that the notifications behind it are not held up for ever.
TEST_F(MagStripe, ANotificationTooBigForTheCallerIsDroppedOnceTheCallerWasTold)
{
    Load(R"({"name": "Swipes", "model": "Tolvane M2",
             "deck": [{"swipe": "iso"}, {"swipe": "blank"}, {"swipe": "iso"}]})");
    DeviceClient d;
    ASSERT_EQ(d.Open("Swipes"), KVO_OK);
    clock_.Advance(1500);
    const Bytes iso =
        Bytes{0, 0} + Text("%B4000001234567899^QUILLON/MARABEL^2712101?;4000001234567899=2712101?");
    const int32_t room = d.record.OutCapacity;

    d.record.OutCapacity = 8;
    ASSERT_EQ(Wait(d, 0, 0), KVO_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(d.record.OutLength, static_cast<int32_t>(iso.size()));
    d.record.OutCapacity = room; // told, the caller makes room: it is still there
    ASSERT_EQ(Wait(d, 0, 0), KVO_OK);
    EXPECT_EQ(Reply(d), iso);

    d.record.OutCapacity = 8;
    ASSERT_EQ(Wait(d, 0, 0), KVO_OK); // the blank card's two bytes fit
    EXPECT_EQ(Reply(d), Bytes({0, 3}));
    ASSERT_EQ(Wait(d, 0, 0), KVO_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(Wait(d, 0, 0), KVO_ERR_NO_EVENT); // no room again: dropped
    clock_.Advance(500);
    d.record.OutCapacity = room;
    ASSERT_EQ(Wait(d, 0, 0), KVO_OK); // the next swipe comes through
    EXPECT_EQ(Reply(d), iso);
}

TEST_F(MagStripe, UnusableCardDataAreRefused)
{
    const std::string models =
        R"("models": [{"name": "M"}], "instances": [{"name": "A", "model": "M", "deck": )";
    struct Case {
        const char *what;
        std::string card;
        const char *deck;
    };
    const std::vector<Case> cases = {
        {"stripe not an object", R"({"id": "c", "stripe": "%B1?"})", R"(["c"])"},
        {"track not text", R"({"id": "c", "stripe": {"track1": 5}})", R"(["c"])"},
        {"track over 255", R"({"id": "c", "stripe": {"track3": ")" + std::string(256, '1') + R"("}})",
         R"(["c"])"},
        {"track 4 failing", R"({"id": "c", "stripe": {"decodeFailFirst": [4]}})", R"(["c"])"},
        {"failures not a list", R"({"id": "c", "stripe": {"decodeFailReread": 2}})", R"(["c"])"},
        {"writable not a flag", R"({"id": "c", "stripe": {"writable": "yes"}})", R"(["c"])"},
        {"contactless track 2 letters", R"({"id": "c", "contactless": {"track2": "12A4"}})", R"(["c"])"},
        {"identifier odd digits", R"({"id": "c", "contactless": {"id": "04A"}})", R"(["c"])"},
        {"identifier not hex", R"({"id": "c", "contactless": {"id": "0G"}})", R"(["c"])"},
        {"swipe of a number", R"({"id": "c"})", R"([{"swipe": 3}])"},
        {"tap of an unknown card", R"({"id": "c"})", R"([{"tap": "x"}])"},
        {"unknown presentation", R"({"id": "c"})", R"([{"drop": "c"}])"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string config = std::string(R"({"cards": [)") + c.card + "], " + models + c.deck + "}]}";
        EXPECT_EQ(KvoLoadConfigText(config.c_str()), KVO_ERR_BAD_ARGUMENT);
    }
    // The same shapes, well formed, are taken.
    const std::string good = std::string(R"({"cards": [{"id": "c", "stripe": {"track1": "%A?",
        "decodeFailFirst": [1, 3], "writable": false}, "contactless": {"track2": "1=2",
        "id": "0a0B"}}], )") +
                             models + R"(["c", {"swipe": "c"}, {"tap": "c"}]}]})";
    EXPECT_EQ(KvoLoadConfigText(good.c_str()), KVO_OK);
}

} // namespace
