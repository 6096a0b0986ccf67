// vreader-vicc's command line: a value after its option either way
// ("--port 35964", "--port=35964"), options before or after the card, and a
// bad argument named in one line (exit status 2).

#include "cardsource.h"
#include "config/builtinconfig.h"
#include "options.h"
#include "pcsc_stack.h"
#include "picc.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using vreader::vicc::Options;
using vreader::vicc::ParseArguments;

TEST(ViccOptions, AValueFollowsItsOptionEitherWay)
{
    using Args = std::vector<std::string>;
    for (const Args &args :
         {Args{"--port=35964", "--wait-ms=0", "--pull-after=3", "--config=my.json", "--host=::1",
               "--resend-le", "--long-reply=2", "chip_id"},
          Args{"--port", "35964", "--wait-ms", "0", "--pull-after", "3", "--config", "my.json", "--host",
               "::1", "--resend-le", "--long-reply", "2", "chip_id"},
          Args{"chip_id", "--resend-le", "--host", "::1", "--config=my.json", "--pull-after", "3",
               "--long-reply", "2", "--wait-ms=0", "--port", "35964"}}) {
        SCOPED_TRACE(args.front());
        Options o;
        std::string error;
        ASSERT_TRUE(ParseArguments(args, o, error)) << error;
        EXPECT_EQ(o.port, 35964);
        EXPECT_EQ(o.waitMs, 0);
        EXPECT_EQ(o.modes.pullAfter, 3);
        EXPECT_EQ(o.modes.longReply, 2);
        EXPECT_EQ(o.configPath, "my.json");
        EXPECT_EQ(o.host, "::1");
        EXPECT_TRUE(o.modes.resendLe);
        EXPECT_FALSE(o.modes.getResponse);
        EXPECT_EQ(o.card, "chip_id");
    }
    Options o;
    std::string error;
    ASSERT_TRUE(ParseArguments(std::vector<std::string>{"--", "-odd-id"}, o, error)) << error;
    EXPECT_EQ(o.card, "-odd-id");
}

TEST(ViccOptions, ABadArgumentIsNamed)
{
    struct Case {
        std::vector<std::string> args;
        const char *error;
    };
    for (const Case &c : std::vector<Case>{
             {{"--port=0", "chip_id"}, "--port takes a whole number from 1 to 65535, not \"0\""},
             {{"--port", "x", "chip_id"}, "--port takes a whole number from 1 to 65535, not \"x\""},
             {{"--pull-after=", "chip_id"}, "--pull-after takes a whole number from 1 to 1000000, not \"\""},
             {{"--frobnicate", "chip_id"}, "unknown option --frobnicate"},
             {{"-x", "chip_id"}, "unknown option -x"},
             {{"chip_id", "--port"}, "--port needs a value"},
             {{"--resend-le=yes", "chip_id"}, "--resend-le takes no value"},
             {{"chip_id", "picc_classic_1k"}, "one card at a time: \"chip_id\" and \"picc_classic_1k\""},
             {{"--port=35964"}, "no CARD_ID given"}}) {
        Options o;
        std::string error;
        EXPECT_FALSE(ParseArguments(c.args, o, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

// The tool itself, as a script runs it: vpcd is not on port 1, so a port
// it took ends in "not reached" (3); a bad one in a usage error (2).
TEST(ViccOptions, TheToolTakesThePortEitherWay)
{
    const std::string tool = pcsc_stack::ViccPath();
    if (tool.empty())
        GTEST_SKIP() << "vreader-vicc was not found (set PELMORA_VICC)";
    const auto run = [&tool](const std::string &args, std::string &output) {
        FILE *pipe = ::popen(("'" + tool + "' " + args + " 2>&1").c_str(), "r");
        if (!pipe)
            return -1;
        output.clear();
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        const int status = ::pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string output;
    for (const char *port : {"--port=1", "--port 1"}) {
        EXPECT_EQ(run(std::string(port) + " --wait-ms 0 chip_id", output), 3) << port;
        EXPECT_NE(output.find("vpcd at 127.0.0.1:1 not reached"), std::string::npos) << output;
    }
    EXPECT_EQ(run("--port=x chip_id", output), 2);
    EXPECT_EQ(
        output,
        "vreader-vicc: --port takes a whole number from 1 to 65535, not \"x\"; see vreader-vicc --help\n");
    EXPECT_EQ(run("--help", output), 0);
    EXPECT_EQ(output.rfind("Usage: vreader-vicc [options] CARD_ID", 0), 0u) << output;
    EXPECT_EQ(run("--wait-ms 0 no_such_card", output), 2);
    EXPECT_EQ(output, "vreader-vicc: there is no card \"no_such_card\"; see vreader-vicc --help\n");
    EXPECT_EQ(run("--version", output), 0);
    EXPECT_EQ(output.rfind("vreader-vicc ", 0), 0u) << output;
}

// --help lists every card id the tool can present: each chip card of the
// configuration it reads (built-in, or --config) and each contactless card.
TEST(ViccOptions, HelpListsEveryCardItCanPresent)
{
    const std::string tool = pcsc_stack::ViccPath();
    if (tool.empty())
        GTEST_SKIP() << "vreader-vicc was not found (set PELMORA_VICC)";
    const auto help = [&tool](const std::string &args) {
        std::string output;
        FILE *pipe = ::popen(("'" + tool + "' --help " + args + " 2>&1").c_str(), "r");
        if (!pipe)
            return output;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        ::pclose(pipe);
        return output;
    };
    const auto listed = [](const std::string &output, const std::string &id) {
        return output.find("\n  " + id + " ") != std::string::npos;
    };
    const std::string builtin = help("");
    for (const auto &card : vreader::vicc::ChipCards(vreader::BuiltinConfigText()))
        EXPECT_TRUE(listed(builtin, card.id)) << card.id << "\n" << builtin;
    for (const vreader::vicc::Picc &picc : vreader::vicc::Piccs())
        EXPECT_TRUE(listed(builtin, picc.id)) << picc.id;
    EXPECT_FALSE(listed(builtin, "iso_sample")) << "a stripe-only card has no chip to serve";

    char path[] = "/tmp/vicc-help-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string config = R"({"models": [{"name": "M"}],
        "cards": [{"id": "my_chip", "label": "Mine", "chip": {"atr": "3B 02 14 50"}}, {"id": "plain"}],
        "instances": [{"name": "I", "model": "M"}]})";
    ASSERT_EQ(::write(fd, config.data(), config.size()), static_cast<ssize_t>(config.size()));
    ::close(fd);
    const std::string own = help(std::string("--config ") + path);
    ::unlink(path);
    EXPECT_TRUE(listed(own, "my_chip")) << own;
    EXPECT_FALSE(listed(own, "chip_id")) << own;
    EXPECT_FALSE(listed(own, "plain")) << own;
    EXPECT_TRUE(listed(own, "picc_classic_1k")) << own;
}

} // namespace
