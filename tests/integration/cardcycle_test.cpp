// The program's card cycle on the virtual reader, through the device
// library's real C interface: the hand inserts cards from a deck, the
// session processes them and gives them back, and the faults of the reader
// reach the states they should.

#include "integration/virtual_reader_fixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <string>

using namespace pelmora;

namespace {

const char *kConfig = R"json({
  "hand": { "insertDelayMs": 1500, "seatMs": 400, "removeDelayMs": 1000,
            "pullMs": 400, "earlyPullMs": 800 },
  "models": [
    { "name": "Tolvane M1", "transport": "manual", "latch": true, "contactless": true },
    { "name": "Tolvane M3", "transport": "motorised", "intakeMs": 600, "ejectMs": 600 }
  ],
  "cards": [
    { "id": "a", "label": "first" }, { "id": "b", "label": "second" },
    { "id": "c", "label": "third" },
    { "id": "bent", "label": "cannot be gripped", "neverTakenIn": true },
    { "id": "hasty", "label": "pulled out early", "pulledEarly": true }
  ],
  "instances": [
    { "name": "Motor", "model": "Tolvane M3", "deck": ["a", "b", "c"] },
    { "name": "Manual", "model": "Tolvane M1", "deck": ["a", "b", "c"] },
    { "name": "Bent", "model": "Tolvane M3", "deck": ["bent", "a"] },
    { "name": "Hasty", "model": "Tolvane M1", "deck": ["hasty", "a"] },
    { "name": "Hangs", "model": "Tolvane M3", "deck": ["a", "b"],
      "faults": { "hangAfterRequests": 40 } }
  ]
})json";

class VirtualReaderCycle : public VirtualReaderTest {
protected:
    VirtualReaderCycle() : VirtualReaderTest(kConfig) {}

    // Runs ticks of 200 ms and records every state the session enters.
    void Run(int seconds)
    {
        for (int i = 0; i < seconds * 5; ++i) {
            Tick();
            if (states.empty() || states.back() != StateOf(form->Session()))
                states.push_back(StateOf(form->Session()));
        }
    }

    // How often the session went through the states of `run` in a row.
    int Count(std::vector<int16_t> run) const
    {
        int n = 0;
        for (size_t i = 0; i + run.size() <= states.size(); ++i)
            if (std::equal(run.begin(), run.end(), states.begin() + long(i)))
                ++n;
        return n;
    }

    std::string Path() const
    {
        std::string s;
        for (int16_t st : states)
            s += std::to_string(st);
        return s;
    }

    std::vector<int16_t> states;
};

TEST_F(VirtualReaderCycle, MotorisedReaderCyclesThroughItsDeck)
{
    Start("Motor");
    Run(40);
    EXPECT_FALSE(form->Session().Reader().Manual);
    EXPECT_EQ(form->Session().Reader().Model, QStringLiteral("Tolvane M3"));
    // Insert, take in, process, eject, removal, next card: three times and more.
    EXPECT_GE(Count({3, 4, 5, 6, 3}) + Count({3, 5, 6, 3}), 3) << Path();
    EXPECT_EQ(Count({4, 6}), 0) << Path(); // no card timed out
    EXPECT_EQ(Count({1}), 0) << Path();    // never lost
}

TEST_F(VirtualReaderCycle, ManualReaderCyclesThroughItsDeck)
{
    Start("Manual");
    Run(40);
    EXPECT_TRUE(form->Session().Reader().Manual);
    EXPECT_EQ(form->Session().Reader().ModelIndex, 1);
    // Seated, latched and processed, released, unseated, pulled out.
    EXPECT_GE(Count({3, 4, 5, 7, 6, 3}) + Count({3, 5, 7, 6, 3}), 3) << Path();
    EXPECT_EQ(Count({1}), 0) << Path();
}

TEST_F(VirtualReaderCycle, ACardNeverTakenInIsEjectedAfterTheTimeOut)
{
    Start("Bent");
    Run(25);
    // The bent card: waiting, time-out with eject, removal; the next card is processed.
    const std::string path = Path();
    const size_t bent = path.find("3463");
    ASSERT_NE(bent, std::string::npos) << path;
    EXPECT_NE(path.find("5", bent), std::string::npos) << path;
    EXPECT_EQ(path.find("5"), path.find("5", bent)) << path; // nothing processed before it
}

