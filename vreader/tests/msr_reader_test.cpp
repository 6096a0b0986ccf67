// An MSR605-family reader/writer as a device instance, through the C
// interface, against the protocol's simulator on a pseudo-terminal: the
// listing and identity, a swipe as notification and read result, the
// program's encode with its outcomes, and the opens that fail.

#include "kvo/contract.h"
#include "kvo/kvoapi.h"
#include "simulator.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using vreader::msrsim::Options;
using vreader::msrsim::Simulator;
using vreader::msrsim::Step;
using Bytes = std::vector<uint8_t>;

const std::string kTrack1 = "%B4000001234567899^QUILLON/MARABEL^2712101?";
const std::string kTrack2 = ";4000001234567899=2712101?";
// The program's sample tracks, as Encode hands them over.
const std::array<std::string, 3> kSample = {
    "B99991234567890^QUILLON/MARABEL^99121011445", "9999991234567890=99121011445",
    "019999991234567890=00101220100005095016020000005030001991210123456789"};

Step S(const std::string &text)
{
    std::string why;
    const auto step = vreader::msrsim::ParseStep(text, why);
    EXPECT_TRUE(step.has_value()) << why;
    return step.value_or(Step{});
}

class Handle {
public:
    explicit Handle(const std::string &name) { code = KvoOpen(name.c_str(), &handle); }
    ~Handle()
    {
        if (code == KVO_OK)
            KvoClose(handle);
    }

    int32_t Request(int32_t (*operation)(int32_t, KvoRequest *), int32_t component, int32_t id,
                    int32_t form = 0, Bytes in = {})
    {
        record = KvoRequest{};
        input = std::move(in);
        record.Component = component;
        record.Function = id;
        record.PropertyId = id;
        record.PropertyType = form;
        record.InData = input.data();
        record.InLength = static_cast<int32_t>(input.size());
        record.OutData = out.data();
        record.OutCapacity = static_cast<int32_t>(out.size());
        return operation(handle, &record);
    }
    int32_t Get(int32_t component, int32_t property, int32_t form)
    {
        return Request(KvoGet, component, property, form);
    }
    int32_t Set(int32_t component, int32_t property, int32_t form, Bytes value)
    {
        return Request(KvoSet, component, property, form, std::move(value));
    }
    int32_t Call(int32_t component, int32_t function, Bytes in = {})
    {
        return Request(KvoCall, component, function, 0, std::move(in));
    }
    int32_t Wait(bool completion, int32_t timeoutMs)
    {
        Request(KvoWait, 0, 0);
        record.Control = completion ? 1 : 0;
        record.Timeout = timeoutMs;
        return KvoWait(handle, &record);
    }
    Bytes Out() const { return Bytes(out.begin(), out.begin() + record.OutLength); }
    std::string Text() const
    {
        return record.OutLength > 0 ? std::string(reinterpret_cast<const char *>(out.data())) : "";
    }
    int TransportStatus()
    {
        return Get(KVO_COMP_TRANSPORT, KVO_TR_STATUS, KVO_TYPE_INT32) == KVO_OK ? out[0] : -1;
    }

    int32_t code = KVO_ERR_NO_DEVICE;
    int32_t handle = 0;
    KvoRequest record{};

private:
    Bytes input;
    std::array<uint8_t, 4096> out{};
};

