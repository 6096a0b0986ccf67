// A command APDU over PC/SC carried through the status words of a T=0
// card: 61xx is fetched with GET RESPONSE and joined on, 6Cxx has the
// command repeated with Le = xx; replies without a status word fail.

#include "pcsc/exchange.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using vreader::Bytes;
using vreader::HexOf;
using vreader::pcsc::ExchangeApdu;
using vreader::pcsc::Result;

Bytes B(std::initializer_list<int> bytes)
{
    Bytes out;
    for (int b : bytes)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

struct Case {
    const char *name;
    Bytes command;
    std::vector<Bytes> replies; // the card's replies in turn; {} with `fail` is a failed transmission
    Result expected;
    Bytes response;          // with Result::Ok
    std::vector<Bytes> sent; // every command transmitted
};

const Bytes kRead = B({0x00, 0xB0, 0x00, 0x00, 0x04});
const Bytes kUpdate = B({0x00, 0xD6, 0x00, 0x00, 0x02, 0xAA, 0xBB});      // case 3, no Le
const Bytes kCase4 = B({0x00, 0xA4, 0x04, 0x00, 0x02, 0x3F, 0x00, 0x10}); // case 4, Le 10
Bytes GetResponse(int le)
{
    return B({0x00, 0xC0, 0x00, 0x00, le});
}

const Case kCases[] = {
    {"answered at once",
     kRead,
     {B({1, 2, 3, 4, 0x90, 0x00})},
     Result::Ok,
     B({1, 2, 3, 4, 0x90, 0x00}),
     {kRead}},
    {"61xx is fetched with GET RESPONSE",
     kRead,
     {B({0x61, 0x04}), B({1, 2, 3, 4, 0x90, 0x00})},
     Result::Ok,
     B({1, 2, 3, 4, 0x90, 0x00}),
     {kRead, GetResponse(4)}},
    {"data before 61xx and each part fetched are joined",
     kCase4,
     {B({1, 0x61, 0x02}), B({2, 3, 0x61, 0x01}), B({4, 0x62, 0x82})},
     Result::Ok,
     B({1, 2, 3, 4, 0x62, 0x82}),
     {kCase4, GetResponse(2), GetResponse(1)}},
    {"6Cxx repeats the command with Le xx",
     kRead,
     {B({0x6C, 0x02}), B({1, 2, 0x90, 0x00})},
     Result::Ok,
     B({1, 2, 0x90, 0x00}),
     {kRead, B({0x00, 0xB0, 0x00, 0x00, 0x02})}},
    {"6Cxx on a case 4 command replaces its Le",
     kCase4,
     {B({0x6C, 0x05}), B({9, 0x90, 0x00})},
     Result::Ok,
     B({9, 0x90, 0x00}),
     {kCase4, B({0x00, 0xA4, 0x04, 0x00, 0x02, 0x3F, 0x00, 0x05})}},
    {"6Cxx then 61xx",
     kRead,
     {B({0x6C, 0x02}), B({0x61, 0x02}), B({7, 8, 0x90, 0x00})},
     Result::Ok,
     B({7, 8, 0x90, 0x00}),
     {kRead, B({0x00, 0xB0, 0x00, 0x00, 0x02}), GetResponse(2)}},
    {"GET RESPONSE with a wrong Le is repeated too",
     kRead,
     {B({0x61, 0x08}), B({0x6C, 0x04}), B({1, 2, 3, 4, 0x90, 0x00})},
     Result::Ok,
     B({1, 2, 3, 4, 0x90, 0x00}),
     {kRead, GetResponse(8), GetResponse(4)}},
    {"6Cxx on a command without Le is the card's answer",
     kUpdate,
     {B({0x6C, 0x02})},
     Result::Ok,
     B({0x6C, 0x02}),
     {kUpdate}},
    {"a second 6Cxx is the card's answer",
     kRead,
     {B({0x6C, 0x02}), B({0x6C, 0x01})},
     Result::Ok,
     B({0x6C, 0x01}),
     {kRead, B({0x00, 0xB0, 0x00, 0x00, 0x02})}},
    {"an error status word is the card's answer",
     kRead,
     {B({0x6A, 0x82})},
     Result::Ok,
     B({0x6A, 0x82}),
     {kRead}},
    {"a one-byte reply fails", kRead, {B({0x90})}, Result::Failed, {}, {kRead}},
    {"an empty reply fails", kRead, {Bytes{}}, Result::Failed, {}, {kRead}},
    {"a one-byte reply to GET RESPONSE fails",
     kRead,
     {B({0x61, 0x04}), B({0x90})},
     Result::Failed,
     {},
     {kRead, GetResponse(4)}},
    {"a one-byte reply to the repeated command fails",
     kRead,
     {B({0x6C, 0x02}), B({0x00})},
     Result::Failed,
     {},
     {kRead, B({0x00, 0xB0, 0x00, 0x00, 0x02})}},
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

class Exchange : public ::testing::TestWithParam<Case> {};

TEST_P(Exchange, GivesTheWholeResponseOrFails)
{
    const Case &c = GetParam();
    std::deque<Bytes> replies(c.replies.begin(), c.replies.end());
    std::vector<Bytes> sent;
    Bytes response{0xEE};
    const Result result = ExchangeApdu(
        c.command,
        [&](const Bytes &command, Bytes &reply) {
            sent.push_back(command);
            if (replies.empty())
                return Result::Failed;
            reply = replies.front();
            replies.pop_front();
            return Result::Ok;
        },
        response);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(HexOf(response), HexOf(c.expected == Result::Ok ? c.response : Bytes{}));
    ASSERT_EQ(sent.size(), c.sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(HexOf(sent[i]), HexOf(c.sent[i])) << "transmission " << i;
    EXPECT_TRUE(replies.empty()) << "the card had more to say";
}

INSTANTIATE_TEST_SUITE_P(Pcsc, Exchange, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &param_info) {
                             std::string name;
                             for (const char *p = param_info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(PcscExchange, AFailedTransmissionGivesItsResult)
{
    for (const Result failure : {Result::CardRemoved, Result::ReaderGone, Result::NoService}) {
        int calls = 0;
        Bytes response;
        // The first goes through and asks for more; fetching it fails.
        const Result result = ExchangeApdu(
            kRead,
            [&](const Bytes &, Bytes &reply) {
                if (calls++ > 0)
                    return failure;
                reply = B({0x61, 0x10});
                return Result::Ok;
            },
            response);
        EXPECT_EQ(result, failure);
        EXPECT_TRUE(response.empty());
    }
}

TEST(PcscExchange, ACardThatNeverStopsAskingIsNotFollowedForEver)
{
    size_t calls = 0;
    Bytes response;
    const Result result = ExchangeApdu(
        kRead,
        [&](const Bytes &, Bytes &reply) {
            ++calls;
            reply = B({0x55, 0x61, 0x01});
            return Result::Ok;
        },
        response);
    EXPECT_EQ(result, Result::Ok);
    EXPECT_LT(calls, 1000u);
    // What came, and the card's last word.
    ASSERT_GE(response.size(), 3u);
    EXPECT_EQ(response[response.size() - 2], 0x61);
    EXPECT_EQ(response.size(), calls + 2);
}

} // namespace
