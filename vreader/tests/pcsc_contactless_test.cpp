// The pure parts of contactless cards on PC/SC readers: which card an ATR
// built by a reader stands for, GET DATA replies, the notification a tap
// gives, the contactless cards of vreader-vicc, and which reader names
// make one instance.

#include "card/contactlesscard.h"
#include "pcsc/contactlessdata.h"
#include "pcsc/readergroups.h"
#include "picc.h"

#include <gtest/gtest.h>

namespace {

using vreader::Bytes;
using vreader::pcsc::ContactlessAtr;
using Kind = vreader::pcsc::ContactlessAtr::Kind;

Bytes Hex(const char *text)
{
    return *vreader::BytesOfHex(text);
}

TEST(ContactlessAtr, TellsStorageCardsIso14443Part4CardsAndOthersApart)
{
    struct Case {
        const char *atr;
        Kind kind;
        uint8_t standard;
        uint16_t name;
        const char *historical;
    };
    const Case cases[] = {
        {"3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A", Kind::Storage, 0x03, 0x0001, ""},
        {"3B 8F 80 01 80 4F 0C A0 00 00 03 06 0B 00 14 00 00 00 00 7A", Kind::Storage, 0x0B, 0x0014, ""},
        // Another RID: not PC/SC's card names; still the ISO 14443-4 form.
        {"3B 8F 80 01 80 4F 0C A0 00 00 03 07 03 00 01 00 00 00 00 6B", Kind::Iso14443Part4, 0, 0,
         "80 4F 0C A0 00 00 03 07 03 00 01 00 00 00 00"},
        {"3B 81 80 01 80 80", Kind::Iso14443Part4, 0, 0, "80"},
        {"3B 80 80 01 01", Kind::Iso14443Part4, 0, 0, ""},
        // One byte short, one too many, TD2 not T=1, a contact card.
        {"3B 82 80 01 80 80", Kind::Other, 0, 0, ""},
        {"3B 81 80 01 80 80 00", Kind::Other, 0, 0, ""},
        {"3B 81 80 02 80 80", Kind::Other, 0, 0, ""},
        {"3B 95 18 80 31 FE 45 80 31 80 65 B0 63", Kind::Other, 0, 0, ""},
        {"3B", Kind::Other, 0, 0, ""},
    };
    for (const Case &c : cases) {
        const ContactlessAtr got = vreader::pcsc::ClassifyAtr(Hex(c.atr));
        EXPECT_EQ(got.kind, c.kind) << c.atr;
        EXPECT_EQ(got.standard, c.standard) << c.atr;
        EXPECT_EQ(got.name, c.name) << c.atr;
        EXPECT_EQ(got.historical, Hex(c.historical)) << c.atr;
    }
}

TEST(ContactlessAtr, GetDataGivesItsValueOnlyWhenComplete)
{
    struct Case {
        const char *reply;
        std::optional<const char *> value;
    };
    const Case cases[] = {
        {"5A 3C 91 E2 90 00", "5A 3C 91 E2"},
        {"04 6B 2F 9A C1 58 80 90 00", "04 6B 2F 9A C1 58 80"},
        {"90 00", std::nullopt}, // no identifier
        {"5A 3C 91 E2 62 82", std::nullopt},
        {"6A 81", std::nullopt},
        {"5A 3C 91", std::nullopt}, // cut off: no status word
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto got = vreader::pcsc::GetDataValue(Hex(c.reply));
        ASSERT_EQ(got.has_value(), c.value.has_value()) << c.reply;
        if (got) {
            EXPECT_EQ(*got, Hex(*c.value)) << c.reply;
        }
    }
    Bytes tooLong(256, 0x11);
    tooLong.push_back(0x90);
    tooLong.push_back(0x00);
    EXPECT_FALSE(vreader::pcsc::GetDataValue(tooLong));
}

TEST(ContactlessAtr, DescribesTheCardOnTheTrack1Line)
{
    struct Case {
        const char *atr;
        std::optional<const char *> ats;
        const char *text;
    };
    const Case cases[] = {
        {"3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A", std::nullopt,
         "MIFARE Classic 1K, ISO 14443 A part 3"},
        {"3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 03 00 00 00 00 68", std::nullopt,
         "MIFARE Ultralight, ISO 14443 A part 3"},
        {"3B 8F 80 01 80 4F 0C A0 00 00 03 06 0B 00 14 00 00 00 00 7A", std::nullopt,
         "Storage card 00 14, ISO 15693 part 3"},
        {"3B 8F 80 01 80 4F 0C A0 00 00 03 06 40 00 99 00 00 00 00 00", std::nullopt,
         "Storage card 00 99, standard 40"},
        {"3B 8F 80 01 80 4F 0C A0 00 00 03 06 00 00 02 00 00 00 00 00", std::nullopt, "MIFARE Classic 4K"},
        {"3B 81 80 01 80 80", "06 75 77 81 02 80", "ISO 14443-4 card, ATS 06 75 77 81 02 80"},
        {"3B 81 80 01 80 80", std::nullopt, "ISO 14443-4 card, historical bytes 80"},
        {"3B 80 80 01 01", std::nullopt, "ISO 14443-4 card"},
        {"3B 02 14 50", std::nullopt, "Contactless card, ATR 3B 02 14 50"},
    };
    for (const Case &c : cases) {
        const std::optional<Bytes> ats = c.ats ? std::optional<Bytes>(Hex(*c.ats)) : std::nullopt;
        EXPECT_EQ(vreader::pcsc::CardDescription(Hex(c.atr), ats), c.text) << c.atr;
    }
}

TEST(ContactlessAtr, ATapIsReportedAsTheVirtualUnitReportsACard)
{
    const Bytes atr = Hex("3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A");
    vreader::ContactlessCard card;
    card.track1 = "MIFARE Classic 1K, ISO 14443 A part 3";
    card.id = Hex("5A 3C 91 E2");
    const Bytes items = vreader::pcsc::TapItems(atr, Hex("5A 3C 91 E2"), std::nullopt);
    EXPECT_EQ(items, vreader::ContactlessItems(card));
    // The identifier item closes the data: DF 0D, its length, its bytes.
    ASSERT_GE(items.size(), 7u);
    EXPECT_EQ(Bytes(items.end() - 7, items.end()), Hex("DF 0D 04 5A 3C 91 E2"));

    // A long ATS is cut to what one item holds.
    const Bytes ats(200, 0x41);
    const Bytes cut = vreader::pcsc::TapItems(Hex("3B 81 80 01 80 80"), Hex("01 02 03 04"), ats);
    EXPECT_EQ(cut[0], 0xDF);
    EXPECT_EQ(cut[1], 0x23);
    EXPECT_EQ(cut[2], 255);
    EXPECT_EQ(Bytes(cut.end() - 7, cut.end()), Hex("DF 0D 04 01 02 03 04"));
}

TEST(ViccContactlessCards, AnswerGetDataAsAReaderDoes)
{
    const auto classic = vreader::vicc::PiccOf("picc_classic_1k");
    const auto ultralight = vreader::vicc::PiccOf("picc_ultralight");
    const auto iso = vreader::vicc::PiccOf("picc_iso14443_4");
    ASSERT_TRUE(classic && ultralight && iso);
    EXPECT_FALSE(vreader::vicc::PiccOf("chip_id"));
    EXPECT_EQ(classic->uid.size(), 4u);
    EXPECT_EQ(ultralight->uid.size(), 7u);
    EXPECT_EQ(vreader::pcsc::ClassifyAtr(classic->atr).kind, Kind::Storage);
    EXPECT_EQ(vreader::pcsc::ClassifyAtr(ultralight->atr).kind, Kind::Storage);
    EXPECT_EQ(vreader::pcsc::ClassifyAtr(iso->atr).kind, Kind::Iso14443Part4);

    struct Case {
        const vreader::vicc::Picc *card;
        const char *command;
        const char *reply;
    };
    const Case cases[] = {
        {&*classic, "FF CA 00 00 00", "5A 3C 91 E2 90 00"},
        {&*classic, "FF CA 00 00 04", "5A 3C 91 E2 90 00"},
        {&*classic, "FF CA 00 00 02", "6C 04"},
        {&*classic, "FF CA 01 00 00", "6A 81"}, // no ATS
        {&*ultralight, "FF CA 00 00 00", "04 6B 2F 9A C1 58 80 90 00"},
        {&*iso, "FF CA 01 00 00", "06 75 77 81 02 80 90 00"},
        {&*iso, "FF CA 02 00 00", "6A 86"},
        {&*iso, "FF CA 00 01 00", "6A 86"},
        {&*iso, "FF B0 00 00 10", "6D 00"},
        {&*iso, "00 A4 04 00 00", "6E 00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.card->Respond(Hex(c.command)), Hex(c.reply)) << c.card->id << " " << c.command;
}

struct GroupCase {
    const char *what;
    std::vector<std::string> readers;
    const char *config;
    // Each instance as "card | field".
    std::vector<std::string> instances;
};

std::string Shown(const vreader::pcsc::Readers &r)
{
    return r.card + " | " + r.field;
}

TEST(ReaderGroups, DualInterfaceReadersAreOneInstance)
{
    const GroupCase cases[] = {
        {"two plain readers", {"Alpha 00 00", "Beta 01 00"}, "{}", {"Alpha 00 00 | ", "Beta 01 00 | "}},
        {"two slots of one reader: contact and field",
         {"Dual 00 00", "Dual 00 01"},
         "{}",
         {"Dual 00 00 | Dual 00 01"}},
        {"slots 00 and 02 are no such pair",
         {"Dual 00 00", "Dual 00 02"},
         "{}",
         {"Dual 00 00 | ", "Dual 00 02 | "}},
        {"three unmarked slots stay apart",
         {"Tri 00 00", "Tri 00 01", "Tri 00 02"},
         "{}",
         {"Tri 00 00 | ", "Tri 00 01 | ", "Tri 00 02 | "}},
        {"the same name as another reader number",
         {"Twin 00 00", "Twin 01 01"},
         "{}",
         {"Twin 00 00 | ", "Twin 01 01 | "}},
        {"ICC and PICC with a SAM slot",
         {"ACS Dual [ACR-C1 ICC] 00 00", "ACS Dual [ACR-C1 PICC] 00 01", "ACS Dual [ACR-C1 SAM] 00 02"},
         "{}",
         {"ACS Dual [ACR-C1 ICC] 00 00 | ACS Dual [ACR-C1 PICC] 00 01", "ACS Dual [ACR-C1 SAM] 00 02 | "}},
        {"field listed before the contact slot",
         {"Desk Contactless 00 01", "Desk Contact 00 00"},
         "{}",
         {"Desk Contact 00 00 | Desk Contactless 00 01"}},
        {"a contactless-only reader",
         {"Tap PICC Interface 00 00", "Alpha 00 00"},
         "{}",
         {" | Tap PICC Interface 00 00", "Alpha 00 00 | "}},
        {"a name without slot numbers",
         {"Odd reader", "Odd reader PICC"},
         "{}",
         {"Odd reader | ", " | Odd reader PICC"}},
        {"configured: no field",
         {"Dual 00 00", "Dual 00 01"},
         R"({"pcsc": {"instances": [{"reader": "Dual 00 00", "contactless": false}]}})",
         {"Dual 00 00 | ", "Dual 00 01 | "}},
        {"configured: a field elsewhere",
         {"Desk 00 00", "Pad 01 00", "Other 02 00"},
         R"({"pcsc": {"instances": [{"reader": "Desk 00 00", "contactless": "Pad 01 00"}]}})",
         {"Desk 00 00 | Pad 01 00", "Other 02 00 | "}},
        {"configured: a reader that is a field itself",
         {"Pad 00 00", "Pad 00 01"},
         R"({"pcsc": {"instances": [{"reader": "Pad 00 00", "contactless": true}]}})",
         {" | Pad 00 00", "Pad 00 01 | "}},
        {"configured: a field that is not plugged in",
         {"Desk 00 00"},
         R"({"pcsc": {"instances": [{"reader": "Desk 00 00", "contactless": "Pad 01 00"}]}})",
         {"Desk 00 00 | Pad 01 00"}},
    };
    for (const GroupCase &c : cases) {
        std::vector<std::string> got;
        for (const auto &r : vreader::pcsc::GroupReaders(c.readers, vreader::pcsc::ParseConfig(c.config)))
            got.push_back(Shown(r));
        EXPECT_EQ(got, c.instances) << c.what;
    }
}

TEST(ReaderGroups, AGroupKeepsTheSamReadersOfItsContactSlot)
{
    const auto groups = vreader::pcsc::GroupReaders(
        {"Dual 00 00", "Dual 00 01", "SAM box 00 00"},
        vreader::pcsc::ParseConfig(
            R"({"pcsc": {"instances": [{"reader": "Dual 00 00", "pcscSams": {"2": "SAM box 00 00"}}]}})"));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(Shown(groups[0]), "Dual 00 00 | Dual 00 01");
    EXPECT_EQ(groups[0].sams[1], "SAM box 00 00");
}

TEST(ReaderGroups, FieldsAreNamedByPiccOrContactless)
{
    for (const char *name : {"ACS ACR122U PICC Interface 00 00", "SCM SCL011 Contactless Reader 00 00",
                             "x picc 00 00", "CONTACTLESS"})
        EXPECT_TRUE(vreader::pcsc::NamedAsField(name)) << name;
    for (const char *name : {"Identiv uTrust 2700 R Smart Card Reader 00 00", "ACS ACR38U ICC 00 00",
                             "Virtual PCD 00 01", "Contact reader"})
        EXPECT_FALSE(vreader::pcsc::NamedAsField(name)) << name;
}

} // namespace
