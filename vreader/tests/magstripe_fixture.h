#pragma once
// What the magnetic stripe tests share: reader models and demo cards for
// every case, and a fixture that loads them with the instances a test
// names and drives the reader as the program does.

#include "kvo/kvoapi.h"
#include "programdriver.h"
#include "testclock.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace magstripe_test {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kMagnetic = 1, kContactless = 14, kTransport = 130;
constexpr int32_t kInt32 = 1, kByte = 3;
constexpr uint8_t kWriteFailed = 0x40;

// Models, cards and hand timings every test shares; each test adds the
// instances it needs.
inline const char kCommon[] = R"(
  "hand": { "insertDelayMs": 500, "seatMs": 300, "removeDelayMs": 400, "pullMs": 300,
            "earlyPullMs": 600 },
  "models": [
    { "name": "Tolvane M4", "transport": "motorised", "encoder": true, "contactless": true,
      "intakeMs": 400, "ejectMs": 400 },
    { "name": "Tolvane M2", "transport": "motorised", "intakeMs": 400, "ejectMs": 400 },
    { "name": "Tolvane M1", "transport": "manual", "latch": true, "contactless": true }
  ],
  "cards": [
    { "id": "iso", "stripe": { "track1": "%B4000001234567899^QUILLON/MARABEL^2712101?",
                                "track2": ";4000001234567899=2712101?" } },
    { "id": "iso_track2", "stripe": { "track2": ";4000001234567899=2712101?" } },
    { "id": "aamva", "stripe": { "track1": "%NYALBANY^QUILLON$MARABEL$^1 RIVER ST^?",
                                  "track2": ";636001123456789=2712199001010?",
                                  "track3": "+0112207  C M600175BRNBLU?" } },
    { "id": "aamva_track1", "stripe": { "track1": "%NYALBANY^QUILLON$MARABEL$^1 RIVER ST^?" } },
    { "id": "california", "stripe": { "track2": ";6360141234567=271219900101?" } },
    { "id": "blank", "stripe": {} },
    { "id": "no_stripe" },
    { "id": "loyalty", "stripe": { "track1": "%LOYALTY CLUB 0042?", "track2": ";0042004200?",
                                    "writable": false } },
    { "id": "track3_only", "stripe": { "track3": "+12345?" } },
    { "id": "worn", "stripe": { "track1": "%B5500005555555559^QUILLON/MARABEL^2811101?",
                                 "track2": ";5500005555555559=2811101?",
                                 "decodeFailFirst": [2], "decodeFailReread": [] } },
    { "id": "damaged", "stripe": { "track2": ";3700002000000000=2609101?",
                                    "decodeFailFirst": [2], "decodeFailReread": [2] } },
    { "id": "garbled", "stripe": { "track1": "%B4000001234567899^QUILLON/MARABEL^2712101?",
                                    "track3": "+12345?", "decodeFailFirst": [1] } },
    { "id": "bent", "neverTakenIn": true, "stripe": { "track2": ";4000001234567899=2712101?" } },
    { "id": "hasty", "pulledEarly": true, "stripe": { "track2": ";4000001234567899=2712101?" } },
    { "id": "tap_card", "contactless": { "track1": "B4000^Q/M^27", "track2": "4000=27",
                                          "id": "04A10A" } },
    { "id": "tap_no_id", "contactless": { "track2": "12=34" } }
  ],
)";

inline Bytes Text(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

inline Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A read result: decode errors, card format, three lengths, the tracks.
inline Bytes ReadResult(uint8_t errors, uint8_t format, const std::array<std::string, 3> &tracks)
{
    Bytes bytes = {errors, format};
    for (const std::string &t : tracks)
        bytes.push_back(static_cast<uint8_t>(t.size()));
    for (const std::string &t : tracks)
        bytes = bytes + Text(t);
    return bytes;
}

inline const Bytes kNoneRead = {0, 6, 0, 0, 0};

class MagStripe : public ::testing::Test {
protected:
    // Loads the shared models and cards with the given instances.
    void Load(const std::string &instances)
    {
        const std::string config = std::string("{") + kCommon + R"("instances": [)" + instances + "]}";
        ASSERT_EQ(KvoLoadConfigText(config.c_str()), KVO_OK);
    }

    bool AwaitStatus(DeviceClient &d, int status, int maxSteps = 100)
    {
        for (int i = 0; i < maxSteps; ++i, clock_.Advance(100))
            if (d.TransportStatus() == status)
                return true;
        return false;
    }

    // Opens a motorised instance (unless `d` is open) and lets the
    // transport take in the next card of its deck.
    void TakeIn(DeviceClient &d, const std::string &instance)
    {
        if (d.handle == 0) {
            ASSERT_EQ(d.Open(instance), KVO_OK);
        }
        ASSERT_EQ(d.Call(kMagnetic, 128), KVO_OK);
        ASSERT_EQ(d.Set(kTransport, 3, kByte, {1}), KVO_OK);
        ASSERT_TRUE(AwaitStatus(d, 7));
        ASSERT_EQ(d.Set(kTransport, 3, kByte, {0}), KVO_OK);
    }

    static Bytes Reply(const DeviceClient &d)
    {
        return Bytes(d.record.OutData, d.record.OutData + d.record.OutLength);
    }

    static Bytes Fetch(DeviceClient &d)
    {
        EXPECT_EQ(d.Call(kMagnetic, 129), KVO_OK);
        EXPECT_EQ(d.record.Status, KVO_STATUS_DONE);
        return Reply(d);
    }

    // The program's re-read: read mode 2, prepare, eject, take in, read
    // mode 0, all without time passing; then the fetch.
    static Bytes ReRead(DeviceClient &d)
    {
        EXPECT_EQ(d.Set(kMagnetic, 4, kInt32, {2, 0, 0, 0}), KVO_OK);
        EXPECT_EQ(d.Call(kMagnetic, 128), KVO_OK);
        EXPECT_EQ(d.Call(kTransport, 129), KVO_OK);
        EXPECT_EQ(d.Call(kTransport, 128), KVO_OK);
        EXPECT_EQ(d.record.Status, KVO_STATUS_DONE);
        EXPECT_EQ(d.Set(kMagnetic, 4, kInt32, {0, 0, 0, 0}), KVO_OK);
        return Fetch(d);
    }

    static int32_t Wait(DeviceClient &d, int32_t control, int32_t timeout)
    {
        d.record.Control = control;
        d.record.Timeout = timeout;
        return KvoWait(d.handle, &d.record);
    }

    TestClock clock_;
};

} // namespace magstripe_test
