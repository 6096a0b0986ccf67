// The configuration's "pcsc" section: listing on or off, the SAM readers
// of an instance, and what a section cannot hold (the library then falls
// back to its built-in configuration, as for any unusable configuration).

#include "config/pcscconfig.h"
#include "kvo/kvoapi.h"

#include <gtest/gtest.h>

namespace {

using vreader::pcsc::Config;
using vreader::pcsc::ParseConfig;

TEST(PcscConfig, ListsReadersUnlessSwitchedOffAndNamesSamReaders)
{
    EXPECT_TRUE(ParseConfig(R"({ "instances": [] })").enabled);
    EXPECT_FALSE(ParseConfig(R"({ "pcsc": { "enabled": false } })").enabled);

    const Config c = ParseConfig(R"({ "pcsc": { "instances": [
        { "reader": "Desk reader 00 00", "pcscSams": { "1": "SAM box 00 00", "7": "SAM box 00 01" } },
        { "reader": "Other 00 00" } ] } })");
    EXPECT_TRUE(c.enabled);
    const auto sams = c.SamsOf("Desk reader 00 00");
    EXPECT_EQ(sams[0], "SAM box 00 00");
    EXPECT_EQ(sams[6], "SAM box 00 01");
    for (size_t i = 1; i < 6; ++i)
        EXPECT_EQ(sams[i], "") << i;
    for (const std::string &s : c.SamsOf("Other 00 00"))
        EXPECT_EQ(s, "");
    for (const std::string &s : c.SamsOf("Not configured"))
        EXPECT_EQ(s, "");
}

TEST(PcscConfig, NamesWhereAnInstancesContactlessFieldIs)
{
    using Field = vreader::pcsc::InstanceConfig::Field;
    const Config c = ParseConfig(R"({ "pcsc": { "instances": [
        { "reader": "Dual 00 00", "contactless": "Dual 00 01" },
        { "reader": "Tap pad 00 00", "contactless": true },
        { "reader": "Two slots 00 00", "contactless": false },
        { "reader": "Plain 00 00" } ] } })");
    ASSERT_TRUE(c.Of("Dual 00 00"));
    EXPECT_EQ(c.Of("Dual 00 00")->field, Field::Named);
    EXPECT_EQ(c.Of("Dual 00 00")->fieldReader, "Dual 00 01");
    EXPECT_EQ(c.Of("Tap pad 00 00")->field, Field::Itself);
    EXPECT_EQ(c.Of("Two slots 00 00")->field, Field::None);
    EXPECT_EQ(c.Of("Plain 00 00")->field, Field::Usual);
    EXPECT_FALSE(c.Of("Dual 00 01"));
}

TEST(PcscConfig, RefusesASectionItCannotUse)
{
    for (const char *section : {
             R"("pcsc": 1)",
             R"("pcsc": { "enabled": "yes" })",
             R"("pcsc": { "instances": {} })",
             R"("pcsc": { "instances": [ 5 ] })",
             R"("pcsc": { "instances": [ { "pcscSams": {} } ] })",
             R"("pcsc": { "instances": [ { "reader": "" } ] })",
             R"("pcsc": { "instances": [ { "reader": "A" }, { "reader": "A" } ] })",
             R"("pcsc": { "instances": [ { "reader": "A", "pcscSams": [] } ] })",
             R"("pcsc": { "instances": [ { "reader": "A", "pcscSams": { "0": "B" } } ] })",
             R"("pcsc": { "instances": [ { "reader": "A", "pcscSams": { "8": "B" } } ] })",
             R"("pcsc": { "instances": [ { "reader": "A", "pcscSams": { "1": 2 } } ] })",
             R"("pcsc": { "instances": [ { "reader": "A", "contactless": 1 } ] })",
             R"("pcsc": { "instances": [ { "reader": "A", "contactless": "" } ] })",
             R"("pcsc": { "instances": [ { "reader": "A", "contactless": "A" } ] })",
             R"("pcsc": { "instances": [ { "reader": "A", "contactless": "B" }, { "reader": "B" } ] })",
             R"("pcsc": { "instances": [ { "reader": "A", "contactless": "C" },
                                         { "reader": "B", "contactless": "C" } ] })",
         }) {
        const std::string text = std::string("{ ") + section + " }";
        EXPECT_ANY_THROW(ParseConfig(text)) << section;
    }
}

TEST(PcscConfig, AnUnusableSectionMakesTheLibraryFallBack)
{
    const char *config = R"({
      "pcsc": { "instances": [ { "reader": "A", "pcscSams": { "9": "B" } } ] },
      "models": [ { "name": "Tolvane M2", "transport": "motorised" } ],
      "instances": [ { "name": "Only_One", "model": "Tolvane M2" } ] })";
    EXPECT_EQ(KvoLoadConfigText(config), KVO_ERR_BAD_ARGUMENT);
    uint8_t out[64];
    KvoRequest r{};
    r.OutData = out;
    r.OutCapacity = sizeof out;
    ASSERT_EQ(KvoEnum(&r), KVO_OK);
    EXPECT_STREQ(reinterpret_cast<const char *>(out), "Vantrel_COM1");
    KvoReloadConfig(nullptr);
}

TEST(PcscConfig, SwitchedOffTheLibraryHasNoPcscReadersToReport)
{
    ASSERT_EQ(KvoLoadConfigText(R"({
      "pcsc": { "enabled": false },
      "models": [ { "name": "Tolvane M2", "transport": "motorised" } ],
      "instances": [ { "name": "Only_One", "model": "Tolvane M2" } ] })"),
              KVO_OK);
    char text[256] = {'x'};
    EXPECT_EQ(KvoPcscReaders(text, sizeof text), KVO_ERR_NOT_SUPPORTED);
    EXPECT_EQ(text[0], 'x'); // nothing written
    EXPECT_EQ(KvoPcscReaders(nullptr, 16), KVO_ERR_BAD_ARGUMENT);
    EXPECT_EQ(KvoPcscReaders(text, -1), KVO_ERR_BAD_ARGUMENT);
    KvoReloadConfig(nullptr);
}

} // namespace
