// A PC/SC reader as a device instance, on a stand-in for pcscd: what it
// presents itself as, its card presence as the transport status, the card
// served in slot 0 and SAM readers in further slots, completions through
// the wait, and a card or a reader that goes away or stops answering in
// the middle of a command.

#include "pcsc/contactinterface.h"
#include "pcsc/pcscdevice.h"
#include "pcsc_fake.h"

#include "kvo/kvoapi.h"
#include "model/smartcardinterface.h"

#include <kvo_atr/record.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

namespace {

using pcsc_fake::Card;
using pcsc_fake::World;
using vreader::Bytes;
using vreader::Command;
using vreader::DeviceEvent;
using vreader::HexOf;
using vreader::Reply;
using vreader::pcsc::Device;

constexpr int32_t kInt32 = 1, kText = 2, kByte = 3, kBytes = 4, kOnce = 0;
constexpr int32_t kSelect = 134, kActivate = 128, kExchange = 133, kDeactivate = 129;
constexpr int32_t kExchangeAsGiven = 135, kPowered = 65;

const char kReader[] = "Reader A";
const char kSamReader[] = "SAM reader";
// T=0 and T=1 offered, TA1 18 (F 372, D 12: 31 clocks a bit).
const Bytes kAtr = {0x3B, 0x95, 0x18, 0x80, 0x31, 0xFE, 0x45, 0x80, 0x31, 0x80, 0x65, 0xB0, 0x63};
const Bytes kSamAtr = {0x3B, 0x02, 0x14, 0x50};
const Bytes kSelectMf = {0x00, 0xA4, 0x00, 0x0C};

// What a worker thread does by itself comes true within a few seconds.
template <typename Condition> bool Eventually(Condition done)
{
    for (int i = 0; i < 500; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class PcscDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        world->Plug(kReader);
        world->Plug(kSamReader);
    }

    void Open(int32_t giveUpMs = Device::kGiveUpMs)
    {
        int32_t code = -1;
        device = Device::Open(pcsc_fake::ConnectorTo(world), kReader, {"", kSamReader}, code, giveUpMs);
        ASSERT_EQ(code, KVO_OK);
        ASSERT_TRUE(device);
    }

    Reply Get(int32_t component, int32_t property, int32_t form)
    {
        Command c;
        c.component = component;
        c.property = property;
        c.form = form;
        return device->Get(c);
    }
    Reply Set(int32_t component, int32_t property, int32_t form, Bytes value)
    {
        Command c;
        c.component = component;
        c.property = property;
        c.form = form;
        c.input = std::move(value);
        return device->Set(c);
    }
    Reply Call(int32_t component, int32_t function, Bytes input = {})
    {
        Command c;
        c.component = component;
        c.function = function;
        c.input = std::move(input);
        return device->Call(c);
    }
    // A smart-card command that runs on the card worker: answered pending,
    // then completed through the wait.
    DeviceEvent Completed(int32_t function, Bytes input = {})
    {
        const Reply r = Call(2, function, std::move(input));
        EXPECT_EQ(r.code, KVO_OK);
        EXPECT_EQ(r.status, KVO_STATUS_PENDING);
        DeviceEvent event;
        EXPECT_EQ(device->Wait(true, 5000, 4096, event), KVO_OK);
        EXPECT_EQ(event.component, 2);
        EXPECT_EQ(event.function, function);
        return event;
    }
    int32_t LastError() { return vreader::Int32Of(Get(2, 0, kOnce).data); }
    // Property 65 of the selected slot: 1 or 0, or -1 when the read fails.
    int Powered()
    {
        const Reply r = Get(2, kPowered, kByte);
        return r.code == KVO_OK && r.data.size() == 1 ? r.data[0] : -1;
    }
    int32_t TransportStatus()
    {
        const Reply r = Get(130, 0, kInt32);
        return r.code == KVO_OK ? vreader::Int32Of(r.data) : -r.code;
    }

    std::shared_ptr<World> world = std::make_shared<World>();
    std::shared_ptr<Device> device;
};

TEST_F(PcscDevice, OpensOnlyAReaderPcscdKnows)
{
    int32_t code = 0;
    EXPECT_FALSE(Device::Open(pcsc_fake::ConnectorTo(world), "Reader Z", {}, code));
    EXPECT_EQ(code, KVO_ERR_NO_DEVICE);
    world->StopService();
    EXPECT_FALSE(Device::Open(pcsc_fake::ConnectorTo(world), kReader, {}, code));
    EXPECT_EQ(code, KVO_ERR_NO_DEVICE);
}

TEST_F(PcscDevice, IsAManualReaderOfAModelOfItsOwnThatTakesTheProgramsSettings)
{
    Open();
    EXPECT_EQ(Get(0, 0, kText).data, vreader::TextBytes("PC/SC Reader"));
    EXPECT_EQ(Get(0, 1, kText).data, vreader::TextBytes("PCSC-LITE"));

    struct Request {
        const char *what;
        Reply reply;
        int32_t code, status;
    };
    const Request requests[] = {
        {"indicator green", Set(129, 0, kInt32, vreader::Int32Bytes(2)), KVO_OK, 0},
        {"transport property 3 (manual)", Set(130, 3, kInt32, vreader::Int32Bytes(1)), KVO_OK, 0},
        {"transport property 3 (motorised)", Set(130, 3, kByte, {1}), KVO_OK, 0},
        {"transport property 4", Set(130, 4, kInt32, vreader::Int32Bytes(0)), KVO_OK, 0},
        {"power-fail detection", Set(130, 255, kByte, {1}), KVO_OK, 0},
        {"latch", Call(130, 128), KVO_OK, KVO_STATUS_DONE},
        {"release", Call(130, 129), KVO_OK, KVO_STATUS_DONE},
        {"smart-card property 46", Set(2, 46, kBytes, {0}), KVO_OK, 0},
        {"magnetic read preparation", Call(1, 128), KVO_ERR_NOT_SUPPORTED, KVO_STATUS_FAILED},
        {"magnetic read result", Call(1, 129), KVO_ERR_NOT_SUPPORTED, KVO_STATUS_FAILED},
        {"magnetic read mode", Set(1, 4, kInt32, vreader::Int32Bytes(2)), KVO_ERR_NOT_SUPPORTED, 1},
        {"contactless unit", Call(14, 129, {0x3E, 0xDF, 0x7E, 0x01, 0x01}), KVO_ERR_NOT_SUPPORTED, 1},
    };
    for (const Request &r : requests) {
        EXPECT_EQ(r.reply.code, r.code) << r.what;
        if (r.code == KVO_OK) {
            EXPECT_EQ(r.reply.status, r.status) << r.what;
        }
    }
    // Nothing of it reached the reader.
    EXPECT_TRUE(world->Log().empty());
}

TEST_F(PcscDevice, TheTransportStatusIsTheReadersCardPresence)
{
    Open();
    EXPECT_EQ(TransportStatus(), 0x00);
    world->Insert(kReader, Card{kAtr});
    EXPECT_EQ(TransportStatus(), 0x03); // present and seated
    world->Remove(kReader);
    EXPECT_EQ(TransportStatus(), 0x00);
    // A reader unplugged, pcscd stopped: the status read fails, and the
    // program reconnects.
    world->Unplug(kReader);
    EXPECT_EQ(TransportStatus(), -KVO_ERR_NO_DEVICE);
    world->StopService();
    EXPECT_EQ(TransportStatus(), -KVO_ERR_NOT_RESPONDING);
}

TEST_F(PcscDevice, ActivationConnectsAndAnswersTheCardsAtrDecodedByTheReader)
{
    world->Insert(kReader, Card{kAtr, vreader::pcsc::kT1});
    Open();
    EXPECT_EQ(Call(2, kSelect, {0}).status, KVO_STATUS_DONE);
    // Nothing active yet: nothing to describe.
    EXPECT_EQ(Get(2, 64, kBytes).code, KVO_ERR_NO_DEVICE);

    const DeviceEvent activated = Completed(kActivate);
    EXPECT_EQ(activated.status, KVO_STATUS_DONE_ALT);
    EXPECT_EQ(HexOf(activated.data), HexOf(kAtr));
    EXPECT_EQ(Get(2, 56, kBytes).data, Bytes{1}); // the protocol pcscd negotiated
    EXPECT_EQ(Get(2, 58, kInt32).data, vreader::Int32Bytes(kvo::atr::ClockCyclesPerBit(kAtr)));
    EXPECT_EQ(Get(2, 64, kBytes).data, kvo::atr::ParameterRecordForAtr(kAtr));

    // A second activation resets the card it is connected to.
    EXPECT_EQ(Completed(kActivate).status, KVO_STATUS_DONE_ALT);
    const std::vector<std::string> log = world->Log();
    EXPECT_EQ(log, (std::vector<std::string>{"connect Reader A", "atr", "reset", "atr"}));

    // Deactivation unpowers it, and leaves nothing active.
    EXPECT_EQ(Completed(kDeactivate).status, KVO_STATUS_DONE_ALT);
    EXPECT_EQ(world->Log().back(), "disconnect unpower");
    EXPECT_EQ(Get(2, 56, kBytes).code, KVO_ERR_NO_DEVICE);
    EXPECT_EQ(Call(2, kExchange, kSelectMf).status, KVO_STATUS_FAILED);
    EXPECT_EQ(world->OpenConnections(), 0u);
}

TEST_F(PcscDevice, AnUndecodableAtrIsPassedOnWithoutAParameterRecord)
{
    // T0 announces 15 historical bytes; one follows.
    const Bytes garbled = {0x3B, 0x8F, 0x01, 0x80};
    world->Insert(kReader, Card{garbled});
    Open();
    EXPECT_EQ(HexOf(Completed(kActivate).data), HexOf(garbled));
    EXPECT_EQ(Get(2, 64, kBytes).code, KVO_ERR_NOT_SUPPORTED);
    EXPECT_EQ(Get(2, 58, kInt32).code, KVO_ERR_NOT_SUPPORTED);
    EXPECT_EQ(Get(2, 56, kBytes).code, KVO_OK);
}

TEST_F(PcscDevice, ActivationFailsForAnEmptyReaderAMuteCardAndAnEmptySamSlot)
{
    Open();
    struct Case {
        const char *what;
        uint8_t slot;
        std::optional<Card> card;
        int32_t error;
    };
    Card mute{kAtr};
    mute.mute = true;
    const Case cases[] = {
        {"no card", 0, std::nullopt, vreader::SmartCardInterface::kNoChip},
        {"a mute card", 0, mute, vreader::SmartCardInterface::kMute},
        {"a SAM reader without a card", 2, std::nullopt, vreader::SmartCardInterface::kNoChip},
    };
    for (const Case &c : cases) {
        if (c.card)
            world->Insert(c.slot == 0 ? kReader : kSamReader, *c.card);
        ASSERT_EQ(Call(2, kSelect, {c.slot}).status, KVO_STATUS_DONE);
        EXPECT_EQ(Completed(kActivate).status, KVO_STATUS_FAILED) << c.what;
        EXPECT_EQ(LastError(), c.error) << c.what;
    }
    // A slot no reader serves fails at once.
    for (uint8_t slot : {1, 3, 7}) {
        ASSERT_EQ(Call(2, kSelect, {slot}).status, KVO_STATUS_DONE);
        EXPECT_EQ(Call(2, kActivate).status, KVO_STATUS_FAILED) << int(slot);
        EXPECT_EQ(LastError(), vreader::SmartCardInterface::kNoChip);
    }
    EXPECT_EQ(Call(2, kSelect, {8}).code, KVO_ERR_BAD_ARGUMENT);
    EXPECT_EQ(LastError(), vreader::SmartCardInterface::kBadSlot);
}

TEST_F(PcscDevice, ASamSlotServesTheCardOfItsReader)
{
    world->Insert(kReader, Card{kAtr});
    world->Insert(kSamReader, Card{kSamAtr});
    Open();
    ASSERT_EQ(Call(2, kSelect, {2}).status, KVO_STATUS_DONE);
    EXPECT_EQ(HexOf(Completed(kActivate).data), HexOf(kSamAtr));
    EXPECT_EQ(Get(2, 64, kBytes).data, kvo::atr::ParameterRecordForAtr(kSamAtr));
    ASSERT_EQ(Call(2, kSelect, {0}).status, KVO_STATUS_DONE);
    EXPECT_EQ(Get(2, 64, kBytes).code, KVO_ERR_NO_DEVICE);
    EXPECT_EQ(HexOf(Completed(kActivate).data), HexOf(kAtr));
    EXPECT_EQ(world->Log().front(), "connect SAM reader");
}

TEST_F(PcscDevice, AnExchangeGivesTheCardsWholeResponse)
{
    Card card{kAtr};
    // A T=0 card that has its data fetched.
    card.respond = [](const Bytes &command) {
        if (command[1] == 0xC0)
            return Bytes{'A', 'B', 'C', 0x90, 0x00};
        return Bytes{0x61, 0x03};
    };
    world->Insert(kReader, card);
    Open();
    ASSERT_EQ(Completed(kActivate).status, KVO_STATUS_DONE_ALT);
    const DeviceEvent read = Completed(kExchange, {0x00, 0xB0, 0x00, 0x00, 0x03});
    EXPECT_EQ(read.status, KVO_STATUS_DONE_ALT);
    EXPECT_EQ(HexOf(read.data), "41424390"
                                "00");
    // Fewer than four bytes is no command.
    EXPECT_EQ(Call(2, kExchange, {0x00, 0xB0, 0x00}).code, KVO_ERR_BAD_ARGUMENT);
    EXPECT_EQ(LastError(), vreader::SmartCardInterface::kBadCommand);
}

TEST_F(PcscDevice, AReplyWithoutAStatusWordIsAFailure)
{
    Card card{kAtr};
    card.respond = [](const Bytes &) { return Bytes{0x90}; };
    world->Insert(kReader, card);
    Open();
    ASSERT_EQ(Completed(kActivate).status, KVO_STATUS_DONE_ALT);
    const DeviceEvent e = Completed(kExchange, kSelectMf);
    EXPECT_EQ(e.status, KVO_STATUS_FAILED);
    EXPECT_TRUE(e.data.empty());
    EXPECT_EQ(LastError(), vreader::pcsc::ContactInterface::kExchangeFailed);
}

TEST_F(PcscDevice, ACardPulledMidCommandFailsItAndTheNextCardIsServed)
{
    world->Insert(kReader, Card{kAtr});
    Open();
    ASSERT_EQ(Completed(kActivate).status, KVO_STATUS_DONE_ALT);
    world->Hold();
    ASSERT_EQ(Call(2, kExchange, kSelectMf).status, KVO_STATUS_PENDING);
    ASSERT_TRUE(world->HeldTransmissions(1));
    world->Remove(kReader);
    world->Release();

    DeviceEvent e;
    ASSERT_EQ(device->Wait(true, 5000, 4096, e), KVO_OK);
    EXPECT_EQ(e.status, KVO_STATUS_FAILED);
    EXPECT_EQ(LastError(), vreader::SmartCardInterface::kChipLost);
    EXPECT_EQ(TransportStatus(), 0x00);
    EXPECT_EQ(Get(2, 64, kBytes).code, KVO_ERR_NO_DEVICE);
    EXPECT_EQ(Call(2, kExchange, kSelectMf).status, KVO_STATUS_FAILED);

    const Bytes other = {0x3B, 0x02, 0x14, 0x50};
    world->Insert(kReader, Card{other});
    EXPECT_EQ(TransportStatus(), 0x03);
    EXPECT_EQ(HexOf(Completed(kActivate).data), HexOf(other));
    EXPECT_EQ(Completed(kExchange, kSelectMf).status, KVO_STATUS_DONE_ALT);
}

TEST_F(PcscDevice, AReaderOrPcscdGoneMidCommandFailsItAndTheStatusReadFails)
{
    struct Case {
        const char *what;
        std::function<void(World &)> leave;
        int32_t status; // then read from the transport, negated when it fails
    };
    const Case cases[] = {
        {"reader unplugged", [](World &w) { w.Unplug(kReader); }, -KVO_ERR_NO_DEVICE},
        {"pcscd stopped", [](World &w) { w.StopService(); }, -KVO_ERR_NOT_RESPONDING},
    };
    for (const Case &c : cases) {
        world = std::make_shared<World>();
        SetUp();
        world->Insert(kReader, Card{kAtr});
        Open();
        ASSERT_EQ(Completed(kActivate).status, KVO_STATUS_DONE_ALT) << c.what;
        world->Hold();
        ASSERT_EQ(Call(2, kExchange, kSelectMf).status, KVO_STATUS_PENDING);
        ASSERT_TRUE(world->HeldTransmissions(1));
        c.leave(*world);
        world->Release();
        DeviceEvent e;
        ASSERT_EQ(device->Wait(true, 5000, 4096, e), KVO_OK) << c.what;
        EXPECT_EQ(e.status, KVO_STATUS_FAILED) << c.what;
        EXPECT_EQ(LastError(), vreader::SmartCardInterface::kChipLost) << c.what;
        EXPECT_EQ(TransportStatus(), c.status) << c.what;
        EXPECT_EQ(Call(2, kExchange, kSelectMf).status, KVO_STATUS_FAILED) << c.what;
    }
}

TEST_F(PcscDevice, ACardLeavingBetweenCommandsIsNoLongerActive)
{
    world->Insert(kReader, Card{kAtr});
    Open();
    ASSERT_EQ(Completed(kActivate).status, KVO_STATUS_DONE_ALT);
    world->Remove(kReader);
    EXPECT_EQ(TransportStatus(), 0x00);
    EXPECT_EQ(Get(2, 56, kBytes).code, KVO_ERR_NO_DEVICE);
    EXPECT_EQ(LastError(), vreader::SmartCardInterface::kChipLost);
}

TEST_F(PcscDevice, OneCommandRunsAtATime)
{
    world->Insert(kReader, Card{kAtr});
    Open();
    ASSERT_EQ(Completed(kActivate).status, KVO_STATUS_DONE_ALT);
    world->Hold();
    ASSERT_EQ(Call(2, kExchange, kSelectMf).status, KVO_STATUS_PENDING);
    ASSERT_TRUE(world->HeldTransmissions(1));
    for (const auto &[function, input] :
         {std::pair{kExchange, kSelectMf}, {kSelect, Bytes{0}}, {kDeactivate, Bytes{}}}) {
        EXPECT_EQ(Call(2, function, input).status, KVO_STATUS_FAILED) << function;
        EXPECT_EQ(LastError(), vreader::SmartCardInterface::kBusy);
    }
    // The wait gives up in time; the command goes on.
    DeviceEvent e;
    EXPECT_EQ(device->Wait(true, 20, 4096, e), KVO_ERR_TIMEOUT);
    EXPECT_EQ(device->Wait(false, 0, 4096, e), KVO_ERR_NO_EVENT);
    world->Release();
    ASSERT_EQ(device->Wait(true, 5000, 4096, e), KVO_OK);
    EXPECT_EQ(e.status, KVO_STATUS_DONE_ALT);
    EXPECT_EQ(HexOf(e.data), "9000");
}

TEST_F(PcscDevice, ACompletionTooBigForTheCallerStaysQueued)
{
    world->Insert(kReader, Card{kAtr});
    Open();
    ASSERT_EQ(Call(2, kActivate).status, KVO_STATUS_PENDING);
    DeviceEvent e;
    ASSERT_EQ(device->Wait(true, 5000, 4, e), KVO_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(e.data.size(), kAtr.size());
    ASSERT_EQ(device->Wait(true, 0, 4096, e), KVO_OK);
    EXPECT_EQ(HexOf(e.data), HexOf(kAtr));
}

// A card whose reply no caller can take: the caller is told once, the next
// wait drops it, and the reader serves the next command as usual.
TEST_F(PcscDevice, AReplyTooBigForEveryWaitIsDroppedOnceToldAndTheNextCommandIsServed)
{
    const Bytes oversized(65000, 0x5A);
    Card card{kAtr};
    card.respond = [&](const Bytes &command) {
        if (command == kSelectMf)
            return Bytes{0x90, 0x00};
        Bytes reply = oversized;
        reply.insert(reply.end(), {0x90, 0x00});
        return reply;
    };
    world->Insert(kReader, card);
    Open();
    ASSERT_EQ(Completed(kActivate).status, KVO_STATUS_DONE_ALT);
    ASSERT_EQ(Call(2, kExchange, {0x00, 0xB0, 0x00, 0x00, 0x00}).status, KVO_STATUS_PENDING);
    DeviceEvent e;
    ASSERT_EQ(device->Wait(false, 5000, 4096, e), KVO_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(e.data.size(), oversized.size() + 2);
    // Every later wait would fail on it: it is gone instead.
    EXPECT_EQ(device->Wait(false, 0, 4096, e), KVO_ERR_NO_EVENT);
    EXPECT_EQ(device->Wait(true, 1, 4096, e), KVO_ERR_TIMEOUT);

    const DeviceEvent next = Completed(kExchange, kSelectMf);
    EXPECT_EQ(next.status, KVO_STATUS_DONE_ALT);
    EXPECT_EQ(HexOf(next.data), "9000");
}

TEST_F(PcscDevice, WithNothingRunningAWaitHasNothingToWaitFor)
{
    Open();
    DeviceEvent e;
    EXPECT_EQ(device->Wait(true, 5000, 4096, e), KVO_ERR_TIMEOUT);
    EXPECT_EQ(device->Wait(false, 0, 4096, e), KVO_ERR_NO_EVENT);
}

TEST_F(PcscDevice, ACommandThatHangsIsGivenUpAndTheReaderServesAgain)
{
    world->Insert(kReader, Card{kAtr});
    Open(/*giveUpMs=*/50);
    ASSERT_EQ(Completed(kActivate).status, KVO_STATUS_DONE_ALT);
    world->Hold();
    ASSERT_EQ(Call(2, kExchange, kSelectMf).status, KVO_STATUS_PENDING);
    ASSERT_TRUE(world->HeldTransmissions(1));
    DeviceEvent e;
    EXPECT_EQ(device->Wait(true, 100, 4096, e), KVO_ERR_TIMEOUT);

    // Past the time the host waits, the next command no longer finds the
    // interface busy: the hung one is given up with its connection, so the
    // card must be activated again, on a new connection.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(Call(2, kExchange, kSelectMf).status, KVO_STATUS_FAILED);
    EXPECT_EQ(LastError(), vreader::SmartCardInterface::kChipLost);
    ASSERT_EQ(Call(2, kActivate).status, KVO_STATUS_PENDING);
    ASSERT_EQ(device->Wait(true, 5000, 4096, e), KVO_OK);
    EXPECT_EQ(e.function, kActivate);
    EXPECT_EQ(HexOf(e.data), HexOf(kAtr));

    // The hung command ends at last: nobody waits for it, and its report
    // does not disturb the running session.
    world->Release();
    EXPECT_TRUE(Eventually([&] { return world->OpenConnections() == 1; }));
    EXPECT_EQ(device->Wait(false, 0, 4096, e), KVO_ERR_NO_EVENT);
    EXPECT_EQ(Completed(kExchange, kSelectMf).status, KVO_STATUS_DONE_ALT);
}

TEST_F(PcscDevice, ClosingWhileACommandHangsLeavesItToEndAlone)
{
    world->Insert(kReader, Card{kAtr});
    Open();
    ASSERT_EQ(Completed(kActivate).status, KVO_STATUS_DONE_ALT);
    world->Hold();
    ASSERT_EQ(Call(2, kExchange, kSelectMf).status, KVO_STATUS_PENDING);
    ASSERT_TRUE(world->HeldTransmissions(1));
    device.reset(); // does not wait for the card
    world->Release();
    // The worker finishes, finds nobody to report to, and closes its
    // connection.
    EXPECT_TRUE(Eventually([&] { return world->OpenConnections() == 0; }));
}

// A T=0 card that asks for its data to be fetched (61xx) or for another
// Le (6Cxx), as the tables below send it.
const Bytes kReadFetched = {0x00, 0xB0, 0x00, 0x00, 0x04};
const Bytes kGetResponse4 = {0x00, 0xC0, 0x00, 0x00, 0x04};
const Bytes kReadWrongLe = {0x00, 0xB0, 0x00, 0x10, 0x08};
const Bytes kReadRightLe = {0x00, 0xB0, 0x00, 0x10, 0x02};

Bytes AskingT0Card(const Bytes &command)
{
    if (command == kReadFetched)
        return {0x61, 0x04};
    if (command == kGetResponse4)
        return {0x01, 0x02, 0x03, 0x04, 0x90, 0x00};
    if (command == kReadWrongLe)
        return {0x6C, 0x02};
    if (command == kReadRightLe)
        return {0xAA, 0xBB, 0x90, 0x00};
    return {0x6D, 0x00};
}

// 133 follows the card's 61xx and 6Cxx up and answers the whole response
// (the program's card cycle counts on it); 135 transmits the command once,
// as given, and answers what the card said, so a caller can follow up
// itself.
TEST_F(PcscDevice, AnExchangeAsGivenPassesWhatTheCardSaysThroughUnjoined)
{
    struct Case {
        const char *what;
        int32_t function;
        Bytes command;
        Bytes reply;
        std::vector<Bytes> transmitted;
    };
    const Case cases[] = {
        {"133 fetches what 61xx announces",
         kExchange,
         kReadFetched,
         {1, 2, 3, 4, 0x90, 0x00},
         {kReadFetched, kGetResponse4}},
        {"135 answers 61xx", kExchangeAsGiven, kReadFetched, {0x61, 0x04}, {kReadFetched}},
        {"135 sends the caller's GET RESPONSE",
         kExchangeAsGiven,
         kGetResponse4,
         {1, 2, 3, 4, 0x90, 0x00},
         {kGetResponse4}},
        {"133 sends again with the Le of 6Cxx",
         kExchange,
         kReadWrongLe,
         {0xAA, 0xBB, 0x90, 0x00},
         {kReadWrongLe, kReadRightLe}},
        {"135 answers 6Cxx", kExchangeAsGiven, kReadWrongLe, {0x6C, 0x02}, {kReadWrongLe}},
        {"135 with the Le the card asked for",
         kExchangeAsGiven,
         kReadRightLe,
         {0xAA, 0xBB, 0x90, 0x00},
         {kReadRightLe}},
    };
    Card card{kAtr};
    card.respond = AskingT0Card;
    world->Insert(kReader, card);
    Open();
    ASSERT_EQ(Completed(kActivate).status, KVO_STATUS_DONE_ALT);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = world->Log().size();
        const DeviceEvent e = Completed(c.function, c.command);
        EXPECT_EQ(e.status, KVO_STATUS_DONE_ALT);
        EXPECT_EQ(HexOf(e.data), HexOf(c.reply));
        const std::vector<std::string> log = world->Log();
        std::vector<std::string> expected;
        for (const Bytes &sent : c.transmitted)
            expected.push_back("transmit " + HexOf(sent));
        EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<long>(before), log.end()), expected);
        // Whatever the card said, the slot stays active.
        EXPECT_EQ(Powered(), 1);
    }
}