Bytes TextBytes(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class MsrReader : public ::testing::Test {
protected:
    // A simulator with `steps`, named in the library's configuration.
    void Start(std::vector<Step> steps, Options options = {}, const std::string &extra = "")
    {
        options.delayMs = 20;
        simulator = std::make_unique<Simulator>(std::move(steps), options);
        std::string why;
        ASSERT_TRUE(simulator->Start(why)) << why;
        name = "MSR: " + simulator->Port();
        const std::string config = R"({"models": [{"name": "M"}], "instances": [{"name": "V", "model": "M"}],
            "msr": [{"port": ")" + simulator->Port() +
                                   R"(", "answerMs": 2000, "writeMs": 2000)" + extra + "}]}";
        ASSERT_EQ(KvoLoadConfigText(config.c_str()), KVO_OK);
    }

    std::vector<std::string> Enumerate()
    {
        std::vector<std::string> names;
        std::array<uint8_t, 256> out{};
        KvoRequest r{};
        r.OutData = out.data();
        r.OutCapacity = static_cast<int32_t>(out.size());
        while (KvoEnum(&r) == KVO_OK) // moves AuxValue on
            names.emplace_back(reinterpret_cast<const char *>(out.data()));
        return names;
    }

    // The program's write: coercivity, the transport's setting, the three
    // tracks, the write; then the completion's three bytes.
    Bytes Encode(Handle &h)
    {
        h.Set(KVO_COMP_MAGREADER, KVO_MAG_COERCIVITY, KVO_TYPE_INT32, {1, 0, 0, 0});
        h.Set(KVO_COMP_TRANSPORT, KVO_TR_ENCODE_SETTING, KVO_TYPE_INT32, {0x20, 0, 0, 0});
        for (uint8_t t = 1; t <= 3; ++t)
            EXPECT_EQ(h.Call(KVO_COMP_MAGREADER, KVO_MAG_WRITE_DATA, Bytes{t, 0} + TextBytes(kSample[t - 1])),
                      KVO_OK);
        EXPECT_EQ(h.Call(KVO_COMP_TRANSPORT, KVO_TR_WRITE), KVO_OK);
        EXPECT_EQ(h.record.Status, KVO_STATUS_PENDING);
        if (h.Wait(true, 15000) != KVO_OK)
            return {};
        EXPECT_EQ(h.record.Component, KVO_COMP_TRANSPORT);
        EXPECT_EQ(h.record.Function, KVO_TR_WRITE);
        return h.Out();
    }

    void TearDown() override
    {
        KvoReloadConfig(nullptr);
        simulator.reset();
    }

    std::unique_ptr<Simulator> simulator;
    std::string name;
};

TEST_F(MsrReader, IsListedWithItsModelAndFirmware)
{
    Start({});
    const std::vector<std::string> names = Enumerate();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "V");
    EXPECT_EQ(names[1], name);
    Handle h(name);
    ASSERT_EQ(h.code, KVO_OK);
    ASSERT_EQ(h.Get(KVO_COMP_DEVICE, 0, KVO_TYPE_TEXT), KVO_OK);
    EXPECT_EQ(h.Text(), "MSR605 model 3");
    ASSERT_EQ(h.Get(KVO_COMP_DEVICE, 1, KVO_TYPE_TEXT), KVO_OK);
    EXPECT_EQ(h.Text(), "REV?2.10");
    // No chip and no contactless unit: refused as a PC/SC reader refuses the stripe.
    EXPECT_EQ(h.Call(KVO_COMP_SMARTCARD, 128), KVO_ERR_NOT_SUPPORTED);
    EXPECT_EQ(h.Call(KVO_COMP_CONTACTLESS, 129), KVO_ERR_NOT_SUPPORTED);
    EXPECT_EQ(simulator->Commands().substr(0, 4), "aetv"); // reset, test, model, firmware
}

