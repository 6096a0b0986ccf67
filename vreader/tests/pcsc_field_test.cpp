// The contactless field of a PC/SC instance, on a stand-in for pcscd: a
// card held to it is one notification with its identifier, however long
// it stays; taken away and back it is another; a card that leaves while
// its identifier is read, or whose identifier cannot be read, gives none.
// The contact slot of the same instance goes on as before.

#include "pcsc/contactlessdata.h"
#include "pcsc/pcscdevice.h"
#include "pcsc_fake.h"

#include "kvo/kvoapi.h"
#include "model/smartcardinterface.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using pcsc_fake::Card;
using pcsc_fake::World;
using vreader::Bytes;
using vreader::Command;
using vreader::DeviceEvent;
using vreader::Reply;
using vreader::pcsc::Device;
using vreader::pcsc::Readers;

constexpr int32_t kInt32 = 1, kOnce = 0;
constexpr int32_t kActivate = 128;

const char kContact[] = "Dual Reader 00 00";
const char kField[] = "Dual Reader 00 01";
const Bytes kContactAtr = {0x3B, 0x95, 0x18, 0x80, 0x31, 0xFE, 0x45, 0x80, 0x31, 0x80, 0x65, 0xB0, 0x63};
const Bytes kClassicAtr = {0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00,
                           0x03, 0x06, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x6A};
const Bytes kIsoAtr = {0x3B, 0x81, 0x80, 0x01, 0x80, 0x80};
const Bytes kUid = {0x5A, 0x3C, 0x91, 0xE2};
const Bytes kAts = {0x06, 0x75, 0x77, 0x81, 0x02, 0x80};

// A contactless card as a reader presents it: GET DATA answers its
// identifier and, when it has one, its ATS; everything else 6A 81.
Card Tapped(Bytes atr, Bytes uid, std::optional<Bytes> ats = std::nullopt)
{
    Card card{std::move(atr), vreader::pcsc::kT1};
    card.respond = [uid = std::move(uid), ats = std::move(ats)](const Bytes &command) {
        Bytes reply;
        if (command == vreader::pcsc::kGetUid)
            reply = uid;
        else if (command == vreader::pcsc::kGetAts && ats)
            reply = *ats;
        else
            return Bytes{0x6A, 0x81};
        reply.push_back(0x90);
        reply.push_back(0x00);
        return reply;
    };
    return card;
}

class PcscField : public ::testing::Test {
protected:
    void SetUp() override
    {
        world->Plug(kContact);
        world->Plug(kField);
    }

    void Open(Readers readers = Readers{kContact, kField, {}})
    {
        int32_t code = -1;
        device = Device::Open(pcsc_fake::ConnectorTo(world), std::move(readers), code);
        ASSERT_EQ(code, KVO_OK);
        ASSERT_TRUE(device);
    }

    // The next notification within a few seconds; none when the field has
    // nothing to report.
    std::optional<DeviceEvent> Notification()
    {
        DeviceEvent e;
        if (device->Wait(false, 5000, 4096, e) != KVO_OK)
            return std::nullopt;
        EXPECT_FALSE(e.completion);
        EXPECT_EQ(e.component, 14);
        EXPECT_EQ(e.status, KVO_STATUS_DONE);
        return e;
    }
    // A poll as the program makes it: no waiting.
    bool PollFindsNothing()
    {
        DeviceEvent e;
        return device->Wait(false, 0, 4096, e) == KVO_ERR_NO_EVENT;
    }
    Reply Call(int32_t component, int32_t function, Bytes input = {})
    {
        Command c;
        c.component = component;
        c.function = function;
        c.input = std::move(input);
        return device->Call(c);
    }
    int32_t TransportStatus()
    {
        Command c;
        c.component = 130;
        c.form = kInt32;
        const Reply r = device->Get(c);
        return r.code == KVO_OK ? vreader::Int32Of(r.data) : -r.code;
    }

    std::shared_ptr<World> world = std::make_shared<World>();
    std::shared_ptr<Device> device;
};

TEST_F(PcscField, ATapIsOneNotificationWithTheCardsIdentifier)
{
    Open();
    EXPECT_TRUE(PollFindsNothing());
    world->Insert(kField, Tapped(kClassicAtr, kUid));
    const auto tap = Notification();
    ASSERT_TRUE(tap);
    EXPECT_EQ(tap->data, vreader::pcsc::TapItems(kClassicAtr, kUid, std::nullopt));
    // Read and left as it is: the connection is closed, the card not unpowered.
    EXPECT_EQ(world->Log(), (std::vector<std::string>{"connect Dual Reader 00 01", "atr",
                                                      "transmit FFCA000000", "disconnect"}));
    // The field is no card slot.
    EXPECT_EQ(TransportStatus(), 0x00);

    // Left on the reader: still the one tap.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(PollFindsNothing()) << i;
    EXPECT_FALSE(Notification());

    // Taken away and back: another.
    world->Remove(kField);
    EXPECT_TRUE(PollFindsNothing());
    world->Insert(kField, Tapped(kClassicAtr, {0x04, 0x6B, 0x2F, 0x9A, 0xC1, 0x58, 0x80}));
    const auto second = Notification();
    ASSERT_TRUE(second);
    ASSERT_GE(second->data.size(), 10u);
    EXPECT_EQ(Bytes(second->data.end() - 10, second->data.end()),
              (Bytes{0xDF, 0x0D, 0x07, 0x04, 0x6B, 0x2F, 0x9A, 0xC1, 0x58, 0x80}));
}

