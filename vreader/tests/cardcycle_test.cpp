// Card cycles as the program runs them, on a clock the test steps: the
// transport status bits at each stage, the hand working through its deck,
// and the injected faults.

#include "kvo/contract.h"
#include "kvo/kvoapi.h"
#include "model/manualtransport.h"
#include "model/motorisedtransport.h"
#include "programdriver.h"
#include "testclock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Timings chosen so that a 200 ms tick sees every stage: intake 400 ms to
// "inside" and 400 ms more to "taken in", eject 600 ms.
const char kConfig[] = R"({
  "hand": { "insertDelayMs": 1000, "seatMs": 400, "removeDelayMs": 600, "pullMs": 400,
            "earlyPullMs": 800 },
  "models": [
    { "name": "Tolvane M1", "transport": "manual", "latch": true, "contactless": true },
    { "name": "Tolvane M4", "transport": "motorised", "intakeMs": 800, "ejectMs": 600 },
    { "name": "Ostrel PX", "transport": "manual", "statusBits": { "slot": 5, "seated": 2 } }
  ],
  "cards": [
    { "id": "a", "label": "first" },
    { "id": "b", "label": "second" },
    { "id": "bent", "label": "never taken in", "neverTakenIn": true },
    { "id": "hasty", "label": "pulled early", "pulledEarly": true }
  ],
  "instances": [
    { "name": "Motor", "model": "Tolvane M4", "deck": ["a", "bent", "b"] },
    { "name": "Manual", "model": "Tolvane M1", "deck": ["a", "hasty", "b"] },
    { "name": "Ostrel", "model": "Ostrel PX", "deck": ["a", "b"] },
    { "name": "Hangs", "model": "Tolvane M4", "deck": ["a"],
      "faults": { "hangAfterRequests": 40 } }
  ]
})";

using Trail = std::vector<int>;

Trail Repeat(std::initializer_list<Trail> parts)
{
    Trail all = {0}; // the reader starts empty
    for (const Trail &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Motorised: 01 at the slot, 03 inside, 07 taken in; eject 03, 01, gone.
const Trail kMotorisedCard = {1, 3, 7, 3, 1, 0};
// Manual: 01 in the slot, 03 seated; unseated 01, gone.
const Trail kManualCard = {1, 3, 1, 0};

class CardCycle : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(KvoLoadConfigText(kConfig), KVO_OK); }

    // Steps the clock tick by tick until the status reads `status`.
    static bool AwaitStatus(TestClock &clock, DeviceClient &device, int status, int maxTicks = 100)
    {
        for (int i = 0; i < maxTicks; ++i, clock.Advance(200))
            if (device.TransportStatus() == status)
                return true;
        return false;
    }

    TestClock clock_;
};

TEST_F(CardCycle, MotorisedReaderTakesInEjectsAndGivesUpOnACardItCannotGrip)
{
    ProgramDriver program(clock_, "Motor");
    program.RunCycles(4);
    const CycleLog &log = program.Log();
    // Deck a, bent, b, then a again: the bent card stays at the slot with
    // intake on until the program times out and ejects it.
    EXPECT_EQ(log.trail, Repeat({kMotorisedCard, {1, 0}, kMotorisedCard, kMotorisedCard}));
    EXPECT_EQ(log.processed, 3);
    EXPECT_EQ(log.timeouts, 1);
    EXPECT_EQ(log.refused, 0);
    EXPECT_EQ(log.reconnects, 0);
}

TEST_F(CardCycle, ManualReaderSeatsLatchesAndReleasesAndMissesACardPulledEarly)
{
    for (bool latch : {true, false}) {
        SCOPED_TRACE(latch ? "latch enabled" : "latch disabled");
        ASSERT_EQ(KvoLoadConfigText(kConfig), KVO_OK);
        ProgramDriver program(clock_, "Manual", latch);
        program.RunCycles(4);
        const CycleLog &log = program.Log();
        // Deck a, hasty, b, a: the hasty card leaves the slot without ever
        // being seated.
        EXPECT_EQ(log.trail, Repeat({kManualCard, {1, 0}, kManualCard, kManualCard}));
        EXPECT_EQ(log.processed, 3);
        EXPECT_EQ(log.earlyPulls, 1);
        EXPECT_EQ(log.timeouts, 0);
        EXPECT_EQ(log.refused, 0);
    }
}