TEST_F(MsrReader, ASwipeIsANotificationAndTheReadOfTheCardInTheCycle)
{
    Start({S("swipe=" + kTrack1 + "|" + kTrack2 + "|;0155=0?")});
    Handle h(name);
    ASSERT_EQ(h.code, KVO_OK);
    EXPECT_EQ(h.Call(KVO_COMP_MAGREADER, KVO_MAG_PREPARE_READ), KVO_OK);
    ASSERT_EQ(h.Wait(false, 5000), KVO_OK);
    EXPECT_EQ(h.record.Component, KVO_COMP_MAG_NOTIFY);
    EXPECT_EQ(h.Out(), Bytes({0, 0}) + TextBytes(kTrack1 + kTrack2 + "+0155=0?"));
    // The swiped card is in the cycle until the read is fetched.
    EXPECT_EQ(h.TransportStatus(), KVO_TR_AT_SLOT | KVO_TR_SEATED | KVO_TR_TAKEN_IN);
    ASSERT_EQ(h.Call(KVO_COMP_MAGREADER, KVO_MAG_READ_RESULT), KVO_OK);
    const Bytes expected =
        Bytes{0, 0, static_cast<uint8_t>(kTrack1.size()), static_cast<uint8_t>(kTrack2.size()), 8} +
        TextBytes(kTrack1 + kTrack2 + "+0155=0?");
    EXPECT_EQ(h.Out(), expected);
    EXPECT_EQ(h.TransportStatus(), 0);
}

TEST_F(MsrReader, AReadErrorMarksTheTracksThatCameEmpty)
{
    Start({S("swipe-error=|" + kTrack2 + "|")});
    Handle h(name);
    ASSERT_EQ(h.Wait(false, 5000), KVO_OK);
    EXPECT_EQ(h.Out(), Bytes({1 | 4, 0}) /* tracks 1 and 3 */ + TextBytes(kTrack2));
}

struct WriteCase {
    const char *step;
    Bytes completion;
    bool recorded;
};

TEST_F(MsrReader, TheProgramsEncodeAndItsOutcomes)
{
    const WriteCase cases[] = {
        {"write=ok", {7, 0, 0}, true},
        {"write=1", {0, 5, 0x40}, false},
        {"write=9", {0, 5, 0x40}, false},
        {"silence", {0, 6, 0x40}, false},
    };
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(c.step);
        // After the write, a swipe: the reader is still in use.
        Start({S(c.step), S("swipe=|" + kTrack2 + "|")});
        Handle h(name);
        ASSERT_EQ(h.code, KVO_OK);
        EXPECT_EQ(Encode(h), c.completion);
        const auto written = simulator->Written();
        EXPECT_EQ(written.size(), c.recorded ? 1u : 0u);
        if (c.recorded && !written.empty()) {
            EXPECT_EQ(written[0], kSample);
        }
        ASSERT_EQ(h.Wait(false, 5000), KVO_OK);
        EXPECT_EQ(h.Out(), Bytes({0, 0}) + TextBytes(kTrack2));
    }
}

TEST_F(MsrReader, CoercivityAndLeadingZerosAreSetAtTheOpen)
{
    Start({}, {}, R"(, "coercivity": "low", "leadingZeros": [61, 22])");
    Handle h(name);
    ASSERT_EQ(h.code, KVO_OK);
    EXPECT_EQ(simulator->Commands().substr(0, 6), "aetvyz");
}

TEST_F(MsrReader, OpensThatFailSayWhy)
{
    Options mute;
    mute.mute = true;
    Start({}, mute, R"(, "answerMs": 100)");
    EXPECT_EQ(Handle(name).code, KVO_ERR_NOT_RESPONDING);
    Start({});
    Handle first(name);
    ASSERT_EQ(first.code, KVO_OK);
    EXPECT_EQ(Handle(name).code, KVO_ERR_NO_DEVICE); // busy
    EXPECT_EQ(Handle("MSR: /dev/no-such-port").code, KVO_ERR_NO_DEVICE);
}

TEST_F(MsrReader, AReaderThatGoesIsReported)
{
    Start({});
    Handle h(name);
    ASSERT_EQ(h.code, KVO_OK);
    EXPECT_EQ(h.TransportStatus(), 0);
    simulator.reset();
    EXPECT_EQ(h.Wait(false, 5000), KVO_ERR_NO_DEVICE);
    EXPECT_EQ(h.Get(KVO_COMP_TRANSPORT, KVO_TR_STATUS, KVO_TYPE_INT32), KVO_ERR_NO_DEVICE);
}

} // namespace
