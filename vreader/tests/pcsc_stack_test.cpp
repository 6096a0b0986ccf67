// The PC/SC instances on a real PC/SC stack, through the library's C
// interface: pcscd with vpcd's reader, and a demo card put in it by
// vreader-vicc. Skipped where that stack is not running
// (scripts/pcscd-test-env.sh starts one). PC/SC runs in real time: every
// wait here is bounded and short.

#include "card/chipcard.h"
#include "cardsource.h"
#include "config/builtinconfig.h"
#include "kvo/kvoapi.h"
#include "pcsc/contactlessdata.h"
#include "pcsc_stack.h"
#include "picc.h"

#include <kvo_atr/record.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vreader::Bytes;
using vreader::HexOf;

constexpr int32_t kInt32 = 1, kText = 2, kBytes = 4, kOnce = 0;
constexpr int32_t kSelect = 134, kActivate = 128, kExchange = 133, kDeactivate = 129;
constexpr int32_t kExchangeAsGiven = 135, kPowered = 65, kByte = 3;

// A configuration of one virtual instance: whatever the user's is, the
// PC/SC instances follow it.
const char kConfig[] = R"({
  "models": [ { "name": "Tolvane M2", "transport": "motorised" } ],
  "instances": [ { "name": "Virtual_One", "model": "Tolvane M2" } ]
})";

struct Outcome {
    int32_t code = 0;
    int32_t status = 0;
    Bytes data;
};

class PcscStack : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(KvoLoadConfigText(kConfig), KVO_OK);
        if (const std::string why = pcsc_stack::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        turn_.emplace();
        ASSERT_EQ(KvoOpen(pcsc_stack::VpcdInstance().c_str(), &handle_), KVO_OK);
        // The card of an earlier test has gone.
        ASSERT_TRUE(pcsc_stack::WithinRealTime(5s, [&] { return Status() == 0x00; }));
    }
    void TearDown() override
    {
        card.Pull();
        tapped.Pull();
        if (handle_)
            KvoClose(handle_);
        KvoReloadConfig(nullptr);
    }

    Outcome Get(int32_t component, int32_t property, int32_t form)
    {
        KvoRequest r = Request();
        r.Component = component;
        r.PropertyId = property;
        r.PropertyType = form;
        Outcome o;
        o.code = KvoGet(handle_, &r);
        o.data.assign(out_, out_ + (o.code == KVO_OK ? r.OutLength : 0));
        return o;
    }
    int32_t Status()
    {
        const Outcome o = Get(130, 0, kInt32);
        return o.code == KVO_OK ? vreader::Int32Of(o.data) : -1;
    }
    // A smart-card command as the program sends it: the call, and for a
    // pending one its completion, waited for up to 5 s.
    Outcome Send(int32_t function, const Bytes &input = {})
    {
        KvoRequest r = Request();
        r.Component = 2;
        r.Function = function;
        r.InData = input.data();
        r.InLength = static_cast<int32_t>(input.size());
        Outcome o;
        o.code = KvoCall(handle_, &r);
        if (o.code == KVO_OK && r.Status == KVO_STATUS_PENDING) {
            r.Control = 1;
            r.Timeout = 5000;
            o.code = KvoWait(handle_, &r);
            EXPECT_EQ(r.Function, function);
        }
        o.status = r.Status;
        o.data.assign(out_, out_ + (o.code == KVO_OK ? r.OutLength : 0));
        return o;
    }
    bool Insert(const std::vector<std::string> &arguments)
    {
        return card.Insert(arguments) && pcsc_stack::WithinRealTime(5s, [&] { return Status() == 0x03; });
    }
    // One poll as the program makes it: a notification's data, if one came.
    std::optional<Bytes> Poll()
    {
        KvoRequest r = Request();
        r.Control = 0;
        r.Timeout = 0;
        if (KvoWait(handle_, &r) != KVO_OK || r.Status != 0)
            return std::nullopt;
        EXPECT_EQ(r.Component, 14);
        return Bytes(out_, out_ + r.OutLength);
    }
    // The notifications of `limit` of polling, every 20 ms.
    std::vector<Bytes> Taps(std::chrono::milliseconds limit)
    {
        std::vector<Bytes> taps;
        pcsc_stack::WithinRealTime(limit, [&] {
            if (auto data = Poll())
                taps.push_back(std::move(*data));
            return false;
        });
        return taps;
    }
    // The first notification within 5 s.
    std::optional<Bytes> NextTap()
    {
        std::optional<Bytes> tap;
        pcsc_stack::WithinRealTime(5s, [&] { return (tap = Poll()).has_value(); });
        return tap;
    }
    static Bytes ItemsOf(const char *picc)
    {
        const auto card = vreader::vicc::PiccOf(picc);
        return card ? vreader::pcsc::TapItems(card->atr, card->uid, card->ats) : Bytes{};
    }

    pcsc_stack::VirtualCard card;
    pcsc_stack::VirtualCard tapped{pcsc_stack::VpcdFieldPort()};