TEST_F(CardCycle, OstrelReportsItsOwnSensorPattern)
{
    ProgramDriver program(clock_, "Ostrel");
    program.RunCycles(3);
    // Throat 05 (bits 0 and 2), seated 02 (bit 1 only).
    const Trail card = {5, 2, 5, 0};
    EXPECT_EQ(program.Log().trail, Repeat({card, card, card}));
    EXPECT_EQ(program.Log().processed, 3);
    EXPECT_EQ(program.Log().refused, 0);
}

TEST_F(CardCycle, LatchedCardCannotBeTakenUntilReleased)
{
    DeviceClient device;
    ASSERT_EQ(device.Open("Manual"), KVO_OK);
    // The latch closes only on a seated card.
    ASSERT_EQ(device.Call(130, 128), KVO_OK);
    EXPECT_EQ(device.record.Status, KVO_STATUS_FAILED);

    ASSERT_TRUE(AwaitStatus(clock_, device, 3));
    ASSERT_EQ(device.Call(130, 128), KVO_OK);
    EXPECT_EQ(device.record.Status, KVO_STATUS_DONE);
    ASSERT_EQ(device.Set(130, 3, 1, {1, 0, 0, 0}), KVO_OK);
    for (int i = 0; i < 50; ++i, clock_.Advance(200))
        ASSERT_EQ(device.TransportStatus(), 3) << "after " << i * 200 << " ms";

    ASSERT_EQ(device.Call(130, 129), KVO_OK);
    EXPECT_TRUE(AwaitStatus(clock_, device, 1, 5));
    EXPECT_TRUE(AwaitStatus(clock_, device, 0, 5));
}

// As a person waits for the slot light: no card goes in while intake is
// off, while the encoder writes, nor while an eject stands.
TEST_F(CardCycle, TheHandWaitsForIntakeBeforeInsertingACard)
{
    DeviceClient device;
    ASSERT_EQ(device.Open("Motor"), KVO_OK);
    clock_.Advance(5000);
    EXPECT_EQ(device.TransportStatus(), 0);
    ASSERT_EQ(device.Set(130, 3, 3, {1}), KVO_OK);
    clock_.Advance(500);
    ASSERT_EQ(device.Call(130, 131), KVO_OK); // a write (of nothing) for 800 ms
    clock_.Advance(700);
    EXPECT_EQ(device.TransportStatus(), 0);
    ASSERT_TRUE(AwaitStatus(clock_, device, 7, 15));
    ASSERT_EQ(device.Call(130, 129), KVO_OK); // ejected, intake still on
    ASSERT_TRUE(AwaitStatus(clock_, device, 0));
    clock_.Advance(5000);
    EXPECT_EQ(device.TransportStatus(), 0);
    ASSERT_EQ(device.Set(130, 3, 3, {1}), KVO_OK);
    EXPECT_TRUE(AwaitStatus(clock_, device, 1, 10)); // the next card, which it cannot grip
}

// A card left in the reader before the program opens it: the program's
// start-up eject gives it back, the hand takes it and the deck goes on.
TEST_F(CardCycle, ACardInTheReaderAtStartUpIsTakenBackAndTheDeckGoesOn)
{
    for (const char *instance : {"Motor", "Manual"}) {
        SCOPED_TRACE(instance);
        ASSERT_EQ(KvoLoadConfigText(kConfig), KVO_OK);
        DeviceClient early;
        ASSERT_EQ(early.Open(instance), KVO_OK);
        early.Set(130, 3, 3, {1}); // intake on (a manual reader refuses the byte)
        ASSERT_TRUE(AwaitStatus(clock_, early, 3) || AwaitStatus(clock_, early, 7));
        early.Close();
        ProgramDriver program(clock_, instance);
        program.RunCycles(3);
        EXPECT_GE(program.Log().cycles, 3);
    }
}

