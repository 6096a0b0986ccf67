// A whole card through the device side alone, on the virtual reader: the
// card session with a host that only records what it is told, and no
// widget anywhere. The results come back as values, and the host hears of
// each step in the order the window would paint it.

#include "base/globals.h"
#include "device/devicerecord.h"
#include "kvo/kvoapi.h"
#include "session/cardsession.h"
#include "session/sessionhost.h"
#include "settings/settings.h"
#include "support/current_folder.h"
#include "support/manual_clock.h"
#include "support/session_state.h"
#include "support/settings_store.h"

#include <QApplication>
#include <QFile>
#include <gtest/gtest.h>

using namespace pelmora;

namespace {

const char *kConfig = R"json({
  "hand": { "insertDelayMs": 200, "seatMs": 100, "removeDelayMs": 200, "pullMs": 100 },
  "models": [ { "name": "Tolvane M3", "transport": "motorised", "intakeMs": 200, "ejectMs": 200 } ],
  "cards": [
    { "id": "id", "label": "Chip ID card",
      "stripe": { "track1": "%B4000001234567899^QUILLON/MARABEL^2712101000000000000?",
                  "track2": ";4000001234567899=2712101000000?" },
      "chip": { "atr": "3B 95 18 80 31 FE 45 80 31 80 61 B0 67",
                "personal": "QUILLON^MARABEL^Tobrin^1975-03-14^ID 4471 0093^",
                "photo": {} } }
  ],
  "instances": [ { "name": "Motor", "model": "Tolvane M3", "deck": ["id"] } ]
})json";

// Remembers every call, in order, and the results it was handed.
class RecordingHost : public SessionHost, public MagReaderEvents, public SlotEvents {
public:
    std::vector<std::string> calls;
    std::vector<MagRead> reads;
    std::vector<SlotResult> slots;
    int chunks = 0;

    void ShowStatus(const QString &) override {}
    void SetPanelText(int, const QString &) override {}
    void RepaintStatusBar() override {}
    bool ShowSetupDialog() override { return false; }
    MagReaderEvents &StripeEvents() override { return *this; }
    SlotEvents &SlotDisplay() override { return *this; }
    void ClearStripeData() override { calls.push_back("ClearStripeData"); }
    void ClearSlotData() override { calls.push_back("ClearSlotData"); }
    void ShowStripeRead(const MagRead &read) override
    {
        calls.push_back("ShowStripeRead");
        reads.push_back(read);
    }
    void ShowModelButtons(const ModelRow &) override { calls.push_back("ShowModelButtons"); }
    void CardGone() override { calls.push_back("CardGone"); }
    void CardDone(const CardResults &card) override
    {
        calls.push_back("CardDone");
        done.push_back(card);
    }
    std::vector<CardResults> done;

    void SlotStarted(uint8_t slot) override { calls.push_back("SlotStarted " + std::to_string(slot)); }
    void SlotActivated(const SlotResult &) override { calls.push_back("SlotActivated"); }
    void AtrDetailsRead(const SlotResult &) override { calls.push_back("AtrDetailsRead"); }
    void CardholderShown(const PersonalFields &) override { calls.push_back("CardholderShown"); }
    void PhotoStarted(int) override { calls.push_back("PhotoStarted"); }
    void PhotoChunkRead(int) override
    {
        // One entry for the run of chunks: their number is checked apart.
        if (chunks++ == 0)
            calls.push_back("PhotoChunkRead");
    }
    void PhotoTransferred() override { calls.push_back("PhotoTransferred"); }
    void SlotFinished(const SlotResult &result) override
    {
        calls.push_back("SlotFinished");
        slots.push_back(result);
    }
};

class DeviceSide : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGlobals();
        ClearSettingsStore();
        SetAppClock(&clock);
        ASSERT_EQ(KvoLoadConfigText(kConfig), 0);
        WriteSetting(QStringLiteral("DeviceName"), QStringLiteral("Motor"));
        LoadSettings();
    }
    void TearDown() override
    {
        KvoReloadConfig(nullptr);
        SetAppClock(nullptr);
    }

    ManualClock clock{10 * 3600 * 1000};
    TemporaryCurrentFolder folder;
};

TEST_F(DeviceSide, AWholeCardComesBackAsValuesWithNoWidget)
{
    RecordingHost host;
    CardSession session(host);
    session.Start();
    bool processed = false;
    for (int i = 0; i < 100 && !processed; ++i) {
        session.RunStep();
        clock.AdvanceMs(200);
        processed = !host.slots.empty() && StateOf(session) == int16_t(SessionStep::WaitCardRemovedState);
    }
    ASSERT_TRUE(processed);
    EXPECT_TRUE(QApplication::allWidgets().isEmpty());

    EXPECT_EQ(session.Reader().Model, QStringLiteral("Tolvane M3"));
    EXPECT_FALSE(session.Reader().Manual);

    ASSERT_EQ(host.reads.size(), 1u);
    const MagReadResult &stripe = host.reads[0].Result;
    EXPECT_EQ(stripe.DecodeErrors, 0);
    ASSERT_TRUE(stripe.Tracks[0]);
    EXPECT_EQ(*stripe.Tracks[0], QByteArray("%B4000001234567899^QUILLON/MARABEL^2712101000000000000?"));

    ASSERT_EQ(host.slots.size(), 1u);
    const SlotResult &chip = host.slots[0];
    EXPECT_EQ(chip.Slot, 0);
    ASSERT_TRUE(chip.Atr);
    EXPECT_EQ(*chip.Atr, QByteArray::fromHex("3B95188031FE45803180 61B067"));
    ASSERT_TRUE(chip.AtrFields);
    EXPECT_EQ(chip.AtrFields->TS, QStringLiteral("3B"));
    EXPECT_EQ(chip.AtrFields->HLen, QStringLiteral("05"));
    EXPECT_TRUE(chip.Protocol.has_value());
    EXPECT_TRUE(chip.DataRate.has_value());
    ASSERT_TRUE(chip.Cardholder);
    EXPECT_EQ(chip.Cardholder->name, QStringLiteral("QUILLON MARABEL"));
    ASSERT_TRUE(chip.Photo);
    EXPECT_TRUE(chip.Photo->startsWith("\xFF\xD8")); // a JPEG
    QFile file(chip.PhotoFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), *chip.Photo);
    EXPECT_EQ(host.chunks, int(PhotoChunkPlan(int(chip.Photo->size())).size()));

    const std::vector<std::string> expected = {
        "ShowModelButtons", "CardGone",         "ClearStripeData", "ClearSlotData", "ShowStripeRead",
        "SlotStarted 0",    "SlotActivated",    "AtrDetailsRead",  "PhotoStarted",  "CardholderShown",
        "PhotoChunkRead",   "PhotoTransferred", "CardholderShown", "SlotFinished",  "CardDone",
    };
    EXPECT_EQ(host.calls, expected);

    // The card's end comes with what the card gave, once.
    ASSERT_EQ(host.done.size(), 1u);
    ASSERT_TRUE(host.done[0].stripe && host.done[0].chip);
    EXPECT_EQ(host.done[0].stripe->Result.Tracks, stripe.Tracks);
    EXPECT_EQ(host.done[0].chip->Atr, chip.Atr);
    EXPECT_EQ(host.done[0].chip->Photo, chip.Photo);
}

} // namespace
