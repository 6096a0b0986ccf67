// atrdecode on several ATRs at once, its JSON lines and its detail lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "atr_cases.h"
#include "atrdecode_lines.h"
#include "atrdecode_run.h"
#include "decode_run.h"

namespace kvo::atr::test {
namespace {

std::string ReadData(const std::string &name) {
  std::ifstream in(std::string(KVO_ATR_TEST_DATA) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Blank-line separated blocks, '#' lines dropped.
std::vector<std::string> Blocks(const std::string &text) {
  std::vector<std::string> blocks(1);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("#")) continue;
    if (line.empty()) {
      blocks.emplace_back();
      continue;
    }
    blocks.back() += line + "\n";
  }
  return blocks;
}

std::vector<nlohmann::json> JsonLines(const std::string &text) {
  std::vector<nlohmann::json> objects;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    objects.push_back(nlohmann::json::parse(line));
  return objects;
}

TEST(AtrDecodeBatch, EachReportStartsWithTheSingleAtrReportOfBefore) {
  std::vector<std::string> atrs;
  std::istringstream in(ReadData("sample_atrs.txt"));
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("#")) atrs.push_back(line);
  }
  const std::vector<std::string> golden =
      Blocks(ReadData("sample_reports.txt"));
  ASSERT_EQ(atrs.size(), golden.size());

  const Outcome batch = Decode({}, ReadData("sample_atrs.txt"));
  EXPECT_EQ(batch.code, kExitParseFailure);  // the sample holds flawed ATRs
  EXPECT_EQ(batch.err, "");
  const std::vector<std::string> reports = Blocks(batch.out);
  ASSERT_EQ(reports.size(), golden.size());
  for (std::size_t i = 0; i < golden.size(); ++i) {
    // A report without structure gets its ATR in front in a batch.
    const std::string expected =
        golden[i].starts_with("ATR=")
            ? golden[i]
            : "ATR=" + HexList(Hex(atrs[i])) + "\n" + golden[i];
    EXPECT_TRUE(reports[i].starts_with(expected)) << atrs[i] << "\n"
                                                  << reports[i];
  }
}

TEST(AtrDecodeBatch, ArgumentsAndInputFormsOfOtherTools) {
  const std::string single = Decode({std::string(kT1)}).out;
  const Outcome forms =
      Decode({"3b:f8:13:00:00:81:31:fe:45:4a:43:4f:50:76:32:34:31:b7",
              "3B-F8-13-00-00-81-31-FE-45-4A-43-4F-50-76-32-34-31-B7",
              "0x3B 0xF8 0x13 0x00 0x00 0x81 0x31 0xFE 0x45 0x4A 0x43 0x4F "
              "0x50 0x76 0x32 0x34 0x31 0xB7",
              "3BF8130000 8131FE454A434F5076323431B7"});
  EXPECT_EQ(forms.code, kExitOk);
  EXPECT_EQ(forms.out, single + "\n" + single + "\n" + single + "\n" + single);

  // One per line, comments and blank lines skipped, an ATR wrapped over two
  // lines.
  const Outcome lines = Decode({"-"},
                               "# cards\n3B F8 13 00 00 81 31 FE 45  # "
                               "JCOP\n4A 43 4F 50 76 32 34 31 B7\n\n"
                               "3B 02 14 50\r\n");
  EXPECT_EQ(lines.code, kExitOk);
  EXPECT_EQ(lines.out, single + "\n" + Decode({std::string(kT0Plain)}).out);
}

