// The stripe readers' pure parts: the keyboard layouts' sentinels, typed
// text split into tracks, key events decoded under each layout, and the
// MSR605 protocol's data blocks.

#include "hid/keylayout.h"
#include "hid/swipedecoder.h"
#include "msr/protocol.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <vector>

namespace {

using namespace vreader;
using hid::KeyLayout;
using hid::Level;

const std::string kIsoTrack1 = "%B4000001234567899^QUILLON/MARABEL^2712101000000000000?";
const std::string kIsoTrack2 = ";4000001234567899=2712101000000?";

// Where the track characters are on each layout's keys.
struct KeyCase {
    const char *layout;
    uint16_t code;
    Level level;
    char character;
    bool dead;
};

TEST(KeyLayouts, SentinelsAndDigitsAreOnTheLayoutsKeys)
{
    const KeyCase cases[] = {
        {"us", KEY_5, Level::Shift, '%', false},          {"de", KEY_5, Level::Shift, '%', false},
        {"fr", KEY_APOSTROPHE, Level::Shift, '%', false}, {"us", KEY_SEMICOLON, Level::Plain, ';', false},
        {"de", KEY_COMMA, Level::Shift, ';', false},      {"fr", KEY_COMMA, Level::Plain, ';', false},
        {"us", KEY_SLASH, Level::Shift, '?', false},      {"de", KEY_MINUS, Level::Shift, '?', false},
        {"fr", KEY_M, Level::Shift, '?', false},          {"us", KEY_EQUAL, Level::Shift, '+', false},
        {"de", KEY_RIGHTBRACE, Level::Plain, '+', false}, {"fr", KEY_EQUAL, Level::Shift, '+', false},
        {"us", KEY_6, Level::Shift, '^', false},          {"de", KEY_GRAVE, Level::Plain, '^', true},
        {"fr", KEY_9, Level::AltGr, '^', false},          {"fr", KEY_LEFTBRACE, Level::Plain, '^', true},
        {"us", KEY_EQUAL, Level::Plain, '=', false},      {"de", KEY_0, Level::Shift, '=', false},
        {"fr", KEY_EQUAL, Level::Plain, '=', false},      {"us", KEY_1, Level::Plain, '1', false},
        {"de", KEY_1, Level::Plain, '1', false},          {"fr", KEY_1, Level::Shift, '1', false},
        {"fr", KEY_0, Level::Shift, '0', false},          {"de", KEY_Z, Level::Shift, 'Y', false},
        {"de", KEY_Y, Level::Shift, 'Z', false},          {"fr", KEY_Q, Level::Shift, 'A', false},
        {"fr", KEY_SEMICOLON, Level::Shift, 'M', false},  {"fr", KEY_Z, Level::Shift, 'W', false},
        {"de", KEY_7, Level::Shift, '/', false},          {"fr", KEY_DOT, Level::Shift, '/', false},
        {"us", KEY_SPACE, Level::Plain, ' ', false},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " '" + c.character + "'");
        const KeyLayout *layout = KeyLayout::Named(c.layout);
        ASSERT_NE(layout, nullptr);
        const auto key = layout->Character(c.code, c.level);
        ASSERT_TRUE(key.has_value());
        EXPECT_EQ(key->character, c.character);
        EXPECT_EQ(key->dead, c.dead);
    }
    EXPECT_EQ(KeyLayout::Named("uk"), nullptr);
}

struct SplitCase {
    const char *what;
    std::string typed;
    std::array<std::string, 3> tracks;
    uint8_t errors;
    uint8_t format;
};

TEST(SplitTracks, TracksBySentinelsAndTheirDecodeErrors)
{
    const SplitCase cases[] = {
        {"an ISO card", kIsoTrack1 + kIsoTrack2, {kIsoTrack1, kIsoTrack2, ""}, 0, kFormatIsoAba},
        {"track 3 as a second ';'", ";12=3?;0155=0?", {"", ";12=3?", "+0155=0?"}, 0, kFormatIsoAba},
        {"track 3 with '+'", "+0155=0?", {"", "", "+0155=0?"}, 0, kFormatNonStandard},
        {"track 1 without its end sentinel",
         "%B4000001234567899^QUILLON/MARABEL^2712" + kIsoTrack2,
         {"", kIsoTrack2, ""},
         TrackBit(1),
         kFormatIsoAba},
        {"a half swipe", "%B4000001234567899^QUILL", {"", "", ""}, TrackBit(1), kFormatUndetermined},
        {"the reader's own error mark",
         "%E?;E?",
         {"", "", ""},
         TrackBit(1) | TrackBit(2),
         kFormatUndetermined},
        {"a letter on track 2 (a wrong layout)",
         kIsoTrack1 + ";40000a1234567899=27?",
         {kIsoTrack1, "", ""},
         TrackBit(2),
         kFormatIsoAba},
        {"lower case on track 1", "%b4000^quillon^27?", {"", "", ""}, TrackBit(1), kFormatUndetermined},
        {"a key the layout has no character for",
         std::string("%B4000\x01^NAME^27?"),
         {"", "", ""},
         TrackBit(1),
         kFormatUndetermined},
        {"noise between tracks", "x" + kIsoTrack2 + "\r", {"", kIsoTrack2, ""}, 0, kFormatIsoAba},
    };
    for (const SplitCase &c : cases) {
        SCOPED_TRACE(c.what);
        const StripeRead read = hid::SplitTracks(c.typed);
        EXPECT_EQ(read.tracks, c.tracks);
        EXPECT_EQ(read.decodeErrors, c.errors);
        EXPECT_EQ(read.format, c.format);
    }
}

