// The atrdecode command: input forms, exit codes and the report text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "atr_cases.h"
#include "atrdecode_run.h"
#include "decode_run.h"

namespace kvo::atr::test {
namespace {

constexpr const char *kT1Report =
    "ATR=3B F8 13 00 00 81 31 FE 45 4A 43 4F 50 76 32 34 31 B7\n"
    "TS=3B\n"
    "T0=F8\n"
    "TA1=13\n"
    "TB1=00\n"
    "TC1=00\n"
    "TD1=81\n"
    "TA2=NA\n"
    "TB2=NA\n"
    "TC2=NA\n"
    "TD2=31\n"
    "TA3=FE\n"
    "TB3=45\n"
    "TCKByte=B7\n"
    "HLen=08\n"
    "Hist=4A 43 4F 50 76 32 34 31\n"
    "Convention=Direct\n"
    "Protocols=T=1\n"
    "GlobalBytes=no\n"
    "FI=1\n"
    "DI=3\n"
    "F=372\n"
    "D=4\n"
    "F/D=93\n"
    "fmax=5 MHz\n"
    "N=0\n"
    "WI=NA\n"
    "Class=NA\n"
    "Voltage=5 Volt\n"
    "IFSC=254\n"
    "CWI=5\n"
    "BWI=4\n"
    "EDC=LRC\n"
    "TCK=ok\n"
    "Result=ok\n";

// The fields that follow the usual ones.
constexpr const char *kT1Details =
    "FDExact=93\n"
    "GuardTime=12 etu\n"
    "BitRate=53763 bit/s at 5 MHz (fmax), 43011 bit/s at 4 MHz\n"
    "ReaderDataRate=38400 bits/sec\n"
    "TB1Meaning=VPP not connected\n"
    "TC1Meaning=extra guard time 0 etu\n"
    "HistCategory=4A proprietary\n"
    "HistData=43 4F 50 76 32 34 31\n"
    "HistText=JCOPv241\n";

TEST(AtrDecode, SameReportFromSpacedArgsPackedArgAndStandardInput) {
  const Outcome spaced =
      Decode({"3B", "F8", "13", "00", "00", "81", "31", "FE", "45", "4A", "43",
              "4F", "50", "76", "32", "34", "31", "B7"});
  EXPECT_EQ(spaced.code, kExitOk);
  const std::string report = std::string(kT1Report) + kT1Details;
  EXPECT_EQ(spaced.out, report);
  EXPECT_EQ(Decode({"3BF8130000 8131FE454A434F5076323431B7"}).out, report);
  EXPECT_EQ(Decode({}, std::string(kT1) + "\n").out, report);
  EXPECT_EQ(Decode({"-"}, "3bf8130000 8131fe45\n4a434f5076323431b7").out,
            report);
}

TEST(AtrDecode, FlawedAtrPrintsTheRecordAndFails) {
  const Outcome bad =
      Decode({"3B F8 13 00 00 81 31 FE 45 4A 43 4F 50 76 32 34 31 B6"});
  EXPECT_EQ(bad.code, kExitParseFailure);
  EXPECT_NE(bad.out.find("\nF/D=93\n"), std::string::npos);
  EXPECT_NE(bad.out.find("\nTCK=bad\nResult=checksum-error\n"),
            std::string::npos);

  const Outcome trailing = Decode({"3B 02 14 50 46"});
  EXPECT_EQ(trailing.code, kExitParseFailure);
  EXPECT_NE(trailing.out.find("ATR=3B 02 14 50\nTrailing=46\n"),
            std::string::npos);
}

TEST(AtrDecode, UnparsableAtrPrintsTheResultThenWhatArrived) {
  const Outcome truncated = Decode({"3B 80 81"});
  EXPECT_EQ(truncated.code, kExitParseFailure);
  EXPECT_EQ(truncated.out,
            "ATR=3B 80 81\n"
            "Result=truncated-interface\n"
            // What did arrive, and what it announces.
            "Received=3B 80 81\n"
            "ReceivedTS=3B\n"
            "ReceivedT0=80\n"
            "ReceivedTD1=81\n"
            "ReceivedHist=\n"
            "Missing=at least 2\n"
            "FDExact=372\n"
            "GuardTime=12 etu\n"
            "BitRate=13441 bit/s at 5 MHz (fmax), 10753 bit/s at 4 MHz\n"
            "Problem1=at least 2 bytes missing\n");
  EXPECT_EQ(Decode({"3B"}).out,
            "ATR=3B\n"
            "Result=too-short\n"
            "Received=3B\n"
            "ReceivedTS=3B\n"
            "Missing=at least 1\n"
            "Problem1=T0 missing, at least 1 byte missing\n");
  EXPECT_EQ(Decode({"3C 00"}).out,
            "ATR=3C 00\n"
            "Result=invalid-ts\n"
            "Received=3C 00\n"
            "ReceivedTS=3C\n"
            "Problem1=TS 3C is neither 3B nor 3F\n");
}

TEST(AtrDecode, BadUsage) {
  for (const std::vector<std::string> &args :
       std::vector<std::vector<std::string>>{{"3B 2"},
                                             {"xyz"},
                                             {"3B", "0"},
                                             {""},
                                             {"3B 02 14 50", " "},
                                             {"ATR:"}}) {
    const Outcome r = Decode(args);
    EXPECT_EQ(r.code, kExitUsage) << args.front();
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
  }
  const Outcome help = Decode({"--help"});
  EXPECT_EQ(help.code, kExitOk);
  EXPECT_NE(help.out.find("usage:"), std::string::npos);
}

TEST(AtrDecode, AnOptionTakesItsValueEitherWayAndAnywhere) {
  const std::string list = KVO_ATR_TEST_DATA "/smartcard_list_sample.txt";
  const std::string report =
      Decode({"--clock", "3.5712", "--list", list, "3B 02 14 50"}).out;
  EXPECT_NE(report.find("at 3.5712 MHz"), std::string::npos) << report;
  EXPECT_NE(report.find("Card1=Schlumberger"), std::string::npos) << report;
  for (const std::vector<std::string> &args :
       std::vector<std::vector<std::string>>{
           {"--clock=3.5712", "--list=" + list, "3B 02 14 50"},
           {"3B 02 14 50", "--clock", "3.5712", "--list", list},
           {"-v", "--clock=3.5712", "3B 02 14 50", "--list", list}}) {
    const Outcome r = Decode(args);
    EXPECT_EQ(r.code, kExitOk) << args.front();
    EXPECT_EQ(r.out, report) << args.front();
  }
  // After "--" a word that looks like an option is an ATR ('-' separates
  // bytes).
  const Outcome operand = Decode({"--", "-3B"});
  EXPECT_EQ(operand.code, kExitParseFailure);
  EXPECT_EQ(operand.out, Decode({"3B"}).out);
}

// The forms pcsc_scan, ATR_analysis, atrdecode itself and C sources print an
// ATR in all give the report of the bare hex.
TEST(AtrDecode, Forms) {
  const std::string mifare =
      "3B 8F 80 01 80 4F 0C A0 00 00 03 06 03 00 01 00 00 00 00 6A";
  const std::string report = Decode({mifare}).out;
  ASSERT_NE(report.find("\nPCSCCardName=00 01 MIFARE Classic 1K\n"),
            std::string::npos)
      << report;
  for (const std::string &text : std::vector<std::string>{
           "ATR: " + mifare,
           "  ATR: " + mifare + "  ",
           "ATR=" + mifare,
           "atr = " + mifare,
           "{0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00, "
           "0x03, 0x06, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x6A};",
           // A C array over two lines.
           "{ 0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F, 0x0C,\n"
           "  0xA0, 0x00, 0x00, 0x03, 0x06, 0x03, 0x00, 0x01, 0x00, 0x00, "
           "0x00, 0x00, 0x6A, }",
       }) {
    const Outcome lines = Decode({}, text + "\n");
    EXPECT_EQ(lines.code, kExitOk) << text;
    EXPECT_EQ(lines.out, report) << text;
    EXPECT_EQ(lines.err, "") << text;
    if (text.find('\n') == std::string::npos) {
      EXPECT_EQ(Decode({text}).out, report) << text;
    }
  }
  // As a shell splits them unquoted.
  std::vector<std::string> words{"ATR:"};
  for (std::size_t i = 0; i < mifare.size(); i += 3)
    words.push_back(mifare.substr(i, 2));
  EXPECT_EQ(Decode(words).out, report);

  // A label starts an ATR of its own, where bare hex would continue one cut
  // short.
  EXPECT_EQ(Decode({}, "3B 02\n14 50\n").out, Decode({"3B 02 14 50"}).out);
  const Outcome labelled = Decode({}, "3B 02\nATR: 14 50\n");
  EXPECT_NE(labelled.out.find("ATR=3B 02\nResult=truncated-historical\n"),
            std::string::npos)
      << labelled.out;
  EXPECT_NE(labelled.out.find("\n\nATR=14 50\nResult=invalid-ts\n"),
            std::string::npos)
      << labelled.out;

  // No ATR in the input: nothing to say, and nothing wrong.
  for (const char *input : {"", "\n\n", "# cards\n  # none yet\n", "ATR:\n"}) {
    const Outcome r = Decode({}, input);
    EXPECT_EQ(r.code, kExitOk) << input;
    EXPECT_EQ(r.out, "") << input;
    EXPECT_EQ(r.err, "") << input;
  }
}

// The message names the word at fault, in one line before the usage line.
TEST(AtrDecode, ABadArgumentIsNamed) {
  struct Case {
    std::vector<std::string> args;
    const char *message;
  };
  for (const Case &c : std::vector<Case>{
           {{"--frobnicate", "3B 02 14 50"}, "unknown option --frobnicate"},
           {{"-3B", "02"}, "unknown option -3B"},
           {{"-vx"}, "unknown option -vx"},
           {{"--json=yes"}, "--json takes no value"},
           {{"3B 02 14 50", "--list"}, "--list needs a value"},
           {{"--clock=fast"}, "--clock takes a clock in MHz, not \"fast\""},
           {{"--clock", "0"}, "--clock takes a clock in MHz, not \"0\""}}) {
    const Outcome r = Decode(c.args);
    EXPECT_EQ(r.code, kExitUsage) << c.message;
    EXPECT_TRUE(r.out.empty()) << c.message;
    EXPECT_EQ(r.err, std::string("atrdecode: ") + c.message +
                         "\nusage: atrdecode [OPTIONS] [ATR ...]\n"
                         "Try atrdecode --help.\n");
  }
}

}  // namespace
}  // namespace kvo::atr::test
