// Every ATR the project ships (the built-in configuration and the end-to-end
// run's) carries well-formed historical bytes: a category indicator of 00,
// 80 or 10 (ISO/IEC 7816-4), COMPACT-TLV objects whose lengths fit, and a
// TCK that checks where one is present.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes HexBytes(const std::string &text)
{
    Bytes bytes;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair)
        bytes.push_back(static_cast<uint8_t>(std::stoi(pair, nullptr, 16)));
    return bytes;
}

struct Split {
    Bytes historical;
    bool tckExpected = false; // a protocol other than T=0 is named
    std::optional<uint8_t> tck;
    bool complete = false;
};

// Walks the interface bytes as ISO/IEC 7816-3 lays them out.
Split SplitAtr(const Bytes &atr)
{
    Split s;
    if (atr.size() < 2)
        return s;
    size_t i = 2;
    uint8_t indicator = atr[1];
    for (;;) {
        const bool more = indicator & 0x80;
        i += static_cast<size_t>(std::popcount(static_cast<unsigned>(indicator & 0x70u)));
        if (!more)
            break;
        i += 1;
        if (i > atr.size())
            return s;
        indicator = atr[i - 1];
        if ((indicator & 0x0F) != 0)
            s.tckExpected = true;
    }
    const size_t k = atr[1] & 0x0F;
    if (i + k > atr.size())
        return s;
    s.historical.assign(atr.begin() + static_cast<std::ptrdiff_t>(i),
                        atr.begin() + static_cast<std::ptrdiff_t>(i + k));
    if (i + k < atr.size())
        s.tck = atr[i + k];
    s.complete = i + k + (s.tck ? 1 : 0) == atr.size();
    return s;
}

// What is wrong with the historical bytes; empty when nothing is.
std::string HistoricalFault(const Bytes &h)
{
    if (h.empty())
        return {};
    switch (h[0]) {
    case 0x10: return h.size() == 2 ? "" : "category 10 takes one DIR reference byte";
    case 0x00:
    case 0x80: {
        // 00 keeps a three-byte status indicator at the end, out of the TLV.
        const size_t end = h[0] == 0x00 ? h.size() - std::min<size_t>(3, h.size() - 1) : h.size();
        if (h[0] == 0x00 && h.size() < 4)
            return "category 00 needs a three-byte status indicator";
        for (size_t i = 1; i < end;) {
            const size_t length = h[i] & 0x0F;
            if (i + 1 + length > end)
                return "a COMPACT-TLV object runs past the end";
            i += 1 + length;
        }
        return {};
    }
    default: return "category indicator is not 00, 80 or 10";
    }
}

std::vector<std::string> ShippedAtrs()
{
    std::vector<std::string> atrs;
    for (const char *path : {VREADER_DEFAULT_CONFIG, VREADER_E2E_CONFIG}) {
        std::ifstream file(path);
        EXPECT_TRUE(file.good()) << path;
        const nlohmann::json config = nlohmann::json::parse(file);
        for (const auto &card : config.at("cards"))
            if (card.contains("chip") && card.at("chip").contains("atr"))
                atrs.push_back(card.at("chip").at("atr").get<std::string>());
    }
    return atrs;
}

} // namespace

TEST(ShippedAtrs, HistoricalBytesAreWellFormed)
{
    const std::vector<std::string> atrs = ShippedAtrs();
    ASSERT_FALSE(atrs.empty());
    for (const std::string &text : atrs) {
        SCOPED_TRACE(text);
        const Bytes atr = HexBytes(text);
        const Split s = SplitAtr(atr);
        ASSERT_TRUE(s.complete);
        EXPECT_EQ(HistoricalFault(s.historical), "");
        EXPECT_EQ(s.tck.has_value(), s.tckExpected);
        if (s.tck) {
            uint8_t sum = 0;
            for (size_t i = 1; i < atr.size(); ++i)
                sum ^= atr[i];
            EXPECT_EQ(sum, 0) << "TCK";
        }
    }
}

TEST(ShippedAtrs, TheCheckFindsTheFaultsItLooksFor)
{
    EXPECT_NE(HistoricalFault(HexBytes("80 31 80 65 B0")), ""); // 5 announced, 1 there
    EXPECT_NE(HistoricalFault(HexBytes("50 45 4C 4D")), "");    // no category
    EXPECT_EQ(HistoricalFault(HexBytes("80 31 80 61 B0")), "");
    EXPECT_EQ(HistoricalFault(HexBytes("00 31 80 90 00 00")), "");
    EXPECT_EQ(HistoricalFault(HexBytes("10 01")), "");
}