// The key events a reader sends to type `text` on `layout`: Shift or AltGr
// around each character that needs it, a space after a dead key, Enter.
std::vector<std::pair<uint16_t, int32_t>> Typed(const KeyLayout &layout, const std::string &text)
{
    std::vector<std::pair<uint16_t, int32_t>> events;
    for (char c : text) {
        const auto key = layout.KeyOf(c);
        EXPECT_TRUE(key.has_value()) << layout.Name() << " has no key for '" << c << "'";
        if (!key)
            continue;
        const uint16_t modifier = key->level == Level::Shift   ? KEY_LEFTSHIFT
                                  : key->level == Level::AltGr ? KEY_RIGHTALT
                                                               : 0;
        if (modifier)
            events.push_back({modifier, 1});
        events.push_back({key->code, 1});
        events.push_back({key->code, 0});
        if (modifier)
            events.push_back({modifier, 0});
        if (key->key.dead) {
            events.push_back({KEY_SPACE, 1});
            events.push_back({KEY_SPACE, 0});
        }
    }
    events.push_back({KEY_ENTER, 1});
    events.push_back({KEY_ENTER, 0});
    return events;
}

TEST(SwipeDecoder, EachLayoutDecodesWhatItTyped)
{
    // Every character a track can hold that the layouts give, the sentinels
    // among them.
    const std::string track1 = "%B4000001234567899^QUILLON/MARABEL WXYZ-./^2712101?";
    const std::string track2 = ";4000001234567899=2712101?";
    const std::string track3 = ";0155=00000<>:0?";
    for (const char *name : {"us", "de", "fr"}) {
        SCOPED_TRACE(name);
        hid::SwipeDecoder decoder(*KeyLayout::Named(name));
        std::optional<StripeRead> swipe;
        int swipes = 0;
        for (const auto &[code, value] : Typed(*KeyLayout::Named(name), track1 + track2 + track3)) {
            if (auto done = decoder.Key(code, value)) {
                swipe = done;
                ++swipes;
            }
        }
        ASSERT_EQ(swipes, 1);
        EXPECT_EQ(swipe->tracks[0], track1);
        EXPECT_EQ(swipe->tracks[1], track2);
        EXPECT_EQ(swipe->tracks[2], "+0155=00000<>:0?");
        EXPECT_EQ(swipe->decodeErrors, 0);
        EXPECT_FALSE(decoder.Midway());
    }
}

TEST(SwipeDecoder, AStreamCutMidwayIsADecodeErrorOfTheOpenTrack)
{
    const KeyLayout &us = *KeyLayout::Named("us");
    hid::SwipeDecoder decoder(us);
    auto events = Typed(us, kIsoTrack1 + ";40000012");
    events.resize(events.size() - 2); // no Enter: the reader went away
    for (const auto &[code, value] : events)
        EXPECT_FALSE(decoder.Key(code, value).has_value());
    EXPECT_TRUE(decoder.Midway());
    const std::optional<StripeRead> cut = decoder.Cut();
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->tracks[0], kIsoTrack1);
    EXPECT_EQ(cut->decodeErrors, TrackBit(2));
    EXPECT_FALSE(decoder.Cut().has_value());
}

TEST(SwipeDecoder, ADecoderUnderTheWrongLayoutGivesDecodeErrors)
{
    // A French reader read as a US keyboard: its Shift+5 (a "5") reads as
    // "%", its ";" as ",", and nothing ends the track that "%" opened.
    hid::SwipeDecoder decoder(*KeyLayout::Named("us"));
    std::optional<StripeRead> swipe;
    for (const auto &[code, value] : Typed(*KeyLayout::Named("fr"), kIsoTrack2))
        if (auto done = decoder.Key(code, value))
            swipe = done;
    ASSERT_TRUE(swipe.has_value());
    EXPECT_EQ(swipe->tracks, (std::array<std::string, 3>{}));
    EXPECT_NE(swipe->decodeErrors, 0);
}