// 135 takes 133's path through the worker: the same refusals, the same
// failures, the same give-up of a command that hangs.
TEST_F(PcscDevice, BothExchangesFailAlike)
{
    enum class Trouble { ShortCommand, NotActive, Busy, NoStatusWord, CardPulled, ReaderUnplugged, Hangs };
    struct Case {
        const char *what;
        Trouble trouble;
        int32_t error; // the last error afterwards
        int powered;   // property 65 afterwards
    };
    const Case cases[] = {
        {"fewer than four bytes", Trouble::ShortCommand, vreader::SmartCardInterface::kBadCommand, 1},
        {"nothing activated", Trouble::NotActive, vreader::SmartCardInterface::kNotActive, 0},
        {"another command running", Trouble::Busy, vreader::SmartCardInterface::kBusy, 1},
        {"a reply without a status word", Trouble::NoStatusWord,
         vreader::pcsc::ContactInterface::kExchangeFailed, 1},
        {"the card pulled meanwhile", Trouble::CardPulled, vreader::SmartCardInterface::kChipLost, 0},
        {"the reader unplugged meanwhile", Trouble::ReaderUnplugged, vreader::SmartCardInterface::kChipLost,
         0},
        {"a command that hangs past the give-up", Trouble::Hangs, vreader::SmartCardInterface::kChipLost, 0},
    };
    for (const int32_t function : {kExchange, kExchangeAsGiven}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(function) + ": " + c.what);
            world = std::make_shared<World>();
            SetUp();
            Card card{kAtr};
            if (c.trouble == Trouble::NoStatusWord)
                card.respond = [](const Bytes &) { return Bytes{0x90}; };
            world->Insert(kReader, card);
            Open(/*giveUpMs=*/c.trouble == Trouble::Hangs ? 50 : Device::kGiveUpMs);
            if (c.trouble != Trouble::NotActive) {
                ASSERT_EQ(Completed(kActivate).status, KVO_STATUS_DONE_ALT);
            }

            DeviceEvent e;
            switch (c.trouble) {
            case Trouble::ShortCommand:
                EXPECT_EQ(Call(2, function, {0x00, 0xB0, 0x00}).code, KVO_ERR_BAD_ARGUMENT);
                break;
            case Trouble::NotActive: EXPECT_EQ(Call(2, function, kSelectMf).status, KVO_STATUS_FAILED); break;
            case Trouble::Busy:
                world->Hold();
                ASSERT_EQ(Call(2, kExchange, kSelectMf).status, KVO_STATUS_PENDING);
                ASSERT_TRUE(world->HeldTransmissions(1));
                EXPECT_EQ(Call(2, function, kSelectMf).status, KVO_STATUS_FAILED);
                EXPECT_EQ(LastError(), vreader::SmartCardInterface::kBusy);
                world->Release();
                // The running one goes on to its end, and only it is reported.
                ASSERT_EQ(device->Wait(true, 5000, 4096, e), KVO_OK);
                EXPECT_EQ(e.function, kExchange);
                EXPECT_EQ(e.status, KVO_STATUS_DONE_ALT);
                EXPECT_EQ(device->Wait(false, 0, 4096, e), KVO_ERR_NO_EVENT);
                break;
            case Trouble::NoStatusWord:
                EXPECT_EQ(Completed(function, kSelectMf).status, KVO_STATUS_FAILED);
                break;
            case Trouble::CardPulled:
            case Trouble::ReaderUnplugged:
                world->Hold();
                ASSERT_EQ(Call(2, function, kSelectMf).status, KVO_STATUS_PENDING);
                ASSERT_TRUE(world->HeldTransmissions(1));
                if (c.trouble == Trouble::CardPulled)
                    world->Remove(kReader);
                else
                    world->Unplug(kReader);
                world->Release();
                ASSERT_EQ(device->Wait(true, 5000, 4096, e), KVO_OK);
                EXPECT_EQ(e.function, function);
                EXPECT_EQ(e.status, KVO_STATUS_FAILED);
                EXPECT_TRUE(e.data.empty());
                break;
            case Trouble::Hangs:
                world->Hold();
                ASSERT_EQ(Call(2, function, kSelectMf).status, KVO_STATUS_PENDING);
                ASSERT_TRUE(world->HeldTransmissions(1));
                // Past the give-up the next command finds the card given up
                // with the worker, and nobody waits for the hung one.
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
                EXPECT_EQ(Call(2, function, kSelectMf).status, KVO_STATUS_FAILED);
                world->Release();
                EXPECT_TRUE(Eventually([&] { return world->OpenConnections() == 0; }));
                EXPECT_EQ(device->Wait(false, 0, 4096, e), KVO_ERR_NO_EVENT);
                break;
            }
            EXPECT_EQ(LastError(), c.error);
            EXPECT_EQ(Powered(), c.powered);
        }
    }
}

