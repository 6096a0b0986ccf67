// Card names from a list in pcsc-tools' format: exact entries, patterns,
// order and the lines the reader does not understand.
#include "kvo_atrnames/cardlist.h"

#include <gtest/gtest.h>

#include <string>

#include "atr_cases.h"

namespace kvo::atr::test {
namespace {

using atrnames::CardEntry;
using atrnames::CardList;

std::vector<std::string> FirstNames(const CardList &list,
                                    std::string_view hex) {
  std::vector<std::string> names;
  for (const CardEntry *e : list.Lookup(Hex(hex)))
    names.push_back(e->names.empty() ? "" : e->names.front());
  return names;
}

TEST(CardList, SampleListOfTheRepository) {
  const auto list =
      CardList::FromFile(KVO_ATR_TEST_DATA "/smartcard_list_sample.txt");
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->Size(), 7u);
  EXPECT_EQ(list->Skipped(), 0u);

  struct Case {
    std::string_view atr;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"3B 02 14 50", {"Schlumberger Multiflex 3k"}},
      {"3B 02 14 51", {}},
      // A set [01] in the pattern.
      {"3B 65 00 00 9C 11 01 01 03", {"Schlumberger Cyberflex Palmera"}},
      {"3B 65 00 00 9C 12 01 01 03", {}},
      // '..' wildcards: MIFARE Classic 1K as PC/SC part 3 writes it.
      {"3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A",
       {"MIFARE Classic 1K (as per PCSC std part3)"}},
      {"3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 02 00 00 00 00 69",
       {"MIFARE Classic 4K (as per PCSC std part3)"}},
      // '.*' in the middle and at the end.
      {"3B EF 00 FF 81 31 42 45 65 63 03 02 03 02 80 00 22 40 48 95 96 00 20 "
       "38",
       {"UNI-Card"}},
      {"3B FF 11 00 00 81 71 40 42 00 00 21 01 31 42 52 00 05 63 11 22 33 44 "
       "90 00 0F",
       {"Smart Card \"The Smart Way to Login\""}},
      {"3B FF 11 00 00 81 71 40 42 00 00 21 01 31 42 52 00 06 63 11 22 33 44 "
       "90 00 0F",
       {}},
      {kT1, {"Nigerian eID Card (blank card)"}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(FirstNames(*list, c.atr), c.names) << c.atr;

  const auto jcop = list->Lookup(Hex(kT1));
  ASSERT_EQ(jcop.size(), 1u);
  EXPECT_EQ(jcop[0]->names.size(), 6u);
  EXPECT_FALSE(jcop[0]->pattern);
}

TEST(CardList, MatchesInListOrderAndSkipsUnreadableLines) {
  const CardList list = CardList::FromText(
      "# comment\n"
      "3B 02 1. 50\r\n"
      "\tpattern first\n"
      "\n"
      "3b 02 14 50\n"
      "\texact, lower case\n"
      "\tsecond line\n"
      "3B (02|03) 14 50\n"
      "\tnot understood\n"
      "3B 02 [0-2]4 50\n"
      "\trange\n");
  EXPECT_EQ(list.Size(), 4u);
  EXPECT_EQ(list.Skipped(), 1u);
  EXPECT_EQ(FirstNames(list, "3B 02 14 50"),
            (std::vector<std::string>{"pattern first", "exact, lower case",
                                      "range"}));
  EXPECT_EQ(FirstNames(list, "3B 02 1F 50"),
            (std::vector<std::string>{"pattern first"}));
  EXPECT_EQ(FirstNames(list, "3B 02 24 50"),
            (std::vector<std::string>{"range"}));
  EXPECT_TRUE(list.Lookup(Hex("3B 03 14 50")).empty());
}

TEST(CardList, MissingFileIsNoList) {
  EXPECT_FALSE(
      CardList::FromFile(KVO_ATR_TEST_DATA "/no-such-list.txt").has_value());
}

}  // namespace
}  // namespace kvo::atr::test