Bytes Of(std::initializer_list<int> values)
{
    Bytes bytes;
    for (int v : values)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

Bytes Of(const std::string &text)
{
    return Bytes(text.begin(), text.end());
}

Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(MsrProtocol, TheWriteCommandIsTheManualsExample)
{
    // The programmer's manual writes %ABC123? ;12345? ;12345? as this.
    const Bytes expected =
        Of({0x1B, 0x77, 0x1B, 0x73, 0x1B, 0x01, 0x41, 0x42, 0x43, 0x31, 0x32, 0x33, 0x1B, 0x02,
            0x31, 0x32, 0x33, 0x34, 0x35, 0x1B, 0x03, 0x31, 0x32, 0x33, 0x34, 0x35, 0x3F, 0x1C});
    EXPECT_EQ(msr::WriteCommand({"ABC123", "12345", "12345"}), expected);
    std::array<std::string, 3> texts;
    size_t used = 0;
    const Bytes block(expected.begin() + 2, expected.end());
    ASSERT_EQ(msr::ParseDataBlock(block, texts, used), msr::Parsed::Complete);
    EXPECT_EQ(used, block.size());
    EXPECT_EQ(texts, (std::array<std::string, 3>{"ABC123", "12345", "12345"}));
}

struct ReplyCase {
    const char *what;
    Bytes bytes;
    msr::Parsed parsed;
    std::array<std::string, 3> tracks; // as the program gets them
    uint8_t errors;
};

TEST(MsrProtocol, ReadRepliesAndWhatTheProgramGetsOfThem)
{
    const Bytes esc1 = Of({0x1B, 0x01}), esc2 = Of({0x1B, 0x02}), esc3 = Of({0x1B, 0x03});
    const Bytes start = Of({0x1B, 0x73}), end = Of({0x3F, 0x1C});
    const Bytes ok = Of({0x1B, '0'}), error = Of({0x1B, '1'});
    const Bytes full =
        start + esc1 + Of(kIsoTrack1) + esc2 + Of(kIsoTrack2) + esc3 + Of(";0155=0?") + end + ok;
    const ReplyCase cases[] = {
        {"three tracks", full, msr::Parsed::Complete, {kIsoTrack1, kIsoTrack2, "+0155=0?"}, 0},
        {"cut before the status", Bytes(full.begin(), full.end() - 1), msr::Parsed::Incomplete, {}, 0},
        {"cut inside track 2", Bytes(full.begin(), full.begin() + 70), msr::Parsed::Incomplete, {}, 0},
        {"track 2 only, the others' tags alone",
         start + esc1 + esc2 + Of(kIsoTrack2) + esc3 + end + ok,
         msr::Parsed::Complete,
         {"", kIsoTrack2, ""},
         0},
        {"a two-track reader leaves track 3 out",
         start + esc1 + Of(kIsoTrack1) + esc2 + Of(kIsoTrack2) + end + ok,
         msr::Parsed::Complete,
         {kIsoTrack1, kIsoTrack2, ""},
         0},
        {"a read error: the empty tracks failed",
         start + esc1 + esc2 + Of(kIsoTrack2) + esc3 + end + error,
         msr::Parsed::Complete,
         {"", kIsoTrack2, ""},
         TrackBit(1) | TrackBit(3)},
        {"tracks sent without sentinels",
         start + esc1 + Of("B42^AB CD^27") + esc2 + Of("42=27") + esc3 + end + ok,
         msr::Parsed::Complete,
         {"%B42^AB CD^27?", ";42=27?", ""},
         0},
        {"a status alone", error, msr::Parsed::Complete, {"", "", ""}, 7},
        {"noise", Of({'x', 0x1B, 0x73}), msr::Parsed::Malformed, {}, 0},
        {"tags out of order", start + esc2 + esc1 + end + ok, msr::Parsed::Malformed, {}, 0},
    };
    for (const ReplyCase &c : cases) {
        SCOPED_TRACE(c.what);
        msr::ReadReply reply;
        size_t used = 0;
        ASSERT_EQ(msr::ParseReadReply(c.bytes, reply, used), c.parsed);
        if (c.parsed == msr::Parsed::Malformed) {
            EXPECT_GT(used, 0u); // the reader's stream moves on
        }
        if (c.parsed != msr::Parsed::Complete)
            continue;
        EXPECT_EQ(used, c.bytes.size());
        const StripeRead read = msr::ReadOf(reply);
        EXPECT_EQ(read.tracks, c.tracks);
        EXPECT_EQ(read.decodeErrors, c.errors);
    }
}

} // namespace