TEST_F(PcscDevice, PoweredIsOneFromActivationToDeactivation)
{
    world->Insert(kReader, Card{kAtr});
    Open();
    // Read as a byte or a one-byte string, as property 46 and the protocol
    // are; no other form, and never written.
    EXPECT_EQ(HexOf(Get(2, kPowered, kByte).data), "00");
    EXPECT_EQ(HexOf(Get(2, kPowered, kBytes).data), "00");
    EXPECT_EQ(Get(2, kPowered, kInt32).code, KVO_ERR_BAD_ARGUMENT);
    EXPECT_EQ(Set(2, kPowered, kByte, {1}).code, KVO_ERR_NOT_SUPPORTED);

    ASSERT_EQ(Completed(kActivate).status, KVO_STATUS_DONE_ALT);
    EXPECT_EQ(HexOf(Get(2, kPowered, kBytes).data), "01");
    EXPECT_EQ(Powered(), 1);
    // A reset keeps it powered.
    ASSERT_EQ(Completed(kActivate).status, KVO_STATUS_DONE_ALT);
    EXPECT_EQ(Powered(), 1);
    ASSERT_EQ(Completed(kDeactivate).status, KVO_STATUS_DONE_ALT);
    EXPECT_EQ(Powered(), 0);
    // An empty slot, or one no reader serves, reads 0 rather than failing.
    for (uint8_t slot : {1, 2, 7}) {
        ASSERT_EQ(Call(2, kSelect, {slot}).status, KVO_STATUS_DONE);
        EXPECT_EQ(Powered(), 0) << int(slot);
    }
    // None of these reads went to the card.
    EXPECT_EQ(world->Log(),
              (std::vector<std::string>{"connect Reader A", "atr", "reset", "atr", "disconnect unpower"}));
}

