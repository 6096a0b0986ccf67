// The card session on a scripted device: connecting, the start-up
// configuration, and every transition of the card cycle.

#include "base/numeric.h"
#include "settings/settings.h"
#include "support/main_fixture.h"
#include "support/modal.h"
#include "support/session_state.h"

using namespace pelmora;

namespace {

const QString kStatusRead = QStringLiteral("Get c130 p0 t1");
const QString kMagPrepare = QStringLiteral("Call c1 f128 in=");
const QString kOff = QStringLiteral("Set c130 p3 t3 in=00");
const QString kOnMotorised = QStringLiteral("Set c130 p3 t3 in=01");
const QString kOnManual = QStringLiteral("Set c130 p3 t1 in=01 00 00 00");
const QString kTakeIn = QStringLiteral("Call c130 f128 in=");
const QString kEject = QStringLiteral("Call c130 f129 in=");

class SessionTest : public MainWindowTest {
protected:
    // The transport and preparation requests of the cycle, without the
    // status reads and without what the card's processing sends.
    QStringList CycleLines() const
    {
        QStringList out;
        for (const QString &l : kvo.Lines({"Wait"}))
            if (l != kStatusRead && !l.startsWith(QStringLiteral("Call c1 f129")) &&
                !l.contains(QStringLiteral(" c2 ")) && !l.startsWith(QStringLiteral("Set c1 ")))
                out << l;
        return out;
    }

    // One step of `state` with the transport reporting `status`.
    void Step(int state, int status, bool entered = true)
    {
        form->Session().SetState(SessionStep(state));
        form->Session().Flags().StateEntered = entered;
        kvo.transportStatus = status;
        kvo.Clear();
        form->Timer1_Timer();
    }

