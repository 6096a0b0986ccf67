// The demo card as vreader-vicc serves it to vpcd: the same ATR and the
// same answers as in the virtual reader, vpcd's control codes, the T=0
// test modes (which a PC/SC exchange still reads whole) and the card that
// leaves in the middle.

#include "card/chipcard.h"
#include "cardsource.h"
#include "config/builtinconfig.h"
#include "pcsc/exchange.h"
#include "virtualicc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vreader::Bytes;
using vreader::ChipCard;
using vreader::ChipRef;
using vreader::HexOf;
using vreader::vicc::Modes;
using vreader::vicc::VirtualIcc;
using Step = VirtualIcc::Step;

constexpr uint8_t kPowerOff = 0, kPowerOn = 1, kReset = 2, kGetAtr = 4;

ChipRef Builtin(const std::string &id)
{
    return vreader::vicc::ChipOfCard(vreader::BuiltinConfigText(), id);
}

// What the program sends for a card's name and photo, chunk by chunk.
std::vector<Bytes> CardholderCommands()
{
    std::vector<Bytes> commands = {{0x00, 0xA4, 0x02, 0x0C, 0x02, 0x00, 0x01},
                                   {0x00, 0xB0, 0x81, 0x00, 0x64},
                                   {0x00, 0xA4, 0x02, 0x0C, 0x02, 0x00, 0x09},
                                   {0x00, 0xB0, 0x00, 0x00, 0x02}};
    // Twenty chunks: within the photo of every demo card.
    for (int offset = 2; offset < 2 + 20 * 112; offset += 112)
        commands.push_back(
            {0x00, 0xB0, static_cast<uint8_t>(offset >> 8), static_cast<uint8_t>(offset & 0xFF), 0x70});
    // And some that fail, as the card answers them.
    commands.push_back({0x00, 0xA4, 0x02, 0x0C, 0x02, 0x12, 0x34});
    commands.push_back({0x80, 0xB0, 0x00, 0x00, 0x02});
    commands.push_back({0x00, 0xB0, 0x00});
    return commands;
}

TEST(VirtualIcc, GivesItsAtrAndAnswersAsTheVirtualReadersCard)
{
    const ChipRef chip = Builtin("chip_id");
    VirtualIcc icc(chip, Modes{});
    Bytes answer;
    EXPECT_EQ(icc.Handle({kPowerOn}, answer), Step::Silent);
    ASSERT_EQ(icc.Handle({kGetAtr}, answer), Step::Answer);
    EXPECT_EQ(HexOf(answer), "3B95188031FE45803180"
                             "61B067");

    ChipCard reference(chip);
    for (const Bytes &command : CardholderCommands()) {
        ASSERT_EQ(icc.Handle(command, answer), Step::Answer);
        EXPECT_EQ(HexOf(answer), HexOf(reference.Respond(command))) << HexOf(command);
    }
}

TEST(VirtualIcc, AResetOrPowerCycleStartsTheChipAfresh)
{
    VirtualIcc icc(Builtin("chip_id"), Modes{});
    const Bytes selectPhoto = {0x00, 0xA4, 0x02, 0x0C, 0x02, 0x00, 0x09};
    const Bytes readCurrent = {0x00, 0xB0, 0x00, 0x00, 0x02};
    Bytes answer;
    for (const uint8_t control : {kReset, kPowerOff, kPowerOn}) {
        ASSERT_EQ(icc.Handle(selectPhoto, answer), Step::Answer);
        EXPECT_EQ(icc.Handle({control}, answer), Step::Silent);
        if (control == kPowerOff)
            icc.Handle({kPowerOn}, answer);
        ASSERT_EQ(icc.Handle(readCurrent, answer), Step::Answer);
        EXPECT_EQ(HexOf(answer), "6986") << "no file selected after control " << int(control);
    }
}

TEST(VirtualIcc, AMuteChipHasNoAtrToGive)
{
    VirtualIcc icc(Builtin("chip_mute"), Modes{});
    Bytes answer{1};
    ASSERT_EQ(icc.Handle({kGetAtr}, answer), Step::Answer);
    EXPECT_TRUE(answer.empty());
}

struct ModeCase {
    const char *name;
    Modes modes;
    const char *firstReadAnswer; // its raw answer to the 100-byte record read; null: the record
};

void PrintTo(const ModeCase &mode, std::ostream *os)
{
    *os << mode.name;
}

class VirtualIccModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(VirtualIccModes, AT0ExchangeStillReadsEverythingWhole)
{
    const ChipRef chip = Builtin("chip_id");
    VirtualIcc icc(chip, GetParam().modes);
    ChipCard reference(chip);
    Bytes answer;
    icc.Handle({kPowerOn}, answer);