// A hand much faster than the program's 200 ms ticks: its first card never
// lands between the program's start-up eject or release and its first look
// at the empty reader (where the program would wait for the removal of a
// card it was not told about), and no card is given back unread.
TEST_F(CardCycle, AFastHandNeitherStallsTheStartNorSkipsCards)
{
    struct Case {
        const char *instance;
        Trail trail;
    };
    for (const Case &c : {Case{"Motor", Repeat({kMotorisedCard, {1, 0}, kMotorisedCard, kMotorisedCard})},
                          Case{"Manual", Repeat({kManualCard, {1, 0}, kManualCard, kManualCard})},
                          Case{"Ostrel", Repeat({{5, 2, 5, 0}, {5, 2, 5, 0}, {5, 2, 5, 0}, {5, 2, 5, 0}})}}) {
        for (const int insertDelayMs : {1, 100}) {
            for (const bool latch : {true, false}) {
                SCOPED_TRACE(std::string(c.instance) + " insertDelayMs " + std::to_string(insertDelayMs) +
                             (latch ? " latch" : " no latch"));
                std::string config = kConfig;
                config.replace(config.find("\"insertDelayMs\": 1000"), 21,
                               "\"insertDelayMs\": " + std::to_string(insertDelayMs));
                ASSERT_EQ(KvoLoadConfigText(config.c_str()), KVO_OK);
                ProgramDriver program(clock_, c.instance, latch);
                program.RunCycles(4, 400);
                EXPECT_EQ(program.Log().trail, c.trail);
                EXPECT_EQ(program.Log().refused, 0);
            }
        }
    }
}

// The manual transport's release stands until the host, having seen the
// reader empty, makes it ready: a card pushed in meanwhile is given back
// as it arrives, as a motorised reader gives back a card that reaches its
// slot while an eject stands.
TEST(ManualTransport, ACardArrivingWhileAReleaseStandsIsGivenBack)
{
    vreader::ModelConfig model;
    model.latch = true;
    model.bits = {1, 0, 0, 3};
    vreader::Card card;
    card.id = "a";
    const auto ready = [](vreader::ManualTransport &t) {
        return t.Set(KVO_TR_INTAKE, KVO_TYPE_INT32, vreader::Int32Bytes(1)).code;
    };
    struct Case {
        const char *what;
        std::function<void(vreader::ManualTransport &)> host;
        bool givenBack;
    };
    for (const Case &c : std::vector<Case>{
             {"power-up", [](vreader::ManualTransport &) {}, false},
             {"ready before any status read", [&](vreader::ManualTransport &t) { ready(t); }, true},
             {"latch released",
              [&](vreader::ManualTransport &t) {
                  t.Get(KVO_TR_STATUS, KVO_TYPE_INT32);
                  ready(t);
                  t.Call(KVO_TR_EJECT, {});
              },
              true},
             {"ready after the empty reader was seen",
              [&](vreader::ManualTransport &t) {
                  ready(t);
                  t.Get(KVO_TR_STATUS, KVO_TYPE_INT32);
                  ready(t);
              },
              false},
             {"seen by a host that has opened the reader again",
              [&](vreader::ManualTransport &t) {
                  t.Get(KVO_TR_STATUS, KVO_TYPE_INT32);
                  t.HostOpened();
                  ready(t);
              },
              true},
         }) {
        SCOPED_TRACE(c.what);
        vreader::ManualTransport transport(model);
        c.host(transport);
        EXPECT_EQ(transport.WantsCard(), !c.givenBack);
        ASSERT_TRUE(transport.Insert(card));
        EXPECT_EQ(transport.Returned(), c.givenBack);
        EXPECT_EQ(transport.Seat(), !c.givenBack);
        EXPECT_FALSE(transport.WantsCard()); // the light is out while a card is in
    }
}

// The motorised counterpart, which the hand (waiting for intake) no longer
// runs into: a card reaching the slot while an eject stands, intake off, is
// given back where it is; intake on ends the eject.
TEST(MotorisedTransport, ACardArrivingWhileAnEjectStandsIsGivenBack)
{
    vreader::ModelConfig model;
    model.transport = vreader::TransportKind::Motorised;
    model.bits = {1, 3, 7, 0};
    vreader::Card card;
    card.id = "a";
    for (const bool intakeOnAfterEject : {false, true}) {
        SCOPED_TRACE(intakeOnAfterEject ? "intake on after the eject" : "eject standing");
        vreader::MotorisedTransport transport(model);
        transport.Call(KVO_TR_EJECT, {});
        if (intakeOnAfterEject)
            transport.Set(KVO_TR_INTAKE, KVO_TYPE_BYTE, {1});
        EXPECT_EQ(transport.WantsCard(), intakeOnAfterEject);
        ASSERT_TRUE(transport.Insert(card));
        EXPECT_EQ(transport.Returned(), !intakeOnAfterEject);
        EXPECT_EQ(transport.Moving(), intakeOnAfterEject); // drawn in
    }
}