TEST_F(PcscDevice, PoweredIsZeroOnceTheCardHasLeftAndTheReadChangesNothing)
{
    struct Case {
        const char *what;
        std::function<void(World &)> meanwhile;
    };
    const Case cases[] = {
        {"taken out", [](World &w) { w.Remove(kReader); }},
        // Another card, or the same one back: no longer the card powered.
        {"taken out and put back", [](World &w) { w.Insert(kReader, Card{kAtr}); }},
        {"the reader unplugged", [](World &w) { w.Unplug(kReader); }},
        {"pcscd stopped", [](World &w) { w.StopService(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        world = std::make_shared<World>();
        SetUp();
        world->Insert(kReader, Card{kAtr});
        Open();
        ASSERT_EQ(Completed(kActivate).status, KVO_STATUS_DONE_ALT);
        ASSERT_EQ(Powered(), 1);
        c.meanwhile(*world);
        EXPECT_EQ(Powered(), 0);
        // The read only looked: the interface has not yet learnt that the
        // card has gone (a status read or a command tells it).
        EXPECT_EQ(LastError(), vreader::SmartCardInterface::kNoError);
        EXPECT_EQ(Get(2, 56, kBytes).code, KVO_OK);
    }
}

// A SAM slot has a connection of its own, to its own reader: the card
// slot's activation, exchange and deactivation leave it connected.
TEST_F(PcscDevice, ASamSlotStaysPoweredWhileTheCardSlotComesAndGoes)
{
    Card sam{kSamAtr};
    sam.respond = [](const Bytes &command) {
        return command == kSelectMf ? Bytes{0x90, 0x00} : Bytes{0x5A, 0x90, 0x00};
    };
    world->Insert(kReader, Card{kAtr});
    world->Insert(kSamReader, sam);
    Open();
    ASSERT_EQ(Call(2, kSelect, {2}).status, KVO_STATUS_DONE);
    ASSERT_EQ(Completed(kActivate).status, KVO_STATUS_DONE_ALT);
    ASSERT_EQ(Completed(kExchange, kSelectMf).status, KVO_STATUS_DONE_ALT);

    ASSERT_EQ(Call(2, kSelect, {0}).status, KVO_STATUS_DONE);
    EXPECT_EQ(Powered(), 0);
    ASSERT_EQ(Completed(kActivate).status, KVO_STATUS_DONE_ALT);
    EXPECT_EQ(Powered(), 1);
    ASSERT_EQ(Completed(kExchange, kSelectMf).status, KVO_STATUS_DONE_ALT);
    ASSERT_EQ(Completed(kDeactivate).status, KVO_STATUS_DONE_ALT);
    EXPECT_EQ(Powered(), 0);
    // The card slot's card taken out as well.
    world->Remove(kReader);
    EXPECT_EQ(TransportStatus(), 0x00);

    ASSERT_EQ(Call(2, kSelect, {2}).status, KVO_STATUS_DONE);
    EXPECT_EQ(Powered(), 1);
    EXPECT_EQ(world->OpenConnections(), 1u);
    const DeviceEvent read = Completed(kExchange, {0x00, 0xB0, 0x00, 0x00, 0x01});
    EXPECT_EQ(read.status, KVO_STATUS_DONE_ALT);
    EXPECT_EQ(HexOf(read.data), "5A9000");
    // One connection each, and only the card slot's was ended.
    const std::vector<std::string> log = world->Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "connect SAM reader"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "connect Reader A"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "disconnect unpower"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "disconnect"), 0);
}

} // namespace