private:
    KvoRequest Request()
    {
        KvoRequest r{};
        r.OutData = out_;
        r.OutCapacity = sizeof out_;
        return r;
    }

    std::optional<pcsc_stack::ReaderTurn> turn_;
    int32_t handle_ = 0;
    uint8_t out_[4096] = {};
};

TEST_F(PcscStack, TheReaderIsListedAfterTheConfiguredInstancesAndShowsItsCard)
{
    std::vector<std::string> names;
    uint8_t out[512];
    KvoRequest r{};
    r.OutData = out;
    r.OutCapacity = sizeof out;
    while (KvoEnum(&r) == KVO_OK)
        names.emplace_back(reinterpret_cast<const char *>(out));
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names.front(), "Virtual_One");
    EXPECT_NE(std::find(names.begin() + 1, names.end(), pcsc_stack::VpcdInstance()), names.end());

    int32_t other = 0;
    EXPECT_EQ(KvoOpen("PCSC: no such reader", &other), KVO_ERR_NO_DEVICE);
    EXPECT_EQ(Get(0, 0, kText).data, vreader::TextBytes("PC/SC Reader"));

    EXPECT_EQ(Status(), 0x00);
    ASSERT_TRUE(Insert({"chip_id"}));
    card.Pull();
    EXPECT_TRUE(pcsc_stack::WithinRealTime(5s, [&] { return Status() == 0x00; }));
}

