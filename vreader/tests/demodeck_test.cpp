// The shipped demo decks of the default instance (Tolvane M4) and the
// Tolvane M1 instance, run through the program's magnetic requests: every
// card format, a re-read that fixes a failed pass, a card that stays
// undetermined, a swipe and a contactless card, and on the M4 a card the
// encoder writes and one it cannot.

#include "magstripe_fixture.h"

#include <cstdlib>
#include <set>

namespace {

using namespace magstripe_test;

struct Seen {
    std::set<int> formats;       // as finally shown
    std::set<int> notifications; // components
    bool reReadFixed = false;    // a failed pass, then a clean one
    bool writeDone = false, writeFailed = false;
};

class DemoDeck : public MagStripe {
protected:
    void SetUp() override
    {
        ::unsetenv("PELMORA_VREADER_CONFIG");
        ::setenv("XDG_CONFIG_HOME", "/nonexistent-vreader-test", 1);
        ASSERT_EQ(KvoReloadConfig(nullptr), KVO_OK);
    }

    // Steps the clock until the status reads `status`, collecting
    // notifications as the program's poll does.
    bool Await(DeviceClient &d, int status, Seen &seen)
    {
        for (int i = 0; i < 200; ++i, clock_.Advance(100)) {
            for (const int32_t component : d.Poll())
                seen.notifications.insert(component);
            if (d.TransportStatus() == status)
                return true;
        }
        return false;
    }

    void Write(DeviceClient &d, Seen &seen)
    {
        d.Set(kMagnetic, 2, kInt32, {2, 0, 0, 0});
        d.Set(kTransport, 2, kInt32, {0x20, 0, 0, 0});
        d.Call(kMagnetic, 132, Bytes{1, 0} + Text("B99991234567890^QUILLON/MARABEL^99121011445"));
        ASSERT_EQ(d.Call(kTransport, 131), KVO_OK);
        ASSERT_EQ(Wait(d, 1, 15000), KVO_OK);
        ASSERT_GE(d.record.OutLength, 3);
        (d.record.OutData[2] & kWriteFailed ? seen.writeFailed : seen.writeDone) = true;
    }
};

TEST_F(DemoDeck, TheDefaultInstanceShowsEveryStripeCase)
{
    DeviceClient d;
    ASSERT_EQ(d.Open("Vantrel_COM1"), KVO_OK);
    Seen seen;
    for (int card = 0; card < 12; ++card) {
        SCOPED_TRACE(card);
        ASSERT_EQ(d.Call(kMagnetic, 128), KVO_OK);
        ASSERT_EQ(d.Set(kTransport, 3, kByte, {1}), KVO_OK);
        ASSERT_TRUE(Await(d, 7, seen));
        ASSERT_EQ(d.Set(kTransport, 3, kByte, {0}), KVO_OK);
        Bytes read = Fetch(d);
        ASSERT_GE(read.size(), 5u);
        if (read[0] != 0) {
            read = ReRead(d);
            seen.reReadFixed |= read[0] == 0;
            ASSERT_TRUE(Await(d, 7, seen));
        }
        seen.formats.insert(read[1]);
        Write(d, seen);
        ASSERT_EQ(d.Call(kTransport, 129), KVO_OK);
        ASSERT_TRUE(Await(d, 0, seen));
    }
    EXPECT_EQ(seen.formats, (std::set<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(seen.notifications, (std::set<int>{13, 14}));
    EXPECT_TRUE(seen.reReadFixed);
    EXPECT_TRUE(seen.writeDone);
    EXPECT_TRUE(seen.writeFailed);
}

TEST_F(DemoDeck, TheManualInstanceShowsEveryStripeCase)
{
    DeviceClient d;
    ASSERT_EQ(d.Open("Vantrel_COM2"), KVO_OK);
    Seen seen;
    for (int card = 0; card < 12; ++card) {
        SCOPED_TRACE(card);
        ASSERT_EQ(d.Call(kMagnetic, 128), KVO_OK);
        ASSERT_TRUE(d.AskForNextCard(true));
        ASSERT_TRUE(Await(d, 3, seen));
        const Bytes inserted = Fetch(d);
        ASSERT_GE(inserted.size(), 5u);
        // Released, then read again as it is drawn out.
        ASSERT_EQ(d.Call(kMagnetic, 128), KVO_OK);
        ASSERT_EQ(d.Set(kTransport, 3, kInt32, {1, 0, 0, 0}), KVO_OK);
        ASSERT_TRUE(Await(d, 0, seen));
        const Bytes withdrawn = Fetch(d);
        ASSERT_GE(withdrawn.size(), 5u);
        seen.reReadFixed |= inserted[0] != 0 && withdrawn[0] == 0;
        seen.formats.insert(withdrawn[1]);
    }
    EXPECT_EQ(seen.formats, (std::set<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(seen.notifications, (std::set<int>{13, 14}));
    EXPECT_TRUE(seen.reReadFixed);
}

} // namespace
