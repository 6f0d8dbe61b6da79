/*
 * Runs the cam-in network against a simulated drive and checks which parameters reach it and what
 * the drive then holds. Each test goes through sendNetwork, which claims the instances, fills one
 * list, waits for its end and marks the instances as created once the list is done. The tests
 * share the instance slots and the input values of the fixture, so a second send in the same test
 * shows what the first one left out. The log is cleared at each send, so the writes checked belong
 * to the last list alone.
 */
#include "mc_library/drive_fb_apps/cam_coupling/cam_in_network.h"
#include "tests/support/mc_machine.h"

namespace vrd7::mc {
namespace {

using namespace host;
using testing::ElementsAre;
using testing::IsEmpty;

struct CamInNetworkTest : testing::Test {
    // Claims, builds the network into a list, sends it and waits for its end.
    ListOutcome sendNetwork(AxisView slave, const CamInNetworkValues& sent,
                            const std::function<void(ListBuilder&, const CamInNetwork&)>& more = {})
    {
        Ticket ticket = Ticket::none;
        // Cleared before the list is built, so that a count or an exact match of the writes covers
        // this list only.
        machine.drive().clearLog();
        // A failing ASSERT in the lambda leaves only the lambda; the code below still runs, and
        // the callers see the failure through the returned outcome as well.
        machine.controller().callAs(machine.ncTaskClass(), [&] {
            ListTransaction list{slave, ticket};
            ASSERT_TRUE(list);
            // The claim comes before add, since the network addresses its parameters through the
            // claimed slots.
            ASSERT_EQ(claimInstances(slave, CamInNetwork::claims(FbId::qvCamIn, instances)).outcome,
                      ClaimOutcome::taken);
            const CamInNetwork network{slave, instances};
            network.add(list, sent);
            // Whatever the caller adds here follows the network's own writes in the same list.
            if (more)
                more(list, network);
            EXPECT_TRUE(list.send(FbId::qvCamIn, {.reserved = true}));
        });
        machine.runUntil([&] { return listOutcome(slave) != ListOutcome::pending; });
        const ListOutcome outcome = pollList(slave, ticket);
        // Marked only after success: later lists leave out the creation of marked instances, which
        // the drive must therefore really have.
        if (outcome == ListOutcome::done)
            CamInNetwork{slave, instances}.markCreated();
        return outcome;
    }

    ParId of(ParId parameter, u16 slot) const { return instanceParId(parameter, slot); }
    Value inDrive(ParId parId) { return machine.drive().value(parId); }