TEST_F(PcscField, ACardTakenAwayAndBackBetweenTwoLooksIsAnotherTap)
{
    Open();
    world->Insert(kField, Tapped(kClassicAtr, kUid));
    ASSERT_TRUE(Notification());
    world->Remove(kField);
    world->Insert(kField, Tapped(kClassicAtr, kUid));
    EXPECT_TRUE(Notification());
}

TEST_F(PcscField, AnIso14443Part4CardIsDescribedByItsAts)
{
    struct Case {
        const char *what;
        std::optional<Bytes> ats;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"the reader keeps the ATS", kAts, {"transmit FFCA000000", "transmit FFCA010000"}},
        {"the reader has no ATS to give", std::nullopt, {"transmit FFCA000000", "transmit FFCA010000"}},
    };
    for (const Case &c : cases) {
        world = std::make_shared<World>();
        SetUp();
        Open();
        world->Insert(kField, Tapped(kIsoAtr, kUid, c.ats));
        const auto tap = Notification();
        ASSERT_TRUE(tap) << c.what;
        EXPECT_EQ(tap->data, vreader::pcsc::TapItems(kIsoAtr, kUid, c.ats)) << c.what;
        std::vector<std::string> transmitted;
        for (const std::string &line : world->Log())
            if (line.rfind("transmit", 0) == 0)
                transmitted.push_back(line);
        EXPECT_EQ(transmitted, c.log) << c.what;
    }
}

TEST_F(PcscField, ACardLeavingWhileItsIdentifierIsReadGivesNoNotification)
{
    Open();
    world->Hold();
    world->Insert(kField, Tapped(kClassicAtr, kUid));
    EXPECT_TRUE(PollFindsNothing());
    ASSERT_TRUE(world->HeldTransmissions(1));
    world->Remove(kField);
    world->Release();
    EXPECT_FALSE(Notification());
    EXPECT_TRUE(PollFindsNothing());
    EXPECT_EQ(world->OpenConnections(), 0u);

    // The next tap is read as usual.
    world->Insert(kField, Tapped(kClassicAtr, kUid));
    EXPECT_TRUE(Notification());
}

TEST_F(PcscField, ACardWhoseIdentifierCannotBeReadGivesNoNotification)
{
    Open();
    Card mute = Tapped(kClassicAtr, kUid);
    mute.mute = true;
    Card refusing = Tapped(kClassicAtr, kUid);
    refusing.respond = [](const Bytes &) { return Bytes{0x6A, 0x81}; };
    Card cut = Tapped(kClassicAtr, kUid);
    cut.respond = [](const Bytes &) { return Bytes{0x5A, 0x3C}; };
    for (const Card *card : {&mute, &refusing, &cut}) {
        world->Insert(kField, *card);
        EXPECT_FALSE(Notification());
        world->Remove(kField);
        EXPECT_TRUE(PollFindsNothing());
    }
}

TEST_F(PcscField, TheContactSlotAndTheFieldServeTheirCardsSideBySide)
{
    world->Insert(kContact, Card{kContactAtr});
    Open();
    EXPECT_EQ(TransportStatus(), 0x03);
    ASSERT_EQ(Call(2, kActivate).status, KVO_STATUS_PENDING);
    world->Insert(kField, Tapped(kClassicAtr, kUid));
    // A completions-only wait leaves the tap's notification queued.
    DeviceEvent e;
    ASSERT_EQ(device->Wait(true, 5000, 4096, e), KVO_OK);
    EXPECT_EQ(e.component, 2);
    EXPECT_EQ(e.data, kContactAtr);
    EXPECT_TRUE(Notification());
    EXPECT_EQ(TransportStatus(), 0x03);
}

TEST_F(PcscField, TheUnitsCommandIsTakenAndChangesNothing)
{
    Open();
    EXPECT_EQ(Call(14, 129, {0x3E, 0xDF, 0x7E, 0x01, 0x01}).status, KVO_STATUS_DONE);
    EXPECT_EQ(Call(14, 129, {0x3E, 0xDF, 0x7E, 0x01, 0x03}).status, KVO_STATUS_DONE);
    EXPECT_EQ(Call(14, 129, {0x3E, 0xDF, 0x7E, 0x01}).code, KVO_ERR_BAD_ARGUMENT);
    EXPECT_EQ(Call(14, 129, {0x3E, 0xDF, 0x7E, 0x01, 0x02}).code, KVO_ERR_BAD_ARGUMENT);
    EXPECT_TRUE(world->Log().empty());
    // Still watching.
    world->Insert(kField, Tapped(kClassicAtr, kUid));
    EXPECT_TRUE(Notification());
}

TEST_F(PcscField, AContactlessOnlyReaderHasAnEmptyCardSlot)
{
    world->Unplug(kContact);
    Open(Readers{"", kField, {}});
    EXPECT_EQ(device->Reader(), kField);
    world->Insert(kField, Tapped(kClassicAtr, kUid));
    EXPECT_EQ(TransportStatus(), 0x00);
    EXPECT_TRUE(Notification());
    ASSERT_EQ(Call(2, kActivate).status, KVO_STATUS_FAILED);
    Command c;
    c.component = 2;
    c.form = kOnce;
    EXPECT_EQ(vreader::Int32Of(device->Get(c).data), vreader::SmartCardInterface::kNoChip);
    // Its reader unplugged: the status read fails, as for a contact reader.
    world->Unplug(kField);
    EXPECT_EQ(TransportStatus(), -KVO_ERR_NO_DEVICE);
}

TEST_F(PcscField, AFieldWhoseReaderIsGoneSeesNoCard)
{
    world->Unplug(kField);
    Open();
    EXPECT_TRUE(PollFindsNothing());
    EXPECT_EQ(TransportStatus(), 0x00);
}

} // namespace