TEST_F(VirtualReaderCycle, ACardPulledOutBeforeSeatingIsNeverProcessed)
{
    Start("Hasty");
    Run(20);
    const std::string path = Path();
    const size_t pulled = path.find("3463");
    ASSERT_NE(pulled, std::string::npos) << path;
    EXPECT_EQ(path.find('5'), path.find('5', pulled)) << path;
    EXPECT_NE(path.find('5', pulled), std::string::npos) << path; // the next card is
}

TEST_F(VirtualReaderCycle, AReaderThatStopsAnsweringIsReopenedAndConfigured)
{
    Start("Hangs");
    Run(60);
    const std::string path = Path();
    // Lost in a waiting state, back to connecting, and cycling again.
    ASSERT_GE(Count({1, 2}), 1) << path;
    const size_t lost = path.find("12");
    EXPECT_NE(path.find('5', lost), std::string::npos) << path;
    EXPECT_TRUE(form->Session().Flags().DeviceOpen);
}

// A hand far faster than the program's ticks (a card 1 or 100 ms after the
// reader asks for one): the first card never lands between the program's
// start-up eject or release and its first look at the empty reader, so the
// program does not wait for the removal of a card it never saw, and the
// cycle runs card after card.
const char *kFastHandConfig = R"json({
  "hand": { "insertDelayMs": 1, "seatMs": 400, "removeDelayMs": 1000, "pullMs": 400 },
  "models": [
    { "name": "Tolvane M1", "transport": "manual", "latch": true, "contactless": true },
    { "name": "Tolvane M3", "transport": "motorised", "intakeMs": 600, "ejectMs": 600 },
    { "name": "Generic Insert Reader", "transport": "manual" }
  ],
  "cards": [ { "id": "a", "stripe": { "track1": "%BCARD A^?" } },
             { "id": "b", "stripe": { "track1": "%BCARD B^?" } },
             { "id": "c", "stripe": { "track1": "%BCARD C^?" } } ],
  "instances": [
    { "name": "Manual1", "model": "Tolvane M1", "deck": ["a", "b", "c"] },
    { "name": "Manual100", "model": "Tolvane M1", "deck": ["a", "b", "c"], "hand": { "insertDelayMs": 100 } },
    { "name": "Motor1", "model": "Tolvane M3", "deck": ["a", "b", "c"] },
    { "name": "Motor100", "model": "Tolvane M3", "deck": ["a", "b", "c"], "hand": { "insertDelayMs": 100 } },
    { "name": "Generic1", "model": "Generic Insert Reader", "deck": ["a", "b", "c"] }
  ]
})json";

class FastHandCycle : public VirtualReaderTest {
protected:
    FastHandCycle() : VirtualReaderTest(kFastHandConfig) {}
};

TEST_F(FastHandCycle, NeitherStallsTheStartNorSkipsACard)
{
    struct Case {
        const char *instance;
        int latchEnable;
    };
    for (const Case &c : {Case{"Manual1", 1}, Case{"Manual1", 0}, Case{"Manual100", 1}, Case{"Motor1", 1},
                          Case{"Motor100", 1}, Case{"Generic1", 1}}) {
        SCOPED_TRACE(std::string(c.instance) + (c.latchEnable ? "" : ", latch off"));
        form.reset();
        ASSERT_EQ(KvoLoadConfigText(kFastHandConfig), 0);
        WriteSetting(QStringLiteral("LatchEnable"), c.latchEnable);
        WriteSetting(QStringLiteral("MSRReadDirManual"), 0); // shown while the card is in
        Start(c.instance);
        std::string path;
        QStringList read; // track 1 of each card as it was processed
        for (int i = 0; i < 20 * 5; ++i) {
            const bool processing = StateOf(form->Session()) == 5;
            Tick();
            if (processing && StateOf(form->Session()) != 5)
                read << form->Controls().lblTrack1_L1->text();
            const char state = char('0' + StateOf(form->Session()));
            if (path.empty() || path.back() != state)
                path += state;
        }
        // Card after card in deck order: no wait for the removal of a card
        // the program never saw (a stall in 6 or 7), none given back unread.
        EXPECT_EQ(read.mid(0, 4), QStringList({QStringLiteral("%BCARD A^?"), QStringLiteral("%BCARD B^?"),
                                               QStringLiteral("%BCARD C^?"), QStringLiteral("%BCARD A^?")}))
            << path;
    }
}

} // namespace