    // Members are initialised in the order of their declaration, so the machine must stand before
    // the two axes taken from it, and the slots before the instances built from them.
    McMachine machine{{.drives = {{.axes = {{.name = "Axis"}, {.name = "Virtual", .type = ncV_AXIS}}}}}};
    AxisView twin = recordOf(machine.initialisedAxis("Virtual"));
    AxisView axis = recordOf(machine.initialisedAxis());
    u16 bit = 0, arith = 0, cmp = 0, mux = 0, evwr = 0, var = 0, logic = 0;
    CamInInstances instances{bit, arith, cmp, mux, evwr, var, logic};
    CamInNetworkValues values{ParId{542}, 40.0F, 250.0F};
};

TEST_F(CamInNetworkTest, TheFirstListCreatesAndWiresEveryInstanceOfTheSlavesAutomat)
{
    ASSERT_EQ(sendNetwork(axis, values), ListOutcome::done);
    std::vector<Write> creates;
    for (const Write& written : machine.drive().writes())
        if (written.parId == ParId::createInstance)
            creates.push_back(written);
    // Seven kinds make nine instances, because arith and evwr are used twice, the second one in
    // the slot after the first.
    EXPECT_THAT(creates, ElementsAre(write(ParId::createInstance, raw(of(ParId::bitMode, bit))),
                                     write(ParId::createInstance, raw(of(ParId::var0I32, var))),
                                     write(ParId::createInstance, raw(of(ParId::arithMode, arith))),
                                     write(ParId::createInstance, raw(of(ParId::arithMode, arith + 1))),
                                     write(ParId::createInstance, raw(of(ParId::cmpMode, cmp))),
                                     write(ParId::createInstance, raw(of(ParId::muxMode, mux))),
                                     write(ParId::createInstance, raw(of(ParId::logicMode, logic))),
                                     write(ParId::createInstance, raw(of(ParId::evwrMode, evwr))),
                                     write(ParId::createInstance, raw(of(ParId::evwrMode, evwr + 1)))));
    // Nine creations and 41 further writes, the last of them the signal number.
    EXPECT_EQ(machine.drive().writes().size(), 50U);
    EXPECT_EQ(machine.drive().writes().back(), write(of(ParId::var0U8, var), camInExitSignal));

    // What the drive then has, read back from it.
    EXPECT_EQ(inDrive(of(ParId::arithInput1, arith)).as<ParId>(), ParId{542});
    // The signal path is a chain: the first arith feeds the second, and that one's result feeds
    // the comparison with 250. The lead-in distance of 40 arrives negated.
    EXPECT_EQ(inDrive(of(ParId::arithInput1, arith + 1)).as<ParId>(), of(ParId::arithResultI32, arith));
    EXPECT_EQ(inDrive(of(ParId::arithFactor2, arith + 1)).as<f32>(), -40.0F);
    EXPECT_EQ(inDrive(of(ParId::cmpInput, cmp)).as<ParId>(), of(ParId::arithResultF32, arith + 1));
    EXPECT_EQ(inDrive(of(ParId::cmpThreshold, cmp)).as<f32>(), 250.0F);
    EXPECT_EQ(inDrive(of(ParId::evwrOutput, evwr)).as<ParId>(), ParId::autSetSignal);
    EXPECT_EQ(inDrive(of(ParId::evwrOutput, evwr + 1)).as<ParId>(), of(ParId::var0I32, var));
    // The idle automat: status 0 in state 255.
    EXPECT_EQ(machine.drive().number(CamInNetwork{axis, instances}.phaseWord()), 0xFF00);
    EXPECT_THAT(heldLocks(axis.user()), IsEmpty());
}

// The lead-in factor goes with every list against its shadow, so a later switch-on with another distance reaches A1.
TEST_F(CamInNetworkTest, LaterListsCarryOnlyWhatChangedAndTheSignalNumber)
{
    ASSERT_EQ(sendNetwork(axis, values), ListOutcome::done);
    ASSERT_EQ(sendNetwork(axis, values), ListOutcome::done);
    EXPECT_THAT(machine.drive().writes(), ElementsAre(write(of(ParId::var0U8, var), camInExitSignal)));

    // The source and the distance differ from the last list, the threshold of 250 does not, so two
    // values and the signal number go out.
    values = {ParId{543}, 60.0F, 250.0F};
    ASSERT_EQ(sendNetwork(axis, values), ListOutcome::done);
    EXPECT_THAT(machine.drive().writes(),
                ElementsAre(write(of(ParId::arithInput1, arith), 543), write(of(ParId::arithFactor2, arith + 1), -60.0),
                            write(of(ParId::var0U8, var), camInExitSignal)));

    // An update sends the factor even when it has not changed.
    ASSERT_EQ(sendNetwork(axis, values,
                          [](ListBuilder& list, const CamInNetwork& network) { network.addLeadIn(list, 60.0F); }),
              ListOutcome::done);
    EXPECT_THAT(machine.drive().writes(), ElementsAre(write(of(ParId::var0U8, var), camInExitSignal),
                                                      write(of(ParId::arithFactor2, arith + 1), -60.0)));
}

TEST_F(CamInNetworkTest, ARestartOfTheDriveCreatesAndWiresItAnew)
{
    ASSERT_EQ(sendNetwork(axis, values), ListOutcome::done);
    machine.drive().powerCycle();
    // Waits for the flag to fall first; otherwise the wait for its return could end at once on the
    // value from before the restart.
    ASSERT_TRUE(machine.runUntil([&] { return !axis->init_done; }));
    machine.takeErrors(axis.user());
    ASSERT_TRUE(machine.runUntil([&] { return axis->init_done; }));
    ASSERT_EQ(sendNetwork(axis, values), ListOutcome::done);
    // As many writes as in the first list, although the instances had been marked as created
    // before the restart.
    EXPECT_EQ(machine.drive().writes().size(), 50U);
    EXPECT_EQ(inDrive(of(ParId::cmpThreshold, cmp)).as<f32>(), 250.0F);
}

// The virtual axis' network watches and drives its own automat.
TEST_F(CamInNetworkTest, AVirtualSlavesNetworkUsesItsOwnAutomat)
{
    ASSERT_EQ(sendNetwork(twin, values), ListOutcome::done);
    EXPECT_EQ(inDrive(of(ParId::bitInput1, bit)).as<ParId>(), ParId::autActualCamTypeVirtual);
    EXPECT_EQ(inDrive(of(ParId::arithInput2, arith)).as<ParId>(), ParId::autMasterCamOffsetVirtual);
    EXPECT_EQ(inDrive(of(ParId::muxSelectorInput, mux)).as<ParId>(), ParId::autActualStateVirtual);
    EXPECT_EQ(inDrive(of(ParId::evwrOutput, evwr)).as<ParId>(), ParId::autSetSignalVirtual);
}

} // namespace
} // namespace vrd7::mc
