// Which task would stream a drive's parameter lists, and how fast. The NC task class is 2, with a cycle of 4 ms.
#include "nc_manager/powerlink/net_cyc_setup.h"
#include "tests/support/manager_view.h"
#include "tests/support/test_machine.h"

namespace vrd7::host {
namespace {

using namespace testing;

struct Network {
    u32 cycleUs;
    i8 outputTaskClass = 0;
    u32 prescale = 1;
    u8 mode = man::sios_parameter_channels;
};

class NetCycSetup : public Test {
protected:
    bool decide(const Network& network)
    {
        machine.start();
        man::nc_mod& mod = moduleOf(axis);
        interface = {
            .cycle_us = network.cycleUs, .mux_prescale = network.prescale, .output_tc = network.outputTaskClass};
        mod.plk = {.interface = &interface, .multiplexed = network.prescale > 1, .cyc_timeout = 10};
        mod.list->sios_mode = network.mode;
        mod.list->sios_tick_us = 1000;
        bool decided = false;
        machine.controller().call([&] {
            decided = man::nc_net_if_init_nc_net_cyc(*mod.list, interface, err);
            man::fit_net_cyc_to_station(mod, network.cycleUs * network.prescale);
        });
        return decided;
    }

    const man::net_cyc_settings& settings() { return moduleOf(axis).plk.net_cyc; }

    TestMachine machine{
        {.drives = {{.axes = {{.name = "Axis"}}}},
         .settings = {.taskClass = 2, .basisInit = 3},
         .controller = {.taskClasses = {{1, Duration{2000}}, {2, Duration{4000}}, {3, Duration{20000}}}}}};
    VRD7AXIS_typ& axis = machine.axis("Axis");
    man::PlkIfInfo interface;
    err_rec err{};
};

TEST_F(NetCycSetup, TheHandlerAndItsPaceFollowFromTheCycles)
{
    const struct {
        Network network;
        i8 taskClass;
        u16 timeout;
        u16 prescale;
    } cases[]{
        {{4000}, 2, 10, 2},       // the NC task keeps pace with the network
        {{2000}, 0, 40, 4},       // else the microsecond I/O task, which leaves each request for two frames
        {{500}, 0, 40, 1},        // as it does anyway
        {{1000, 0, 3}, 0, 40, 6}, // multiplexed
        {{2000, 1}, 1, 20, 2},    // the task class that triggers the outputs
    };
    for (const auto& expected : cases) {
        ASSERT_TRUE(decide(expected.network));
        EXPECT_THAT(settings(), FieldsAre(true, expected.taskClass, expected.timeout, expected.prescale));
    }
    EXPECT_THAT(
        machine.logbookTexts(),
        IsSupersetOf({"SL1.IF1: NetCyc handled by 'Vrd7CyclicTC2'", "SL1.IF1: NetCyc handled by 'Vrd7NetCycSIOS'",
                      "SL1.IF1: NetCyc handled by 'Vrd7McCycTC1' (output cycle task class: 'Cyclic #1')"}));
}

TEST_F(NetCycSetup, ItStaysOffWhenItIsNotWantedOrDoesNotFit)
{
    for (const Network& network : {Network{1000, 0, 1, man::sios_cam_transfer}, {400}, {500, 0, 3}}) {
        EXPECT_TRUE(decide(network));
        EXPECT_FALSE(settings().active);
    }
    EXPECT_THAT(machine.takeErrorRecords(axis),
                ElementsAre(err_rec{ParId::none, Error{64014}, 1000}, err_rec{ParId::none, Error{64015}, 1000}));

    EXPECT_FALSE(decide({2000, 3}));
    EXPECT_EQ(err, (err_rec{ParId::none, Error{32253}, 2}));

    machine.controller().fail("GetTaskclassCycleTime", {});
    EXPECT_FALSE(decide({2000, 1}));
    EXPECT_EQ(err, (err_rec{ParId::none, Error{32506}, kx::deviceError}));
}

} // namespace
} // namespace vrd7::host