    // Puts the session in ReadCardState entered at `entrySeconds`.
    void EnterReadCard(double entrySeconds, int stayStatus)
    {
        clock.SetMs(int64_t(entrySeconds * 1000));
        Step(4, stayStatus);
        ASSERT_EQ(StateOf(form->Session()), 4);
    }
};

// --- connecting ---

TEST_F(SessionTest, StartUpConfigurationOfAMotorisedReader)
{
    kvo.model = "Tolvane M4";
    Load();
    Tick(); // ConnectState
    kvo.Clear();
    Tick(); // OpenDeviceState
    EXPECT_EQ(kvo.Lines(), QStringList({
                               "Open Vantrel_COM1",
                               "Get c0 p0 t2",
                               "Get c0 p1 t2",
                               "Set c129 p0 t1 in=02 00 00 00",
                               "Call c1 f128 in=",
                               "Set c130 p255 t3 in=01",
                               "Set c130 p4 t1 in=00 00 00 00",
                               "Set c2 p46 t4 in=00",
                               "Call c1 f128 in=",
                               "Call c130 f129 in=",
                           }));
    EXPECT_EQ(StateOf(form->Session()), 6);
    EXPECT_TRUE(form->Session().Flags().DeviceOpen);
    EXPECT_EQ(form->Session().Reader().Model, QStringLiteral("Tolvane M4"));
    EXPECT_EQ(form->Session().Reader().SoftwareId, QStringLiteral("TEST 1.0"));
    EXPECT_FALSE(form->Session().Reader().Manual);
    EXPECT_EQ(form->Session().Reader().ModelIndex, 4);
}

TEST_F(SessionTest, TolvaneM1GetsTheContactlessCommandAndPowerFailDetectionOff)
{
    WriteSetting(QStringLiteral("PowerFailDetectEnable"), 0);
    kvo.model = "Tolvane M1";
    Load();
    Tick();
    kvo.Clear();
    Tick();
    const QStringList lines = kvo.Lines();
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[2], QStringLiteral("Call c14 f129 in=3E DF 7E 01 01"));
    EXPECT_EQ(lines[3], QStringLiteral("Get c0 p1 t2"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Set c130 p255 t3 in=00")));
    // A manual reader is released, not ejected, and waits to be unseated.
    EXPECT_EQ(lines.mid(lines.size() - 3),
              QStringList({kMagPrepare, kOnManual, kEject})); // latch opened (M1, latch on)
    EXPECT_EQ(StateOf(form->Session()), 7);
}

TEST_F(SessionTest, ModelTableDecidesTransportAndButtons)
{
    struct Case {
        QByteArray model;
        bool manual;
        int index;
        bool encodeShown;
    };
    const Case cases[] = {
        {"Tolvane M4", false, 4, true},  {"Tolvane M2", false, 2, false},
        {"Tolvane M3", false, 3, false}, {"Tolvane M1", true, 1, false},
        {"Tolvane M4", false, 4, true},  {"Some Other Reader", true, 4, false}, // index kept
        {"tolvane m2", true, 4, false},  {"Ostrel PX", true, 5, false},
        {"Tolvane M4", false, 4, true}, // Encode back, Eject stays hidden
    };
    Load();
    for (const Case &c : cases) {
        kvo.model = c.model;
        form->Session().SetState(SessionStep(1));
        Tick(2);
        EXPECT_EQ(form->Session().Reader().Manual, c.manual) << c.model.constData();
        EXPECT_EQ(form->Session().Reader().ModelIndex, c.index) << c.model.constData();
        EXPECT_EQ(!form->Controls().btnEncode->isHidden(), c.encodeShown) << c.model.constData();
    }
    EXPECT_TRUE(form->Controls().btnEject->isHidden());
}

TEST_F(SessionTest, UnknownFirstModelLeavesIndexZero)
{
    kvo.model = "Generic";
    Load();
    Tick(2);
    EXPECT_TRUE(form->Session().Reader().Manual);
    EXPECT_EQ(form->Session().Reader().ModelIndex, 0);
}

TEST_F(SessionTest, UnreadableModelKeepsThePreviousReaderKind)
{
    Connected("Tolvane M4");
    kvo.modelResult = 31;
    kvo.softwareIdResult = 31;
    form->Session().SetState(SessionStep(1));
    Tick(2);
    EXPECT_EQ(form->Session().Reader().Model, QStringLiteral("None"));
    EXPECT_EQ(form->Session().Reader().SoftwareId, QStringLiteral("None"));
    EXPECT_FALSE(form->Session().Reader().Manual);
    EXPECT_EQ(form->Session().Reader().ModelIndex, 4);
    EXPECT_FALSE(form->Controls().btnEncode->isHidden());
}

TEST_F(SessionTest, ContinuousRetryOpensAgainEveryTickWithoutADialog)
{
    kvo.openResult = 2;
    Load();
    ModalCloser closer;
    Tick(6);
    EXPECT_EQ(closer.closed(), 0);
    EXPECT_EQ(StateOf(form->Session()), 2);
    EXPECT_EQ(kvo.Lines({"Enum"}).count(QStringLiteral("Open Vantrel_COM1")), 5);
    EXPECT_EQ(form->Status().StatusText,
              QStringLiteral("  Attempting  To  Establish  Communications  With  The  Device... "));
    EXPECT_FALSE(form->Session().Flags().DeviceOpen);
}

TEST_F(SessionTest, WithoutContinuousRetryAFailedOpenShowsSetup)
{
    WriteSetting(QStringLiteral("ContRetry"), 0);
    kvo.openResult = 2;
    Load();
    ModalCloser closer;
    Tick(2);
    EXPECT_EQ(closer.closed(), 1);
    EXPECT_EQ(StateOf(form->Session()), 1); // reconnects after the dialog
    EXPECT_EQ(StoredSetting(QStringLiteral("EjectEnable")), QStringLiteral("1")); // saved
}

TEST_F(SessionTest, AFailedReopenNeverUsesTheClosedHandle)
{
    Connected("Tolvane M2");
    const int32_t handle = Link().Handle();
    kvo.openResult = 2;
    form->Session().SetState(SessionStep(1));
    Tick(3);
    EXPECT_FALSE(form->Session().Flags().DeviceOpen);
    // Only one close of the old handle; then only open attempts.
    EXPECT_EQ(kvo.Lines({"Enum"}), QStringList({QStringLiteral("Close %1").arg(handle), "Open Vantrel_COM1",
                                                "Open Vantrel_COM1"}));
    kvo.Clear();
    form->Timer2_Timer();
    form->close();
    EXPECT_TRUE(kvo.Lines().isEmpty());
}

TEST_F(SessionTest, ALostReaderIsReopenedAndConfigured)
{
    Connected("Tolvane M2");
    const int32_t handle = Link().Handle();
    kvo.transportResult = 121;
    Tick();
    EXPECT_EQ(StateOf(form->Session()), 1);
    kvo.transportResult = 0;
    kvo.Clear();
    Tick(2);
    const QStringList lines = kvo.Lines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Close %1").arg(handle));
    EXPECT_EQ(lines[1], QStringLiteral("Open Vantrel_COM1"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Set c129 p0 t1 in=02 00 00 00")));
    EXPECT_EQ(StateOf(form->Session()), 6);
}

TEST_F(SessionTest, AStatusReadWithoutAByteCountsAsALostReader)
{
    Connected("Tolvane M2");
    kvo.On("Get", 130, 0, [](DeviceRecord &r) {
        SetReply(r, QByteArray());
        return 0;
    });
    for (int state : {3, 4, 6, 7}) {
        Step(state, 0);
        EXPECT_EQ(StateOf(form->Session()), 1) << state;
    }
}

// --- the card cycle, row by row ---

struct Transition {
    const char *what;
    bool manual;
    int state;
    int status;
    double secondsAfterEntry; // ReadCardState only
    int next;
    QStringList lines;
    uint8_t eject = 1;
};

void PrintTo(const Transition &c, std::ostream *os)
{
    *os << c.what;
}

class TransitionTest : public SessionTest, public ::testing::WithParamInterface<Transition> {};

TEST_P(TransitionTest, FollowsTheTable)
{
    const Transition &t = GetParam();
    Connected(t.manual ? "Generic Manual" : "Tolvane M2");
    EjectEnable = t.eject;
    LatchEnable = 0;
    if (t.state == 4) {
        EnterReadCard(36000.0, t.manual ? 0x01 : 0x03);
        clock.SetMs(int64_t((36000.0 + t.secondsAfterEntry) * 1000));
        Step(4, t.status, false);
    } else {
        Step(t.state, t.status);
    }
    EXPECT_EQ(StateOf(form->Session()), t.next) << t.what;
    EXPECT_EQ(CycleLines(), t.lines) << t.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cycle, TransitionTest,
    ::testing::Values(Transition{"3 no card", false, 3, 0x00, 0, 3, {}},
                      Transition{"3 manual seated", true, 3, 0x03, 0, 5, {}},
                      Transition{"3 manual not seated", true, 3, 0x01, 0, 4, {}},
                      Transition{"3 motorised taken in", false, 3, 0x07, 0, 5, {kOff}},
                      Transition{"3 motorised not taken in", false, 3, 0x03, 0, 4, {}},
                      Transition{"4 manual seated", true, 4, 0x03, 1, 5, {}},
                      Transition{"4 manual card gone", true, 4, 0x00, 1, 6, {}},
                      Transition{"4 manual waiting", true, 4, 0x01, 10, 4, {}},
                      Transition{"4 manual time-out", true, 4, 0x01, 10.2, 7, {kMagPrepare, kOnManual}},
                      Transition{"4 motorised taken in", false, 4, 0x07, 1, 5, {kOff}},
                      Transition{"4 motorised waiting", false, 4, 0x03, 5, 4, {}},
                      Transition{"4 motorised time-out", false, 4, 0x03, 5.2, 6, {kOff, kMagPrepare, kEject}},
                      Transition{"5 motorised eject", false, 5, 0x07, 0, 6, {kMagPrepare, kEject}},
                      Transition{"5 manual", true, 5, 0x03, 0, 7, {kMagPrepare, kOnManual}, 0},
                      Transition{"5 motorised keeps the card", false, 5, 0x07, 0, 6, {}, 0},
                      Transition{"6 motorised card at the slot", false, 6, 0x01, 0, 6, {}},
                      Transition{"6 motorised card inside", false, 6, 0x04, 0, 6, {}},
                      Transition{"6 motorised gone", false, 6, 0x00, 0, 3, {kMagPrepare, kOnMotorised}},
                      Transition{"6 manual still there", true, 6, 0x01, 0, 6, {}},
                      Transition{"6 manual gone", true, 6, 0x00, 0, 3, {kMagPrepare, kOnManual}},
                      Transition{"7 still seated", true, 7, 0x03, 0, 7, {}},
                      Transition{"7 unseated", true, 7, 0x01, 0, 6, {}}),
    [](const auto &test) { return CaseName(test.param.what); });

TEST_F(SessionTest, ALostReaderInAnyWaitingStateReconnects)
{
    Connected("Tolvane M2");
    kvo.transportResult = 6;
    for (int state : {3, 4, 6, 7}) {
        Step(state, 0x07);
        EXPECT_EQ(StateOf(form->Session()), 1) << state;
        EXPECT_EQ(CycleLines(), QStringList()) << state;
    }
}

TEST_F(SessionTest, ANewCardForgetsThePreviousOne)
{
    Connected("Tolvane M2");
    form->Controls().lblTrack1_L1->setText(QStringLiteral("old track"));
    form->Controls().Label19->setText(QStringLiteral("SmartCard"));
    form->Controls().Label26->show();
    form->Session().SmartCard().Card().AtrText = "3B 00";
    Step(3, 0x07);
    EXPECT_EQ(form->Controls().lblTrack1_L1->text(), QString());
    EXPECT_EQ(form->Controls().Label19->text(), QString());
    EXPECT_TRUE(form->Controls().Label26->isHidden());
    EXPECT_EQ(form->Session().SmartCard().Card().AtrText, QByteArray("0"));
    EXPECT_EQ(form->Session().SmartCard().Card().PhotoData, QByteArray("0"));
    EXPECT_EQ(form->Session().SmartCard().Card().PersonalRecord, QByteArray("0").leftJustified(100, ' '));
    EXPECT_TRUE(form->Session().Flags().ReadPending);
}

TEST_F(SessionTest, MotorisedTimeOutUsesTheRoundedEntryTime)
{
    Connected("Tolvane M3");
    // 36000.5 rounds to 36000: the time-out comes after 36005.
    EnterReadCard(36000.5, 0x01);
    EXPECT_EQ(form->Session().ReadStartTime, 36000);
    clock.SetMs(36005000);
    Step(4, 0x01, false);
    EXPECT_EQ(StateOf(form->Session()), 4);
    clock.SetMs(36005001);
    Step(4, 0x01, false);
    EXPECT_EQ(StateOf(form->Session()), 6);

    // 36001.5 rounds to 36002: nothing before 36007.
    EnterReadCard(36001.5, 0x01);
    EXPECT_EQ(form->Session().ReadStartTime, 36002);
    clock.SetMs(36007000);
    Step(4, 0x01, false);
    EXPECT_EQ(StateOf(form->Session()), 4);
    clock.SetMs(36007100);
    Step(4, 0x01, false);
    EXPECT_EQ(StateOf(form->Session()), 6);
}

TEST_F(SessionTest, ManualTimeOutAfterMoreThanTenSeconds)
{
    Connected("Generic Manual");
    EnterReadCard(36002.5, 0x01); // rounds to 36002
    clock.SetMs(36012000);
    Step(4, 0x01, false);
    EXPECT_EQ(StateOf(form->Session()), 4);
    clock.SetMs(36012001);
    Step(4, 0x01, false);
    EXPECT_EQ(StateOf(form->Session()), 7);
}

TEST_F(SessionTest, ManualRemovalMessageIsPostedEveryStepWhileTheCardIsInside)
{
    Connected("Tolvane M2");
    EjectEnable = 0;
    Step(6, 0x06);
    EXPECT_EQ(form->Status().StatusText, QStringLiteral(" Manually Remove Card....OR....Press Eject Button"));
    clock.AdvanceMs(5000);
    Step(6, 0x02, false);
    EXPECT_EQ(form->PanelText(1), QStringLiteral(" Manually Remove Card....OR....Press Eject Button"));
    EXPECT_EQ(form->Status().StatusToggleTime, int32_t(RoundHalfEven(double(clock.NowMs()) / 1000.0)));
}

TEST_F(SessionTest, OstrelPxCountsAnySensorBitAsACard)
{
    Connected("Ostrel PX");
    Step(3, 0x02); // only "seated": taken at once
    EXPECT_EQ(StateOf(form->Session()), 5);
    Step(3, 0x04); // only bit 2: present but not seated
    EXPECT_EQ(StateOf(form->Session()), 4);
    Step(4, 0x04); // bit 0 clear: treated as pulled out
    EXPECT_EQ(StateOf(form->Session()), 6);
    Step(6, 0x04); // still counts as present
    EXPECT_EQ(StateOf(form->Session()), 6);
    Step(6, 0x00);
    EXPECT_EQ(StateOf(form->Session()), 3);
}

TEST_F(SessionTest, TolvaneM1LatchFollowsTheSetting)
{
    for (uint8_t latch : {uint8_t(1), uint8_t(0)}) {
        Connected("Tolvane M1");
        LatchEnable = latch;
        Step(3, 0x03);
        EXPECT_EQ(CycleLines(), latch ? QStringList({kTakeIn}) : QStringList()) << int(latch);
        kvo.Clear();
        form->btnEject_Click();
        EXPECT_EQ(CycleLines(), latch ? QStringList({kMagPrepare, kOnManual, kEject})
                                      : QStringList({kMagPrepare, kOnManual}))
            << int(latch);
        form.reset();
    }
}

TEST_F(SessionTest, EjectWorksInEveryState)
{
    for (bool manual : {false, true}) {
        Connected(manual ? "Generic Manual" : "Tolvane M2");
        for (int state = 1; state <= 7; ++state) {
            form->Session().SetState(SessionStep(state));
            kvo.Clear();
            form->btnEject_Click();
            EXPECT_EQ(StateOf(form->Session()), manual ? 7 : 6) << state;
            EXPECT_EQ(CycleLines(),
                      manual ? QStringList({kMagPrepare, kOnManual}) : QStringList({kMagPrepare, kEject}))
                << state;
        }
        form.reset();
    }
}

TEST_F(SessionTest, EjectWithNoCardComesBackToWaitingForOne)
{
    Connected("Tolvane M2");
    form->btnEject_Click();
    kvo.transportStatus = 0;
    kvo.Clear();
    Tick();
    EXPECT_EQ(StateOf(form->Session()), 3);
    EXPECT_EQ(CycleLines(), QStringList({kMagPrepare, kOnMotorised}));
}

TEST_F(SessionTest, ManualCardPulledBeforeSeatingIsNeverRead)
{
    Connected("Generic Manual");
    MSRReadDirManual = 2;
    const std::pair<int, int> steps[] = {{0x01, 4}, {0x00, 6}, {0x00, 3}};
    Step(3, 0x01);
    EXPECT_EQ(StateOf(form->Session()), 4);
    for (int i = 1; i < 3; ++i) {
        kvo.transportStatus = steps[i].first;
        kvo.Clear();
        Tick();
        EXPECT_EQ(StateOf(form->Session()), steps[i].second);
    }
    EXPECT_FALSE(form->Session().Flags().ReadPending);
}

TEST_F(SessionTest, UnseatingClearsTheTracksOnlyForAWithdrawalRead)
{
    for (uint8_t dir : {uint8_t(0), uint8_t(1), uint8_t(2)}) {
        Connected("Generic Manual");
        MSRReadDirManual = dir;
        form->Controls().lblTrack2_L1->setText(QStringLiteral(";123?"));
        Step(7, 0x01);
        EXPECT_EQ(form->Controls().lblTrack2_L1->text().isEmpty(), dir != 0) << int(dir);
        form.reset();
    }
}

TEST_F(SessionTest, ProcessingRestoresNothingOnTheEncodeButtonUntilTheCardHasGone)
{
    Connected("Tolvane M4");
    form->Controls().btnEncode->setText(QStringLiteral("Encode successful, remove the card..."));
    Step(6, 0x01);
    EXPECT_EQ(form->Controls().btnEncode->text(), QStringLiteral("Encode successful, remove the card..."));
    Step(6, 0x00);
    EXPECT_EQ(form->Controls().btnEncode->text(), QStringLiteral("E&ncode fixed data"));
}

} // namespace
