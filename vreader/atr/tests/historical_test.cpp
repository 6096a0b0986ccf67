// The historical bytes by category indicator and COMPACT-TLV object.
#include "kvo_atr/historical.h"

#include <gtest/gtest.h>

#include <string>

#include "atr_cases.h"

namespace kvo::atr::test {
namespace {

struct HistoricalCase {
  const char *name;
  std::string_view hex;
  HistoricalCategory category;
  // "tag:meaning" per object, "!" after the tag for a malformed one.
  std::vector<std::string> objects;
  int lifeCycle;   // -1 absent
  int statusWord;  // -1 absent
  std::size_t problems;
};

void PrintTo(const HistoricalCase &c, std::ostream *os) { *os << c.name; }

class HistoricalTable : public ::testing::TestWithParam<HistoricalCase> {};

TEST_P(HistoricalTable, Decodes) {
  const HistoricalCase &c = GetParam();
  const HistoricalBytes h = DecodeHistorical(Hex(c.hex));
  EXPECT_EQ(h.category, c.category);
  std::vector<std::string> objects;
  for (const HistoricalObject &o : h.objects) {
    objects.push_back(std::to_string(o.tag) + (o.malformed ? "!" : "") + ":" +
                      o.meaning);
  }
  EXPECT_EQ(objects, c.objects);
  EXPECT_EQ(h.status && h.status->lifeCycle ? *h.status->lifeCycle : -1,
            c.lifeCycle);
  EXPECT_EQ(h.status && h.status->statusWord ? *h.status->statusWord : -1,
            c.statusWord);
  EXPECT_EQ(h.problems.size(), c.problems);
}

const HistoricalCase kHistoricalCases[] = {
    {"Empty", "", HistoricalCategory::None, {}, -1, -1, 0},
    // JCOP: proprietary text.
    {"Proprietary",
     "4A 43 4F 50 76 32 34 31",
     HistoricalCategory::Proprietary,
     {},
     -1,
     -1,
     0},
    {"ReservedCategory",
     "85 01 02",
     HistoricalCategory::Reserved,
     {},
     -1,
     -1,
     0},
    // Category 80: service data, capabilities with chaining and four channels,
    // pre-issuing data.
    {"CompactTlvObjects",
     "80 31 A0 73 BE 21 13 67 44 01 02 03 04 05 06",
     HistoricalCategory::CompactTlv,
     {"3:application selection by full DF name; BER-TLV data objects in "
      "EF.DIR; "
      "EF.DIR and EF.ATR read by READ RECORD(S); card with MF",
      "7:DF selection by full DF name; DF selection by path; DF selection by "
      "file identifier; "
      "implicit DF selection; short EF identifier supported; record number "
      "supported; "
      "write functions: proprietary write; FF is padding; data unit 2 "
      "quartet(s); "
      "logical channels assigned by card, at most 4",
      "6:"},
     -1,
     -1,
     0},
    // Category 80 with a status indicator object of LCS and SW.
    {"StatusObject",
     "80 65 A2 01 01 01 3D 72 D6 43 83 05 90 00",
     HistoricalCategory::CompactTlv,
     {"6:",
      "7:DF selection by full DF name; DF selection by partial DF name; DF "
      "selection by file identifier; "
      "short EF identifier supported; record number supported; write "
      "functions: write OR; FF is padding; "
      "data unit 8 quartet(s)",
      "8:life cycle operational (activated); SW 90 00"},
     5,
     0x9000,
     0},
    // Category 00: objects, then LCS and SW at the end; country code 250,
    // issuer 1234.
    {"StatusAtEnd",
     "00 12 25 0F 22 12 34 07 90 00",
     HistoricalCategory::StatusAtEnd,
     {"1:country 250", "2:IIN 1234"},
     7,
     0x9000,
     0},
    {"StatusAtEndTooShort",
     "00 90 00",
     HistoricalCategory::StatusAtEnd,
     {},
     -1,
     -1,
     1},
    {"DirReference", "10 2A", HistoricalCategory::DirReference, {}, -1, -1, 0},
    {"DirReferenceWithoutByte",
     "10",
     HistoricalCategory::DirReference,
     {},
     -1,
     -1,
     1},
    // An application identifier longer than the bytes left.
    {"MalformedObject",
     "80 F5 A0 00 00",
     HistoricalCategory::CompactTlv,
     {"15!:"},
     -1,
     -1,
     1},
    // PC/SC storage cards write the identifier as BER-TLV 4F 0C.
    {"PcscStorageCard",
     "80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00",
     HistoricalCategory::CompactTlv,
     {"15:BER-TLV 4F as PC/SC part 3 writes it"},
     -1,
     -1,
     0},
    {"StatusIndicatorOfFourBytes",
     "80 84 01 02 03 04",
     HistoricalCategory::CompactTlv,
     {"8:"},
     -1,
     -1,
     1},
};

INSTANTIATE_TEST_SUITE_P(Categories, HistoricalTable,
                         ::testing::ValuesIn(kHistoricalCases),
                         [](const auto &param_info) {
                           return std::string(param_info.param.name);
                         });

// Each object keeps the bytes that introduced it; an application identifier
// under the PC/SC RID names a storage card's standard and card.
TEST(HistoricalStorageCard, FoundUnderThePcscRidOnly) {
  struct Case {
    std::string_view hex;
    std::string_view header;
    int standard;  // -1: no storage card
    int name;
  };
  const Case cases[] = {
      {"80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00", "4F 0C", 0x03, 0x0001},
      {"80 4F 08 A0 00 00 03 06 11 00 3B", "4F 08", 0x11, 0x003B},
      // COMPACT-TLV tag F holds an identifier too.
      {"80 F8 A0 00 00 03 06 03 00 02", "F8", 0x03, 0x0002},
      {"80 4F 0C A0 00 00 00 03 03 00 01 00 00 00 00", "4F 0C", -1, 0},
      {"80 4F 07 A0 00 00 03 06 03 00", "4F 07", -1, 0},
      {"80 35 01 02", "35", -1, 0},
  };
  for (const Case &c : cases) {
    const HistoricalBytes h = DecodeHistorical(Hex(c.hex));
    ASSERT_FALSE(h.objects.empty()) << c.hex;
    EXPECT_EQ(HexList(h.objects[0].header), c.header) << c.hex;
    EXPECT_EQ(h.storageCard ? h.storageCard->standard : -1, c.standard)
        << c.hex;
    EXPECT_EQ(h.storageCard ? h.storageCard->name : 0, c.name) << c.hex;
  }
  EXPECT_STREQ(StorageStandardName(0x03), "ISO 14443 A part 3");
  EXPECT_STREQ(StorageStandardName(0x0B), "ISO 15693 part 3");
  EXPECT_EQ(StorageStandardName(0x04), nullptr);
  EXPECT_STREQ(StorageCardName(0x0001), "MIFARE Classic 1K");
  EXPECT_STREQ(StorageCardName(0x0026), "MIFARE Mini");
  EXPECT_STREQ(StorageCardName(0x003B), "FeliCa");
  EXPECT_STREQ(StorageCardName(0x003D), "MIFARE Ultralight EV1");
  EXPECT_EQ(StorageCardName(0x003E), nullptr);
  EXPECT_EQ(StorageCardName(0x0005), nullptr);
  EXPECT_EQ(StorageCardName(0x0100), nullptr);
}

TEST(HistoricalLifeCycle, NamesTheStates) {
  EXPECT_EQ(LifeCycleText(0x00), "no information");
  EXPECT_EQ(LifeCycleText(0x03), "initialisation");
  EXPECT_EQ(LifeCycleText(0x07), "operational (activated)");
  EXPECT_EQ(LifeCycleText(0x06), "operational (deactivated)");
  EXPECT_EQ(LifeCycleText(0x0F), "termination");
  EXPECT_EQ(LifeCycleText(0x02), "RFU");
  EXPECT_EQ(LifeCycleText(0x42), "proprietary");
}

}  // namespace
}  // namespace kvo::atr::test
