// The PC/SC instances on a stand-in for pcscd: the list an enumeration
// walks, and what the library can say when a PC/SC reader is missing
// (no pcscd, a pcscd without readers, or one with other readers).

#include "pcsc/pcscinstances.h"
#include "pcsc_fake.h"

#include <gtest/gtest.h>

namespace {

using pcsc_fake::World;
using vreader::pcsc::Config;
using vreader::pcsc::Instances;
using Service = Instances::Service;
using Names = std::vector<std::string>;

class PcscInstances : public ::testing::Test {
protected:
    void SetUp() override { instances.Configure(Config{}); }

    std::shared_ptr<World> world = std::make_shared<World>();
    Instances instances{pcsc_fake::ConnectorTo(world)};
};

TEST_F(PcscInstances, AskingSaysWhetherPcscdAnswersAndWhichInstancesItsReadersMake)
{
    const struct {
        const char *what;
        Names plugged;
        bool stopped;
        Service service;
        Names names;
    } cases[] = {
        {"pcscd without readers", {}, false, Service::Running, {}},
        // vpcd's two slots are one dual-interface reader, named after slot 00.
        {"readers",
         {"Desk 00 00", "Desk 00 01", "Pad 01 00"},
         false,
         Service::Running,
         {"PCSC: Desk 00 00", "PCSC: Pad 01 00"}},
        {"pcscd stopped", {"Desk 00 00"}, true, Service::Unreachable, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        world = std::make_shared<World>();
        instances = Instances(pcsc_fake::ConnectorTo(world));
        instances.Configure(Config{});
        for (const std::string &reader : c.plugged)
            world->Plug(reader);
        if (c.stopped)
            world->StopService();
        const Instances::Listing listing = instances.Ask();
        EXPECT_EQ(listing.service, c.service);
        EXPECT_EQ(listing.names, c.names);
    }
}

TEST_F(PcscInstances, AskingLeavesTheEnumeratedListAsItWasTaken)
{
    world->Plug("Desk 00 00");
    instances.Refresh();
    world->Plug("Pad 01 00");
    EXPECT_EQ(instances.Ask().names, (Names{"PCSC: Desk 00 00", "PCSC: Pad 01 00"}));
    EXPECT_EQ(instances.Names(), Names{"PCSC: Desk 00 00"});
}

TEST_F(PcscInstances, SwitchedOffThereIsNothingToAsk)
{
    world->Plug("Desk 00 00");
    Config off;
    off.enabled = false;
    instances.Configure(off);
    const Instances::Listing listing = instances.Ask();
    EXPECT_EQ(listing.service, Service::Off);
    EXPECT_TRUE(listing.names.empty());
}

} // namespace