TEST_F(CardCycle, HangingReaderFailsEveryRequestUntilReopened)
{
    DeviceClient device;
    ASSERT_EQ(device.Open("Hangs"), KVO_OK);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(device.Get(0, 0, 2), KVO_OK) << "request " << i + 1;
    EXPECT_EQ(device.TransportStatus(), -1);
    EXPECT_EQ(device.Get(0, 0, 2), KVO_ERR_NOT_RESPONDING);
    EXPECT_EQ(device.Set(129, 0, 1, {2, 0, 0, 0}), KVO_ERR_NOT_RESPONDING);
    EXPECT_EQ(device.Call(1, 128), KVO_ERR_NOT_RESPONDING);
    EXPECT_EQ(KvoWait(device.handle, &device.record), KVO_ERR_NOT_RESPONDING);
    EXPECT_EQ(device.Close(), KVO_OK);

    ASSERT_EQ(device.Open("Hangs"), KVO_OK);
    EXPECT_EQ(device.Get(0, 0, 2), KVO_OK);
    EXPECT_EQ(device.Text(), "Tolvane M4");
}

TEST_F(CardCycle, ProgramRecoversFromAHangingReaderByReopening)
{
    ProgramDriver program(clock_, "Hangs");
    program.RunCycles(6);
    EXPECT_GE(program.Log().reconnects, 1);
    EXPECT_GE(program.Log().processed, 3);
}

TEST_F(CardCycle, WaitSleepsThroughTheClockHookAndLetsTheReaderRun)
{
    DeviceClient device;
    ASSERT_EQ(device.Open("Motor"), KVO_OK);
    device.record.Control = 0;
    device.record.Timeout = 0;
    const int64_t start = clock_.NowMs();
    EXPECT_EQ(KvoWait(device.handle, &device.record), KVO_ERR_NO_EVENT);
    EXPECT_EQ(clock_.NowMs(), start);

    ASSERT_EQ(device.Set(130, 3, 3, {1}), KVO_OK); // intake on
    device.record.Control = 0;
    device.record.Timeout = 3000;
    EXPECT_EQ(KvoWait(device.handle, &device.record), KVO_ERR_TIMEOUT);
    EXPECT_EQ(clock_.NowMs(), start + 3000);
    EXPECT_EQ(device.TransportStatus(), 7); // the hand put a card in meanwhile, taken in
}

// The shipped configuration: every instance runs the program's cycle.
TEST(BuiltinInstances, EachDemonstratesWhatItIsFor)
{
    ::unsetenv("PELMORA_VREADER_CONFIG");
    ::setenv("XDG_CONFIG_HOME", "/nonexistent-vreader-test", 1);
    ASSERT_EQ(KvoReloadConfig(nullptr), KVO_OK);
    TestClock clock;

    struct Case {
        const char *name;
        int minProcessed, minTimeouts, minEarlyPulls, minReconnects;
    };
    for (const Case &c :
         {Case{"Vantrel_COM1", 5, 0, 0, 0}, Case{"Vantrel_COM2", 5, 0, 0, 0},
          Case{"Vantrel_COM3", 5, 0, 0, 0}, Case{"Vantrel_COM4", 5, 0, 0, 0}, Case{"Ostrel_COM5", 5, 0, 0, 0},
          Case{"Generic_COM6", 5, 0, 0, 0}, Case{"Faulty_Hangs", 3, 0, 0, 1},
          Case{"Faulty_NoTakeIn", 2, 2, 0, 0}, Case{"Faulty_PulledEarly", 2, 0, 2, 0}}) {
        SCOPED_TRACE(c.name);
        ProgramDriver program(clock, c.name);
        const int oneMinute = 300;
        program.RunCycles(1000, oneMinute);
        const CycleLog &log = program.Log();
        EXPECT_GE(log.processed, c.minProcessed);
        EXPECT_GE(log.timeouts, c.minTimeouts);
        EXPECT_GE(log.earlyPulls, c.minEarlyPulls);
        EXPECT_GE(log.reconnects, c.minReconnects);
        if (c.minReconnects == 0) {
            EXPECT_EQ(log.reconnects, 0);
            EXPECT_EQ(log.refused, 0);
        }
    }
    ProgramDriver noOpen(clock, "Faulty_NoOpen");
    EXPECT_EQ(noOpen.Connect(), KVO_ERR_NO_DEVICE);
}

} // namespace