    const std::vector<Bytes> commands = CardholderCommands();
    ASSERT_EQ(icc.Handle(commands[0], answer), Step::Answer);
    reference.Respond(commands[0]);
    ASSERT_EQ(icc.Handle(commands[1], answer), Step::Answer);
    if (GetParam().firstReadAnswer)
        EXPECT_EQ(HexOf(answer), GetParam().firstReadAnswer);
    else
        EXPECT_EQ(HexOf(answer), HexOf(reference.Respond(commands[1])));
    reference = ChipCard(chip);
    // The refused or announced read, completed as a PC/SC exchange does.
    icc = VirtualIcc(chip, GetParam().modes);
    icc.Handle({kPowerOn}, answer);
    for (const Bytes &command : commands) {
        Bytes whole;
        const auto result = vreader::pcsc::ExchangeApdu(
            command,
            [&](const Bytes &c, Bytes &reply) {
                return icc.Handle(c, reply) == Step::Answer ? vreader::pcsc::Result::Ok
                                                            : vreader::pcsc::Result::Failed;
            },
            whole);
        ASSERT_EQ(result, vreader::pcsc::Result::Ok) << HexOf(command);
        EXPECT_EQ(HexOf(whole), HexOf(reference.Respond(command))) << HexOf(command);
    }
}

INSTANTIATE_TEST_SUITE_P(Pcsc, VirtualIccModes,
                         ::testing::Values(ModeCase{"AtOnce", Modes{}, nullptr},
                                           ModeCase{"GetResponse", Modes{true, false, 0}, "6164"},
                                           ModeCase{"ResendLe", Modes{false, true, 0}, "6C64"}),
                         [](const ::testing::TestParamInfo<ModeCase> &param_info) {
                             return std::string(param_info.param.name);
                         });

TEST(VirtualIcc, LeavesWhenTheNthCommandArrives)
{
    VirtualIcc icc(Builtin("chip_id"), Modes{false, false, 3});
    Bytes answer;
    const Bytes selectMf = {0x00, 0xA4, 0x00, 0x0C};
    EXPECT_EQ(icc.Handle(selectMf, answer), Step::Answer);
    EXPECT_EQ(icc.Handle({kReset}, answer), Step::Silent); // control codes do not count
    EXPECT_EQ(icc.Handle({kGetAtr}, answer), Step::Answer);
    EXPECT_EQ(icc.Handle(selectMf, answer), Step::Answer);
    EXPECT_EQ(icc.Handle(selectMf, answer), Step::Leave);
}

// Command N gets a reply longer than any caller's buffer, in 61xx parts that
// a PC/SC exchange joins; the commands around it are answered as usual.
TEST(VirtualIcc, GivesALongReplyToTheNthCommand)
{
    const ChipRef chip = Builtin("chip_id");
    Modes modes;
    modes.longReply = 2;
    VirtualIcc icc(chip, modes);
    ChipCard reference(chip);
    Bytes answer;
    icc.Handle({kPowerOn}, answer);
    const std::vector<Bytes> commands = CardholderCommands();
    std::vector<Bytes> replies;
    for (size_t i = 0; i < 3; ++i) {
        Bytes whole;
        ASSERT_EQ(vreader::pcsc::ExchangeApdu(
                      commands[i],
                      [&](const Bytes &c, Bytes &reply) {
                          return icc.Handle(c, reply) == Step::Answer ? vreader::pcsc::Result::Ok
                                                                      : vreader::pcsc::Result::Failed;
                      },
                      whole),
                  vreader::pcsc::Result::Ok);
        replies.push_back(whole);
    }
    EXPECT_EQ(HexOf(replies[0]), HexOf(reference.Respond(commands[0])));
    ASSERT_EQ(replies[1].size(), vreader::vicc::kLongReplyBytes + 2);
    EXPECT_EQ(replies[1][256], 0x00);
    EXPECT_EQ(replies[1][257], 0x01);
    EXPECT_EQ(HexOf(Bytes(replies[1].end() - 2, replies[1].end())), "9000");
    reference.Respond(commands[1]);
    EXPECT_EQ(HexOf(replies[2]), HexOf(reference.Respond(commands[2])));
}

TEST(VirtualIccCardSource, FindsTheChipOfACardAndRefusesWhatIsNotOne)
{
    EXPECT_EQ(HexOf(Builtin("sam_transit")->atr), "3B9C96801F03805A53414D205452414E533158");
    const char *config = R"({
      "models": [ { "name": "M", "transport": "manual" } ],
      "cards": [ { "id": "mine", "chip": { "atr": "3B 02 14 50" } }, { "id": "plain" } ],
      "instances": [ { "name": "I", "model": "M" } ] })";
    EXPECT_EQ(HexOf(vreader::vicc::ChipOfCard(config, "mine")->atr), "3B021450");
    EXPECT_ANY_THROW(vreader::vicc::ChipOfCard(config, "plain"));   // no chip
    EXPECT_ANY_THROW(vreader::vicc::ChipOfCard(config, "missing")); // no such card
    EXPECT_ANY_THROW(vreader::vicc::ChipOfCard("{ \"cards\": 5 }", "mine"));

    // The cards it can serve from that configuration: those with a chip.
    const auto listed = vreader::vicc::ChipCards(config);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, "mine");
}

} // namespace
