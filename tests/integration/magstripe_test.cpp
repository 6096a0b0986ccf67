// The magnetic stripe on the virtual reader, through its C interface: a
// card written with the Encode button reads back with the fixed tracks, and
// a card whose first pass fails is re-read and shown.

#include "integration/virtual_reader_fixture.h"
#include "support/modal.h"
#include "support/session_state.h"

#include <QMessageBox>
#include <functional>

using namespace pelmora;

namespace {

const char *kConfig = R"json({
  "models": [
    { "name": "Tolvane M4", "transport": "motorised", "encoder": true, "contactless": true },
    { "name": "Tolvane M1", "transport": "manual", "latch": true, "contactless": true }
  ],
  "cards": [
    { "id": "blank", "label": "writable blank", "stripe": {} },
    { "id": "tap_one", "contactless": { "track1": "B4000^ONE", "id": "0401" } },
    { "id": "tap_two", "contactless": { "track1": "B4000^TWO", "id": "0402" } },
    { "id": "worn", "label": "track 2 fails the first pass",
      "stripe": { "track1": "%B5500005555555559^QUILLON/MARABEL^2811101000000000000?",
                  "track2": ";5500005555555559=2811101000000?",
                  "decodeFailFirst": [2], "decodeFailReread": [] } }
  ],
  "instances": [
    { "name": "Encoder", "model": "Tolvane M4", "deck": ["blank"] },
    { "name": "Worn", "model": "Tolvane M4", "deck": ["worn"] },
    { "name": "WornManual", "model": "Tolvane M1", "deck": ["worn"] },
    { "name": "Taps", "model": "Tolvane M4", "deck": [{ "tap": "tap_one" }, { "tap": "tap_two" }] }
  ]
})json";

class VirtualReaderStripe : public VirtualReaderTest {
protected:
    VirtualReaderStripe() : VirtualReaderTest(kConfig) {}
};

TEST_F(VirtualReaderStripe, AnEncodedCardReadsBackTheFixedTracks)
{
    WriteSetting(QStringLiteral("EjectEnable"), 0); // keep the card for the Encode button
    Start("Encoder");
    ASSERT_TRUE(RunUntilProcessed(6));
    EXPECT_EQ(form->Controls().Label23->text(), QStringLiteral("Blank"));
    ASSERT_FALSE(form->Controls().btnEncode->isHidden());

    form->Controls().btnEncode->click();
    EXPECT_EQ(form->Controls().btnEncode->text(), QStringLiteral("Encode successful, remove the card..."));
    EXPECT_EQ(StateOf(form->Session()), 6);

    // Out with it; the hand brings it back as the next card of its deck.
    form->btnEject_Click();
    ASSERT_TRUE(RunUntilProcessed(6));
    EXPECT_EQ(form->Controls().Label3->text(), QStringLiteral("Good Read"));
    EXPECT_EQ(form->Controls().lblTrack1_L1->text(),
              QStringLiteral("%B99991234567890^QUILLON/MARABEL^99121011445?"));
    EXPECT_EQ(form->Controls().lblTrack2_L1->text(), QStringLiteral(";9999991234567890=99121011445?"));
    EXPECT_TRUE(form->Controls().lblTrack3_L1->text().contains(
        QStringLiteral("019999991234567890=00101220100005095016020000005030001991210123456789")));
    EXPECT_EQ(form->Controls().Label23->text(), QStringLiteral("ISO/ABA"));
}

TEST_F(VirtualReaderStripe, AFailedFirstPassIsReReadOnAMotorisedReader)
{
    Start("Worn");
    ASSERT_TRUE(RunUntilProcessed(6));
    EXPECT_EQ(form->Controls().Label3->text(), QStringLiteral("Good Read"));
    EXPECT_EQ(form->Controls().lblTrack2_L1->text(), QStringLiteral(";5500005555555559=2811101000000?"));
    EXPECT_EQ(form->Controls().Label23->text(), QStringLiteral("ISO/ABA"));
}

TEST_F(VirtualReaderStripe, AManualReaderShowsTheDecodeErrorWithoutReReading)
{
    WriteSetting(QStringLiteral("MSRReadDirManual"), 0); // read while the card is in
    Start("WornManual");
    ASSERT_TRUE(RunUntilProcessed(7));
    EXPECT_EQ(form->Controls().Label3->text(), QStringLiteral("Track Decode Error: Track 2"));
    EXPECT_EQ(form->Controls().Label3->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(form->Controls().lblTrack2_L1->text(), QString());
    EXPECT_FALSE(form->Controls().lblTrack1_L1->text().isEmpty());
}

// Nobody answers a contactless card's identifier box: the window's timers
// keep polling meanwhile, but the virtual person holds the card to the unit
// until the box is closed and its command sent (the beep), so no second box
// comes up over the first; the next card's box comes after.
TEST_F(VirtualReaderStripe, ATappedCardsBoxIsNotBuriedUnderTheNextWhileNobodyAnswersIt)
{
    Start("Taps");
    for (int i = 0; i < 20 && StateOf(form->Session()) != 3; ++i)
        Tick();
    ASSERT_EQ(StateOf(form->Session()), 3);
    const auto poll = [this](int times) {
        for (int i = 0; i < times; ++i) {
            clock.AdvanceMs(250);
            form->Timer2_Timer();
        }
    };

    QStringList boxes;
    qsizetype upTogether = 0;
    std::function<void(QWidget *)> user = [&](QWidget *modal) {
        boxes << static_cast<QMessageBox *>(modal)->text();
        if (boxes.size() == 1) {
            OnNextModal(user, 3000); // a box that comes up over this one
            poll(40);                // ten seconds of polling, nobody at the box
            upTogether = boxes.size();
        } else if (upTogether == 0) {
            OnNextModal(user, 3000); // and one over that
        }
        modal->close();
    };
    OnNextModal(user);
    for (int i = 0; i < 40 && boxes.isEmpty(); ++i)
        poll(1);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("Read Mifare card ID = 04 01 ."));
    EXPECT_EQ(upTogether, 1);

    // Closed: the command goes to the unit, and the deck goes on.
    OnNextModal(user);
    for (int i = 0; i < 40 && boxes.size() < 2; ++i)
        poll(1);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1], QStringLiteral("Read Mifare card ID = 04 02 ."));
}

} // namespace