TEST(AtrDecodeBatch, BadLineIsNamedAndTheOthersAreDecoded) {
  const std::string longBad =
      "3B 02 14 50 " + std::string(200, '0') + "Z" + std::string(200, '1');
  // A line over the bound is skipped without being kept.
  const std::string tooLong(kMaxLineLength + 1, '0');
  const Outcome r = Decode({}, "3B 02 14 50\n3B 0G 14\n" + longBad + "\n" +
                                   tooLong + "\nATR: 3B 0G\n3B 80 81\n");
  // Input was skipped, but the usage was right: no usage text.
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_EQ(r.err.find("usage:"), std::string::npos) << r.err;
  EXPECT_EQ(Blocks(r.out).size(), 2u);
  EXPECT_NE(r.out.find("ATR=3B 80 81\nResult=truncated-interface\n"),
            std::string::npos);
  EXPECT_NE(r.err.find("line 2: not a hex digit at column 5 ('G')"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("line 3: not a hex digit at column 213 ('Z')"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("line 4: longer than 1048576 characters, skipped\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("line 5: not a hex digit at column 10 ('G')"),
            std::string::npos)
      << r.err;
  EXPECT_LT(r.err.size(), 500u) << "the error echoes only an excerpt";

  EXPECT_EQ(Decode({"3B 02 14 50", "3B 80 81"}).code, kExitParseFailure);
  EXPECT_EQ(Decode({"3B 02 14 50", "3B 02 14 50"}).code, kExitOk);
  EXPECT_EQ(Decode({"--clock", "fast", "3B 02 14 50"}).code, kExitUsage);
  EXPECT_EQ(Decode({"--frobnicate"}).code, kExitUsage);
  EXPECT_EQ(Decode({"--list", KVO_ATR_TEST_DATA "/no-such-list.txt", "--json",
                    "3B 02 14 50"})
                .code,
            kExitUsage);
}

TEST(AtrDecodeBatch, JsonLinesForCleanAndFaultyAtrs) {
  const Outcome r =
      Decode({"--json", std::string(kT1), "3B 80 81",
              std::string(kT0Plain) + " " + std::string(80, 'A'),
              "3B F8 13 00 00 81 31 FE 45 4A 43 4F 50 76 32 34 31 B6",
              std::string(kBoth)});
  EXPECT_EQ(r.code, kExitParseFailure);
  const std::vector<nlohmann::json> j = JsonLines(r.out);
  ASSERT_EQ(j.size(), 5u);

  EXPECT_EQ(j[0]["result"], "ok");
  EXPECT_EQ(j[0]["clean"], true);
  EXPECT_EQ(j[0]["t0"], 0xF8);
  EXPECT_EQ(j[0]["interface"][0]["ta"], 0x13);
  EXPECT_FALSE(j[0]["interface"][1].contains("ta"));
  EXPECT_EQ(j[0]["interface"][1]["td"], 0x31);
  EXPECT_EQ(j[0]["protocols"], nlohmann::json::array({1}));
  EXPECT_EQ(j[0]["fd"]["reader"], 93);
  EXPECT_EQ(j[0]["ifsc"], 254);
  EXPECT_FALSE(j[0].contains("wi"));
  EXPECT_TRUE(j[0]["problems"].empty());

  EXPECT_EQ(j[1]["result"], "truncated-interface");
  EXPECT_EQ(j[1]["missing"], 2);
  EXPECT_EQ(j[1]["missingAtLeast"], true);
  EXPECT_EQ(j[1]["interface"][0]["td"], 0x81);
  EXPECT_EQ(j[1]["problems"][0]["code"], "truncated");

  EXPECT_EQ(j[2]["result"], "too-long");
  EXPECT_EQ(j[2]["atr"], "3B 02 14 50");
  EXPECT_EQ(j[2]["trailing"].size(), 40u);
  EXPECT_EQ(j[2]["problems"][0]["code"], "too-long");

  EXPECT_EQ(j[3]["result"], "checksum-error");
  EXPECT_EQ(j[3]["tck"], 0xB6);
  EXPECT_EQ(j[3]["tckValid"], false);
  EXPECT_EQ(j[3]["tckExpected"], 0xB7);

  EXPECT_EQ(j[4]["protocols"], nlohmann::json::array({0, 1}));
  EXPECT_EQ(j[4]["globalBytes"], true);
  EXPECT_EQ(j[4]["classIndicator"], 3);
  EXPECT_EQ(j[4]["historicalBytes"]["category"], "compact-tlv");
  EXPECT_EQ(j[4]["historicalBytes"]["objects"][0]["tag"], 3);
  EXPECT_EQ(j[4]["bitRates"][0]["clockMHz"], 5);
  EXPECT_EQ(j[4]["bitRates"][0]["bitsPerSecond"], 312500);
}

// The value of the first line `name=...` of a report.
std::string Field(const std::string &report, const std::string &name) {
  const auto at = report.find("\n" + name + "=");
  if (at == std::string::npos) return "(absent)";
  const auto start = at + name.size() + 2;
  return report.substr(start, report.find('\n', start) - start);
}

TEST(AtrDecodeBatch, DetailsFollowTheUsualFields) {
  struct Case {
    std::string_view atr;
    const char *field;
    const char *value;
  };
  const Case cases[] = {
      // TA1 14: 372/8; TA1 98: 512/12.
      {"3B 10 14", "FDExact", "46.5 (reader 46)"},
      {"3B 10 98", "FDExact", "42.67 (512/12) (reader 43)"},
      // N = 255: the minimum of each protocol offered (both when neither
      // T=0 nor T=1 is).
      {"3B 40 FF", "GuardTime", "minimum: 12 etu for T=0"},
      {"3B C0 FF 01 3E", "GuardTime", "minimum: 11 etu for T=1"},
      {"3B C0 FF 80 01 BE", "GuardTime",
       "minimum: 12 etu for T=0, 11 etu for T=1"},
      {"3B C0 FF 0F 30", "GuardTime",
       "minimum: 12 etu for T=0, 11 etu for T=1"},
      {"3B 40 02", "GuardTime", "14 etu"},
      {"3B 10 71", "Problem1", "FI 7 (TA1 71) is RFU"},
      {"3B 10 71", "Reserved", "FI"},
      {"3B 10 1A", "Problem1", "DI A (TA1 1A) is RFU"},
      {"3B 10 7A", "Reserved", "FI, DI"},
      {"3B 80 81 11 FF EF", "Problem1", "IFSC FF is RFU"},
      {"3B 80 81 11 FF EF", "Reserved", "IFSC"},
      {"3B 80 0F 8F", "Problem1",
       "the TDs announce only T=15, no transmission protocol"},
      {"3B 80 0F 8F", "Reserved", "(absent)"},
      {"3B F8 13 00 00 81 31 FE 45 4A 43 4F 50 76 32 34 31 B6", "TCKExpected",
       "B7"},
      // TA3, TB3, two historical bytes and TCK.
      {"3B 82 81 31", "Missing", "5"},
      // TD2 and TCK, and whatever TD2 announces.
      {"3B 80 81", "Missing", "at least 2"},
      {"3B 02 14", "Missing", "1"},
      {kT0Plain, "BitRate",
       "13441 bit/s at 5 MHz (fmax), 10753 bit/s at 4 MHz"},
  };
  for (const Case &c : cases) {
    const Outcome r = Decode({std::string(c.atr)});
    EXPECT_EQ(Field(r.out, c.field), c.value) << c.atr;
  }
  const Outcome clocked = Decode({"--clock", "3.5712", std::string(kT1)});
  EXPECT_EQ(Field(clocked.out, "BitRate"), "38400 bit/s at 3.5712 MHz");
  // --verbose asked for the details before every report had them.
  const std::string plain = Decode({std::string(kT1)}).out;
  EXPECT_EQ(Decode({"--verbose", std::string(kT1)}).out, plain);
  EXPECT_EQ(Decode({"-v", std::string(kT1)}).out, plain);
}

// What other decoders spell out is named in words, beside the usual fields
// that keep the bytes.
TEST(AtrDecodeBatch, BytesNamedInWords) {
  constexpr std::string_view kUsim =
      "3B 9F 96 80 1F C7 80 31 A0 73 BE 21 13 67 43 20 07 18 00 00 01 A5";
  constexpr std::string_view kMifare1k =
      "3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A";
  struct Case {
    std::string_view atr;
    const char *field;
    const char *value;
  };
  const Case cases[] = {
      // The first TA for T=15: class indicator and clock stop indicator.
      {kUsim, "Classes", "A 5 V, B 3 V, C 1.8 V"},
      {kUsim, "ClockStop", "no preference"},
      {kBoth, "Classes", "A 5 V, B 3 V"},
      {kBoth, "ClockStop", "not supported"},
      {"3B 80 80 1F 45 5A", "Classes", "A 5 V, C 1.8 V (RFU)"},
      {"3B 80 80 1F 45 5A", "ClockStop", "state L"},
      {"3B 80 80 1F 81 9E", "Classes", "A 5 V"},
      {"3B 80 80 1F 81 9E", "ClockStop", "state H"},
      {kT0Plain, "Classes", "(absent)"},
      // TB1 (with TB2 giving the voltage in 100 mV) and TC1.
      {"3B 20 00", "TB1Meaning", "VPP not connected"},
      {"3B 20 25", "TB1Meaning", "programming voltage 5 V, current 50 mA"},
      {"3B A0 45 20 7D", "TB1Meaning",
       "programming voltage 12.5 V, current 100 mA"},
      {"3B 20 7F", "TB1Meaning", "programming voltage RFU, current RFU"},
      {"3B 40 02", "TC1Meaning", "extra guard time 2 etu"},
      {"3B 40 FF", "TC1Meaning", "minimum guard time (N = 255)"},
      {kT0Plain, "TB1Meaning", "(absent)"},
      // The window's data rate: 3 571 200 Hz over F/D as the reader rounds
      // it, a half to the even neighbour; none where the reader has none.
      {kT0Plain, "ReaderDataRate", "9600 bits/sec"},
      {"3B 10 98", "ReaderDataRate", "83051 bits/sec"},
      {"3B 10 B1", "ReaderDataRate", "3488 bits/sec"},
      {"3B 10 71", "ReaderDataRate", "(absent)"},
      {"3B 80 81", "ReaderDataRate", "(absent)"},
      // A TCK sent after an ATR that offers T=0 alone.
      {"3B 02 14 50 46", "TrailingTCK", "46"},
      {"3B 02 14 50 47", "TrailingTCK", "(absent)"},
      {kT1, "TrailingTCK", "(absent)"},
      // Text in the historical bytes.
      {kT1, "HistText", "JCOPv241"},
      {"3B 06 80 41 42 43 44 01", "HistText", ".ABCD."},
      {"3B 04 31 32 33 34", "HistText", "(absent)"},
      {"3B 03 41 42 43", "HistText", "(absent)"},
      // PC/SC part 3 storage cards, each object under the bytes the card
      // sent.
      {kMifare1k, "PCSCStandard", "03 ISO 14443 A part 3"},
      {kMifare1k, "PCSCCardName", "00 01 MIFARE Classic 1K"},
      {kMifare1k, "HistObject1",
       "4F 0C Application identifier: A0 00 00 03 06 03 00 01 00 00 00 00 = "
       "BER-TLV 4F as PC/SC part 3 writes it"},
      {"3B 8F 80 01 80 4F 0C A0 00 00 03 06 0B 00 03 00 00 00 00 60",
       "PCSCStandard", "0B ISO 15693 part 3"},
      {"3B 8F 80 01 80 4F 0C A0 00 00 03 06 0B 00 03 00 00 00 00 60",
       "PCSCCardName", "00 03 MIFARE Ultralight"},
      {"3B 8F 80 01 80 4F 0C A0 00 00 03 06 04 01 00 00 00 00 00 6D",
       "PCSCCardName", "01 00 unknown"},
      {"3B 04 80 35 01 02", "HistObject1",
       "35 Card service data: 01 02 (malformed)"},
  };
  for (const Case &c : cases) {
    const Outcome r = Decode({std::string(c.atr)});
    EXPECT_EQ(Field(r.out, c.field), c.value) << c.atr << " " << c.field;
  }

  const std::vector<nlohmann::json> j =
      JsonLines(Decode({"--json", std::string(kUsim), std::string(kMifare1k),
                        "3B 02 14 50 46"})
                    .out);
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[0]["classes"], nlohmann::json::array({"A", "B", "C"}));
  EXPECT_EQ(j[0]["clockStop"], "no preference");
  EXPECT_EQ(j[0]["readerDataRate"], 223200);
  const nlohmann::json &card = j[1]["historicalBytes"]["storageCard"];
  EXPECT_EQ(card["standard"], 3);
  EXPECT_EQ(card["standardName"], "ISO 14443 A part 3");
  EXPECT_EQ(card["name"], 1);
  EXPECT_EQ(card["cardName"], "MIFARE Classic 1K");
  EXPECT_EQ(j[1]["historicalBytes"]["objects"][0]["header"],
            nlohmann::json::array({0x4F, 0x0C}));
  EXPECT_EQ(j[2]["trailingTck"], 0x46);
}

// Scripts read the usual fields by name: the fields after them never reuse
// one of those names, and no name comes twice in a report.
TEST(AtrDecodeBatch, DetailNamesNeverClashWithTheUsualOnes) {
  const std::string list = KVO_ATR_TEST_DATA "/smartcard_list_sample.txt";
  std::string input = ReadData("sample_atrs.txt");
  input += "3B 80 81\n3B 02\n3B\n3C 00\n3B 10 7A\n3B 80 81 11 FF EF\n" +
           std::string(kT1) + "\n";
  const std::vector<std::string> reports =
      Blocks(Decode({"--list", list}, input).out);
  ASSERT_GT(reports.size(), 90u);

  std::set<std::string> usual;
  for (const std::string &report : reports) {
    const std::size_t end = report.find("Result=");
    ASSERT_NE(end, std::string::npos) << report;
    std::istringstream lines(report.substr(0, report.find('\n', end) + 1));
    for (std::string line; std::getline(lines, line);)
      usual.insert(line.substr(0, line.find('=')));
  }
  // Every interface byte name a report can have, at any level.
  const std::regex interfaceByte("T[ABCD][0-9]+");
  std::size_t details = 0;
  for (const std::string &report : reports) {
    std::istringstream lines(
        report.substr(report.find('\n', report.find("Result=")) + 1));
    std::set<std::string> seen;
    for (std::string line; std::getline(lines, line);) {
      const std::string name = line.substr(0, line.find('='));
      ASSERT_NE(line.find('='), std::string::npos) << line;
      EXPECT_FALSE(usual.contains(name) ||
                   std::regex_match(name, interfaceByte))
          << name;
      EXPECT_TRUE(seen.insert(name).second) << name << " twice in\n" << report;
      ++details;
    }
  }
  EXPECT_GT(details, reports.size() * 3);
  EXPECT_TRUE(usual.contains("Trailing"));
  EXPECT_TRUE(usual.contains("TA3"));
}

TEST(AtrDecodeBatch, CardNamesFromTheListGiven) {
  const std::string list = KVO_ATR_TEST_DATA "/smartcard_list_sample.txt";
  const Outcome r =
      Decode({"--list", list, std::string(kT1), std::string(kT0Plain)});
  EXPECT_NE(r.out.find("\nCard1=Nigerian eID Card (blank card)\nCard2=Chip is "
                       "NXP JCOP 2.4.1R3\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("\nCard1=Schlumberger Multiflex 3k\n"),
            std::string::npos);

  const auto j = JsonLines(
      Decode({"--json", "--list", list, "3B 02 14 50", "3B 02 14 51"}).out);
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0]["cards"][0]["atr"], "3B 02 14 50");
  EXPECT_EQ(j[0]["cards"][0]["names"],
            nlohmann::json::array({"Schlumberger Multiflex 3k"}));
  EXPECT_TRUE(j[1]["cards"].empty());
  // The names follow the usual fields.
  const std::string named = Decode({"--list", list, std::string(kT1)}).out;
  const std::string unnamed = Decode({std::string(kT1)}).out;
  EXPECT_EQ(Field(unnamed, "Card1"), "(absent)");
  EXPECT_TRUE(named.starts_with(unnamed)) << named;
  EXPECT_EQ(Field(named, "Card1"), "Nigerian eID Card (blank card)");
}

// Scripts compare the JSON lines as text: numbers in their shortest form,
// control characters as \u00XX, and a list's Latin-1 bytes as UTF-8.
TEST(AtrDecodeBatch, JsonLinesKeepTheirBytes) {
  const std::string list = testing::TempDir() + "/atrdecode_bytes_list.txt";
  std::ofstream(list, std::ios::binary)
      << "3B 02 14 50\n\ttab\there, \x1F\\ \"caf\xE9\" caf\xC3\xA9\n";
  const Outcome r = Decode({"--json", "--list", list, "--clock", "0.0001",
                            "--clock", "4", "3B 02 14 50"});
  EXPECT_NE(r.out.find("\"names\":[\"tab\\u0009here, \\u001F\\\\ "
                       "\\\"caf\xC3\xA9\\\" caf\xC3\xA9\"]"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"fd\":{\"exact\":372,"), std::string::npos);
  EXPECT_NE(r.out.find("{\"clockMHz\":1e-04,\"bitsPerSecond\":0.2688172043010"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("{\"clockMHz\":4,\"bitsPerSecond\":10752.68817204301"),
            std::string::npos);
  std::remove(list.c_str());
}

TEST(AtrDecodeBatch, InstalledListUnlessNoneIsAsked) {
  const AtrDecodeEnvironment installed{KVO_ATR_TEST_DATA
                                       "/smartcard_list_sample.txt"};
  const AtrDecodeEnvironment missing{KVO_ATR_TEST_DATA "/no-such-list.txt"};
  auto decode = [](const std::vector<std::string> &args,
                   const AtrDecodeEnvironment &environment) {
    std::istringstream in;
    std::ostringstream out, err;
    const int code = RunAtrDecode(args, in, out, err, environment);
    return Outcome{code, out.str(), err.str()};
  };
  EXPECT_EQ(Field(decode({"3B 02 14 50"}, installed).out, "Card1"),
            "Schlumberger Multiflex 3k");
  EXPECT_EQ(Field(decode({"--no-list", "3B 02 14 50"}, installed).out, "Card1"),
            "(absent)");
  EXPECT_TRUE(
      JsonLines(decode({"--no-list", "--json", "3B 02 14 50"}, installed).out)
          .at(0)["cards"]
          .empty());
  // A list that is not installed is no error.
  const Outcome none = decode({"3B 02 14 50"}, missing);
  EXPECT_EQ(none.code, kExitOk);
  EXPECT_EQ(none.err, "");
  EXPECT_EQ(none.out, decode({"3B 02 14 50"}, {}).out);
}

TEST(AtrDecodeBatch, VersionAndHelp) {
  // The version as every tool of the tree prints it: the project's, in
  // plain numbers without leading zeros.
  const Outcome v = Decode({"--version"});
  EXPECT_EQ(v.code, kExitOk);
  EXPECT_EQ(v.out, std::string("atrdecode ") + KVO_ATRDECODE_VERSION + "\n");
  EXPECT_TRUE(std::regex_match(
      v.out, std::regex("atrdecode (0|[1-9][0-9]*)(\\.(0|[1-9][0-9]*)){2}\n")))
      << v.out;
  EXPECT_NE(Decode({"--help"}).out.find("--json"), std::string::npos);
}

}  // namespace
}  // namespace kvo::atr::test