TEST_F(PcscStack, TheReadersPcscdListsAreReportedAsTheInstancesTheyMake)
{
    std::vector<char> text(4096, 'x');
    ASSERT_EQ(KvoPcscReaders(text.data(), static_cast<int32_t>(text.size())), KVO_OK);
    // Names ended by a zero byte each, the list by an empty one.
    std::vector<std::string> names;
    const char *at = text.data();
    for (; *at; at += std::strlen(at) + 1)
        names.emplace_back(at);
    EXPECT_NE(std::find(names.begin(), names.end(), pcsc_stack::VpcdInstance()), names.end());
    for (const std::string &name : names)
        EXPECT_EQ(name.rfind("PCSC: ", 0), 0u) << name;

    // The list fits its own length exactly; one byte less and nothing is written.
    const auto size = static_cast<int32_t>(at - text.data() + 1);
    EXPECT_EQ(KvoPcscReaders(text.data(), size), KVO_OK);
    std::vector<char> small(static_cast<size_t>(size - 1), 'x');
    EXPECT_EQ(KvoPcscReaders(small.data(), size - 1), KVO_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(small, std::vector<char>(small.size(), 'x'));
}

struct Mode {
    const char *name;
    std::vector<std::string> options;
};

void PrintTo(const Mode &mode, std::ostream *os)
{
    *os << mode.name;
}

class PcscStackCard : public PcscStack, public ::testing::WithParamInterface<Mode> {};

TEST_P(PcscStackCard, ServesTheDemoCardAsTheVirtualReaderDoes)
{
    std::vector<std::string> arguments = GetParam().options;
    arguments.push_back("chip_id");
    ASSERT_TRUE(Insert(arguments));

    const vreader::ChipRef chip = vreader::vicc::ChipOfCard(vreader::BuiltinConfigText(), "chip_id");
    vreader::ChipCard reference(chip);
    ASSERT_EQ(Send(kSelect, {0}).status, KVO_STATUS_DONE);
    const Outcome activated = Send(kActivate);
    ASSERT_EQ(activated.code, KVO_OK);
    EXPECT_EQ(activated.status, KVO_STATUS_DONE_ALT);
    EXPECT_EQ(HexOf(activated.data), HexOf(chip->atr));
    // The protocol pcscd negotiated, one the ATR offers (pcsc-lite takes
    // T=1 where the card offers both).
    const Bytes record = kvo::atr::ParameterRecordForAtr(chip->atr);
    const Bytes protocol = Get(2, 56, kBytes).data;
    ASSERT_EQ(protocol.size(), 1u);
    ASSERT_LE(protocol[0], 1);
    EXPECT_EQ(record[kvo::atr::offset::kT0Offered + protocol[0]], 1);
    EXPECT_EQ(Get(2, 58, kInt32).data, vreader::Int32Bytes(kvo::atr::ClockCyclesPerBit(chip->atr)));
    EXPECT_EQ(Get(2, 64, kBytes).data, record);

    // The name and the whole photo, as the program reads them.
    std::vector<Bytes> commands = {{0x00, 0xA4, 0x02, 0x0C, 0x02, 0x00, 0x01},
                                   {0x00, 0xB0, 0x81, 0x00, 0x64},
                                   {0x00, 0xA4, 0x02, 0x0C, 0x02, 0x00, 0x09},
                                   {0x00, 0xB0, 0x00, 0x00, 0x02}};
    for (const Bytes &command : commands) {
        const Outcome o = Send(kExchange, command);
        EXPECT_EQ(o.status, KVO_STATUS_DONE_ALT) << HexOf(command);
        EXPECT_EQ(HexOf(o.data), HexOf(reference.Respond(command))) << HexOf(command);
    }
    const Bytes length = reference.Respond(commands.back());
    size_t left = static_cast<size_t>(length[0] << 8 | length[1]);
    for (size_t offset = 2; left > 0;) {
        const size_t n = std::min<size_t>(left, 112);
        const Bytes chunk = {0x00, 0xB0, static_cast<uint8_t>(offset >> 8), static_cast<uint8_t>(offset),
                             static_cast<uint8_t>(n)};
        const Outcome o = Send(kExchange, chunk);
        ASSERT_EQ(o.status, KVO_STATUS_DONE_ALT) << "offset " << offset;
        ASSERT_EQ(HexOf(o.data), HexOf(reference.Respond(chunk))) << "offset " << offset;
        offset += n;
        left -= n;
    }
    EXPECT_EQ(Send(kDeactivate).status, KVO_STATUS_DONE_ALT);
    EXPECT_EQ(Get(2, 56, kBytes).code, KVO_ERR_NO_DEVICE);
}

INSTANTIATE_TEST_SUITE_P(Pcsc, PcscStackCard,
                         ::testing::Values(Mode{"AtOnce", {}}, Mode{"GetResponse", {"--get-response"}},
                                           Mode{"ResendLe", {"--resend-le"}}),
                         [](const ::testing::TestParamInfo<Mode> &param_info) {
                             return std::string(param_info.param.name);
                         });

TEST_F(PcscStack, ACardPulledMidCommandFailsItAndTheNextIsServed)
{
    ASSERT_TRUE(Insert({"--pull-after", "2", "chip_id"}));
    ASSERT_EQ(Send(kSelect, {0}).status, KVO_STATUS_DONE);
    ASSERT_EQ(Send(kActivate).status, KVO_STATUS_DONE_ALT);
    const Bytes selectPhoto = {0x00, 0xA4, 0x02, 0x0C, 0x02, 0x00, 0x09};
    EXPECT_EQ(Send(kExchange, selectPhoto).status, KVO_STATUS_DONE_ALT);
    // The card leaves as the second command reaches it.
    const Outcome pulled = Send(kExchange, {0x00, 0xB0, 0x00, 0x00, 0x02});
    EXPECT_EQ(pulled.code, KVO_OK);
    EXPECT_EQ(pulled.status, KVO_STATUS_FAILED);
    EXPECT_TRUE(pulled.data.empty());
    EXPECT_NE(vreader::Int32Of(Get(2, 0, kOnce).data), 0);
    EXPECT_TRUE(pcsc_stack::WithinRealTime(5s, [&] { return Status() == 0x00; }));
    EXPECT_TRUE(pcsc_stack::WithinRealTime(2s, [&] { return card.Ended(); }));

    ASSERT_TRUE(Insert({"chip_t1"}));
    const Outcome activated = Send(kActivate);
    EXPECT_EQ(activated.status, KVO_STATUS_DONE_ALT);
    EXPECT_EQ(Get(2, 56, kBytes).data, Bytes{1});
    EXPECT_EQ(Send(kExchange, selectPhoto).status, KVO_STATUS_DONE_ALT);
}

// Through pcscd and vpcd, 135 hands on the card's 61xx as the card said it
// and the caller's own GET RESPONSE fetches the data; 133 still joins.
TEST_F(PcscStack, AnExchangeAsGivenPassesTheCards61xxThrough)
{
    ASSERT_TRUE(Insert({"--get-response", "chip_id"}));
    vreader::ChipCard reference(vreader::vicc::ChipOfCard(vreader::BuiltinConfigText(), "chip_id"));
    ASSERT_EQ(Send(kSelect, {0}).status, KVO_STATUS_DONE);
    EXPECT_EQ(Get(2, kPowered, kByte).data, Bytes{0});
    ASSERT_EQ(Send(kActivate).status, KVO_STATUS_DONE_ALT);
    EXPECT_EQ(Get(2, kPowered, kByte).data, Bytes{1});
    // A reset is no new card to pcscd: still powered.
    ASSERT_EQ(Send(kActivate).status, KVO_STATUS_DONE_ALT);
    EXPECT_EQ(Get(2, kPowered, kByte).data, Bytes{1});

    const Bytes selectRecord = {0x00, 0xA4, 0x02, 0x0C, 0x02, 0x00, 0x01};
    const Bytes readRecord = {0x00, 0xB0, 0x81, 0x00, 0x64};
    reference.Respond(selectRecord);
    const Bytes record = reference.Respond(readRecord);
    EXPECT_EQ(HexOf(Send(kExchangeAsGiven, selectRecord).data), "9000");
    const Outcome announced = Send(kExchangeAsGiven, readRecord);
    EXPECT_EQ(announced.status, KVO_STATUS_DONE_ALT);
    EXPECT_EQ(HexOf(announced.data), "6164");
    EXPECT_EQ(HexOf(Send(kExchangeAsGiven, {0x00, 0xC0, 0x00, 0x00, 0x64}).data), HexOf(record));
    EXPECT_EQ(HexOf(Send(kExchange, readRecord).data), HexOf(record));

    EXPECT_EQ(Send(kDeactivate).status, KVO_STATUS_DONE_ALT);
    EXPECT_EQ(Get(2, kPowered, kByte).data, Bytes{0});
}

// A reply longer than the caller's 4096 bytes: the wait for it says so
// once, and it does not stand in the way of any later wait or command.
TEST_F(PcscStack, AReplyTooLongForTheCallerIsToldOnceAndTheNextCommandIsServed)
{
    ASSERT_TRUE(Insert({"--long-reply", "2", "chip_id"}));
    ASSERT_EQ(Send(kSelect, {0}).status, KVO_STATUS_DONE);
    ASSERT_EQ(Send(kActivate).status, KVO_STATUS_DONE_ALT);
    const Bytes selectRecord = {0x00, 0xA4, 0x02, 0x0C, 0x02, 0x00, 0x01};
    ASSERT_EQ(Send(kExchange, selectRecord).status, KVO_STATUS_DONE_ALT);
    EXPECT_EQ(Send(kExchange, {0x00, 0xB0, 0x81, 0x00, 0x64}).code, KVO_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(Poll(), std::nullopt);

    const Outcome next = Send(kExchange, selectRecord);
    EXPECT_EQ(next.code, KVO_OK);
    EXPECT_EQ(next.status, KVO_STATUS_DONE_ALT);
    EXPECT_EQ(HexOf(next.data), "9000");
    EXPECT_EQ(Send(kDeactivate).status, KVO_STATUS_DONE_ALT);
}

} // namespace

namespace {

TEST_F(PcscStack, TheSecondReaderIsTheFieldOfTheFirstAndEachTapIsOneNotification)
{
    EXPECT_FALSE(pcsc_stack::Listed("PCSC: Virtual PCD 00 01"));
    EXPECT_TRUE(Taps(500ms).empty());

    ASSERT_TRUE(tapped.Insert({"picc_classic_1k"}));
    const auto first = NextTap();
    ASSERT_TRUE(first);
    EXPECT_EQ(HexOf(*first), HexOf(ItemsOf("picc_classic_1k")));
    // The field is no card slot.
    EXPECT_EQ(Status(), 0x00);
    // Left on the reader: no more.
    EXPECT_TRUE(Taps(1500ms).empty());

    for (const char *picc : {"picc_ultralight", "picc_iso14443_4"}) {
        ASSERT_TRUE(tapped.Insert({picc}));
        const auto tap = NextTap();
        ASSERT_TRUE(tap) << picc;
        EXPECT_EQ(HexOf(*tap), HexOf(ItemsOf(picc))) << picc;
    }
}

TEST_F(PcscStack, ACardTakenAwayWhileItsIdentifierIsReadGivesNoNotification)
{
    // The card leaves as GET DATA reaches it (the polls have it read).
    ASSERT_TRUE(tapped.Insert({"--pull-after", "1", "picc_classic_1k"}));
    EXPECT_TRUE(Taps(3s).empty());
    EXPECT_TRUE(tapped.Ended());

    ASSERT_TRUE(tapped.Insert({"picc_classic_1k"}));
    const auto tap = NextTap();
    ASSERT_TRUE(tap);
    EXPECT_EQ(HexOf(*tap), HexOf(ItemsOf("picc_classic_1k")));
}

TEST_F(PcscStack, AContactCardAndATapAreServedTogether)
{
    ASSERT_TRUE(Insert({"chip_id"}));
    ASSERT_EQ(Send(kSelect, {0}).status, KVO_STATUS_DONE);
    ASSERT_EQ(Send(kActivate).status, KVO_STATUS_DONE_ALT);
    ASSERT_TRUE(tapped.Insert({"picc_ultralight"}));
    const auto tap = NextTap();
    ASSERT_TRUE(tap);
    EXPECT_EQ(HexOf(*tap), HexOf(ItemsOf("picc_ultralight")));
    const Outcome selected = Send(kExchange, {0x00, 0xA4, 0x02, 0x0C, 0x02, 0x00, 0x01});
    EXPECT_EQ(selected.status, KVO_STATUS_DONE_ALT);
    EXPECT_EQ(HexOf(selected.data), "9000");
    EXPECT_EQ(Send(kDeactivate).status, KVO_STATUS_DONE_ALT);
    EXPECT_EQ(Status(), 0x03);
}

} // namespace
