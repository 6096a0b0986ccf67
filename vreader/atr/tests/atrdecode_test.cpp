// The atrdecode command: input forms, exit codes and the report text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "atr_cases.h"
#include "atrdecode_run.h"

namespace kvo::atr::test {
namespace {

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

Outcome Decode(const std::vector<std::string> &args, const std::string &stdinText = "") {
  std::istringstream in(stdinText);
  std::ostringstream out, err;
  const int code = RunAtrDecode(args, in, out, err);
  return {code, out.str(), err.str()};
}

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

TEST(AtrDecode, SameReportFromSpacedArgsPackedArgAndStandardInput) {
  const Outcome spaced = Decode({"3B", "F8", "13", "00", "00", "81", "31", "FE", "45", "4A", "43", "4F", "50", "76", "32",
                             "34", "31", "B7"});
  EXPECT_EQ(spaced.code, kExitOk);
  EXPECT_EQ(spaced.out, kT1Report);
  EXPECT_EQ(Decode({"3BF8130000 8131FE454A434F5076323431B7"}).out, kT1Report);
  EXPECT_EQ(Decode({}, std::string(kT1) + "\n").out, kT1Report);
  EXPECT_EQ(Decode({"-"}, "3bf8130000 8131fe45\n4a434f5076323431b7").out, kT1Report);
}

TEST(AtrDecode, FlawedAtrPrintsTheRecordAndFails) {
  const Outcome bad = Decode({"3B F8 13 00 00 81 31 FE 45 4A 43 4F 50 76 32 34 31 B6"});
  EXPECT_EQ(bad.code, kExitParseFailure);
  EXPECT_NE(bad.out.find("\nF/D=93\n"), std::string::npos);
  EXPECT_NE(bad.out.find("\nTCK=bad\nResult=checksum-error\n"), std::string::npos);

  const Outcome trailing = Decode({"3B 02 14 50 46"});
  EXPECT_EQ(trailing.code, kExitParseFailure);
  EXPECT_NE(trailing.out.find("ATR=3B 02 14 50\nTrailing=46\n"), std::string::npos);
}

TEST(AtrDecode, UnparsableAtrPrintsOnlyTheResult) {
  const Outcome truncated = Decode({"3B 80 81"});
  EXPECT_EQ(truncated.code, kExitParseFailure);
  EXPECT_EQ(truncated.out, "Result=truncated-interface\n");
  EXPECT_EQ(Decode({}, "").out, "Result=too-short\n");
  EXPECT_EQ(Decode({"3C 00"}).out, "Result=invalid-ts\n");
}

TEST(AtrDecode, BadUsage) {
  for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{{"3B 2"}, {"xyz"}, {"3B", "0"}}) {
    const Outcome r = Decode(args);
    EXPECT_EQ(r.code, kExitUsage) << args.front();
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
  }
  const Outcome help = Decode({"--help"});
  EXPECT_EQ(help.code, kExitOk);
  EXPECT_NE(help.out.find("usage:"), std::string::npos);
}

}  // namespace
}  // namespace kvo::atr::test
