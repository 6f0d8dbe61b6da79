/*
 * Runs the transition network against a simulated drive and checks both what is sent and what the
 * network then does. Each test goes through sendNetwork(), which claims the instances, builds a
 * list from a wiring, sends it and waits for the answer; the tests then read the drive's write log
 * and parameter values. The instance numbers, the wiring and the machine are fixture members, so a
 * second send in one test starts from what the first left behind. The last test sets inputs in the
 * drive by hand and follows the events through the network.
 */
#include "mc_library/drive_fb_apps/cam_transition/transition_network.h"
#include "tests/support/mc_machine.h"

namespace vrd7::mc {
namespace {

using namespace host;
using testing::ElementsAre;
using testing::IsEmpty;

// Holds one drive with a real and a virtual axis. The seven instance numbers start at 0 and are
// filled by the claim, so of() gives a meaningful parameter only after sendNetwork().
struct TransitionNetworkTest : testing::Test {
    // Claims, builds the network into a list, sends it and waits for its end.
    ListOutcome sendNetwork(AxisView slave, const TransitionWiring& sent,
                            const std::function<void(ListBuilder&, const TransitionNetwork&)>& more = {})
    {
        // Declared outside the lambda because pollList() needs the same ticket after the NC task
        // call has ended.
        Ticket ticket = Ticket::none;
        bool listSent = false;
        // Clears the log before the list is built, so that writes() afterwards holds this list's
        // writes and none of an earlier one.
        machine.drive().clearLog();
        // The work sits in a lambda without a result because a failing ASSERT returns from the
        // enclosing function, which must then be void; sendNetwork() itself returns a ListOutcome.
        machine.controller().callAs(machine.ncTaskClass(), [&] {
            ListTransaction list{slave, ticket};
            ASSERT_TRUE(list);
            // The claim runs before every list, also when the instances are already held, and must
            // answer "taken" each time. It comes before the network is used because it fills in
            // the instance numbers.
            ASSERT_EQ(TransitionNetwork::claim(slave, FbId::qvCamTransition, instances, sent.measuresSpeed).outcome,
                      ClaimOutcome::taken);
            const TransitionNetwork network{slave, instances};
            network.add(list, sent);
            if (more)
                more(list, network);
            // With an unchanged wiring add() puts nothing in the list. It is then not sent, and
            // the function answers done without waiting, since no answer will come.
            if (list.size() > 0) {
                listSent = true;
                EXPECT_TRUE(list.send(FbId::qvCamTransition, {.movement = true, .reserved = true}));
            }
        });
        if (!listSent)
            return ListOutcome::done;
        machine.runUntil([&] { return listOutcome(slave) != ListOutcome::pending; });
        const ListOutcome outcome = pollList(slave, ticket);
        // Only a list that the drive has carried out marks the instances as created. Later lists
        // rely on that mark to leave the creation out and send just the differences.
        if (outcome == ListOutcome::done)
            TransitionNetwork{slave, instances}.markCreated(sent.measuresSpeed);
        return outcome;
    }

    ParId of(ParId parameter, u16 slot) const { return instanceParId(parameter, slot); }
    Value inDrive(ParId parId) { return machine.drive().value(parId); }
    // Keeps the order of the drive's log, so a test can check the sequence of creation as well as
    // the set.
    std::vector<Write> creates()
    {
        std::vector<Write> found;
        for (const Write& written : machine.drive().writes())
            if (written.parId == ParId::createInstance)
                found.push_back(written);
        return found;
    }
    // Holds what the automat and the master show, as the network sees it.
    void show(u8 state, u8 camType, i32 master)
    {
        machine.drive().setValue(ParId::autActualState, state);
        machine.drive().setValue(ParId::autActualCamType, camType);
        machine.drive().setValue(ParId::receivedValue1, master);
        machine.runCycles(2);
    }
    f64 number(ParId id) { return machine.drive().number(id); }

    // Must stay the first member: the axis views below are taken from it, and members are
    // initialised in the order of their declaration.
    McMachine machine{{.drives = {{.axes = {{.name = "Axis"}, {.name = "Virtual", .type = ncV_AXIS}}}}}};
    AxisView twin = recordOf(machine.initialisedAxis("Virtual"));
    AxisView axis = recordOf(machine.initialisedAxis());
    u16 arith = 0, cmp = 0, mux = 0, evwr = 0, var = 0, logic = 0, pid = 0;
    // Refers to the seven numbers above instead of copying them; that is how a claim becomes
    // visible in arith, var and the others.
    TransitionInstances instances{arith, cmp, mux, evwr, var, logic, pid};
    TransitionWiring wiring{ParId::receivedValue1, 250.0F, ParId::none, ParId::none, false};
};

TEST_F(TransitionNetworkTest, TheFirstListCreatesAndWiresEveryInstanceInTheOrderOfTheTable)
{
    ASSERT_EQ(sendNetwork(axis, wiring), ListOutcome::done);
    const auto create = [&](ParId parameter, u16 slot) {
        return write(ParId::createInstance, raw(of(parameter, slot)));
    };
    // Three single instances (var, arith, mux), three comparators, four logic and four evwr
    // instances make the fourteen. The kinds are interleaved, so the order cannot be had by
    // sorting them.
    EXPECT_THAT(creates(), ElementsAre(create(ParId::var0I32, var), create(ParId::arithMode, arith),
                                       create(ParId::cmpMode, cmp), create(ParId::muxMode, mux),
                                       create(ParId::logicMode, logic), create(ParId::cmpMode, cmp + 1),
                                       create(ParId::evwrMode, evwr), create(ParId::logicMode, logic + 1),
                                       create(ParId::logicMode, logic + 2), create(ParId::evwrMode, evwr + 1),
                                       create(ParId::evwrMode, evwr + 2), create(ParId::logicMode, logic + 3),
                                       create(ParId::cmpMode, cmp + 2), create(ParId::evwrMode, evwr + 3)));
    // The fourteen groups and the four wirings that may change.
    EXPECT_EQ(machine.drive().writes().size(), 57U + 4U);
    // The member started at 0, so 7 shows that the claim wrote its number back.
    EXPECT_EQ(var, 7);
    EXPECT_EQ(inDrive(of(ParId::arithInput1, arith)).as<ParId>(), ParId::receivedValue1);
    EXPECT_EQ(inDrive(of(ParId::cmpThreshold, cmp)).as<f32>(), 250.0F);
    // The wiring gave ParId::none for both optional sources. Their inputs are then connected to
    // var2I32 of the network's own var instance.
    EXPECT_EQ(inDrive(of(ParId::cmpInput, cmp + 1)).as<ParId>(), of(ParId::var2I32, var));
    EXPECT_EQ(inDrive(of(ParId::logicInput1, logic + 3)).as<ParId>(), of(ParId::var2I32, var));
    EXPECT_EQ(inDrive(of(ParId::muxMaxSelector, mux)).as<u8>(), 5);
    EXPECT_EQ(inDrive(of(ParId::logicInput2, logic)).as<ParId>(), ParId::autActualCamType);
    EXPECT_FALSE(DriveFb(axis, ZknType::pid, 0).isCreated());
    EXPECT_THAT(heldLocks(axis.user()), IsEmpty());
}

// A second start finds the instances and sends only what differs: nothing, when nothing does.
TEST_F(TransitionNetworkTest, LaterListsCarryOnlyWhatChanged)
{
    ASSERT_EQ(sendNetwork(axis, wiring), ListOutcome::done);
    ASSERT_EQ(sendNetwork(axis, wiring), ListOutcome::done);
    EXPECT_THAT(machine.drive().writes(), IsEmpty());

    // Replaces the master, the position and both optional sources at once: four values, four
    // writes, and no instance is created again.
    wiring = {ParId{543}, 300.0F, ParId::var0I32, ParId::var1I32, false};
    ASSERT_EQ(sendNetwork(axis, wiring), ListOutcome::done);
    EXPECT_THAT(machine.drive().writes(),
                ElementsAre(write(of(ParId::arithInput1, arith), 543), write(of(ParId::cmpThreshold, cmp), 300.0),
                            write(of(ParId::cmpInput, cmp + 1), raw(ParId::var0I32)),
                            write(of(ParId::logicInput1, logic + 3), raw(ParId::var1I32))));

    // An update takes a new lead-out position alone.
    ASSERT_EQ(sendNetwork(axis, wiring,
                          [](ListBuilder& list, const TransitionNetwork& network) {
                              // The wiring equals the one just sent, so add() contributes nothing
                              // and the single write comes from this call.
                              network.addLeadOutPosition(list, 320.0F);
                          }),
              ListOutcome::done);
    EXPECT_THAT(machine.drive().writes(), ElementsAre(write(of(ParId::cmpThreshold, cmp), 320.0)));
}

// The PID is claimed and created only for a measured speed, and its input follows the master of each start.
TEST_F(TransitionNetworkTest, ThePidMeasuresTheMasterOfEachStart)
{
    // The first list leaves the PID out. The second finds the other instances created and brings
    // just the six PID writes: one creation, four settings and the input.
    ASSERT_EQ(sendNetwork(axis, wiring), ListOutcome::done);
    wiring.measuresSpeed = true;
    ASSERT_EQ(sendNetwork(axis, wiring), ListOutcome::done);
    EXPECT_THAT(machine.drive().writes(),
                ElementsAre(write(ParId::createInstance, raw(of(ParId::pidEnableInput, pid))),
                            write(of(ParId::pidGain, pid), 1.0), write(of(ParId::pidDelayTime, pid), 0.0),
                            write(of(ParId::pidDerivativeTime, pid), 1.0),
                            write(of(ParId::pidEnableInput, pid), raw(ParId::constantOne)),
                            write(of(ParId::pidInput, pid), raw(ParId::receivedValue1))));
    EXPECT_TRUE(DriveFb(axis, ZknType::pid, pid).isCreated());

    // The master feeds two places, the arithmetic block and the PID, so one changed value costs
    // two writes.
    wiring.master = ParId{548};
    ASSERT_EQ(sendNetwork(axis, wiring), ListOutcome::done);
    EXPECT_THAT(machine.drive().writes(),
                ElementsAre(write(of(ParId::arithInput1, arith), 548), write(of(ParId::pidInput, pid), 548)));

    EXPECT_EQ(inDrive(of(ParId::pidInput, pid)).as<ParId>(), ParId{548});
}

TEST_F(TransitionNetworkTest, ARestartOfTheDriveCreatesAndWiresItAnew)
{
    wiring.measuresSpeed = true;
    ASSERT_EQ(sendNetwork(axis, wiring), ListOutcome::done);
    machine.drive().powerCycle();
    // Waits for init_done to fall before waiting for it to rise. Straight after the power cycle
    // the flag may still be set from before, and a single wait for true would end at once.
    ASSERT_TRUE(machine.runUntil([&] { return !axis->init_done; }));
    machine.takeErrors(axis.user());
    ASSERT_TRUE(machine.runUntil([&] { return axis->init_done; }));
    ASSERT_EQ(sendNetwork(axis, wiring), ListOutcome::done);
    // The full set again, 67 writes: 61 as in a first list and 6 for the PID. The same wiring
    // without the restart would have sent none.
    EXPECT_EQ(machine.drive().writes().size(), 57U + 4U + 6U);
    EXPECT_EQ(inDrive(of(ParId::cmpThreshold, cmp)).as<f32>(), 250.0F);
    EXPECT_EQ(inDrive(of(ParId::pidInput, pid)).as<ParId>(), ParId::receivedValue1);
}

// The virtual axis' network watches its own automat.
TEST_F(TransitionNetworkTest, AVirtualSlavesNetworkWatchesItsOwnAutomat)
{
    ASSERT_EQ(sendNetwork(twin, wiring), ListOutcome::done);
    EXPECT_EQ(inDrive(of(ParId::arithInput2, arith)).as<ParId>(), ParId::autMasterCamOffsetVirtual);
    EXPECT_EQ(inDrive(of(ParId::muxSelectorInput, mux)).as<ParId>(), ParId::autActualStateVirtual);
    EXPECT_EQ(inDrive(of(ParId::cmpInput, cmp + 2)).as<ParId>(), ParId::autActualStateVirtual);
    EXPECT_EQ(inDrive(of(ParId::logicInput2, logic)).as<ParId>(), ParId::autActualCamTypeVirtual);
}

// In the drive: a start request raises the start event until the automat leaves state 0; an exit request, or the exit
// signal, raises the positional exit in the cam before the lead-out position and the exit at once past it, which
// clears both requests. A compensation raises neither.
TEST_F(TransitionNetworkTest, TheNetworkTurnsRequestsIntoTheAutomatsEvents)
{
    const ParId signal = of(ParId::var0I32, 0); // of an instance that the network does not claim
    // Created before the list goes out, because the list connects a comparator input to this
    // parameter.
    ASSERT_EQ(machine.drive().command(write(ParId::createInstance, raw(signal))), accepted);
    ASSERT_EQ(sendNetwork(axis, {wiring.master, 250.0F, signal, ParId::none, false}), ListOutcome::done);
    const TransitionNetwork network{axis, instances};
    const auto events = [&] {
        return std::array{number(network.startEvent()), number(network.exitAtPositionEvent()),
                          number(network.exitNowEvent())};
    };
    using Events = std::array<f64, 3>;
    // The network compares the master less this offset with the lead-out position of 250. A master
    // of 1100 gives 100, which is before it; 1250 gives exactly 250, which already counts as past.
    machine.drive().setValue(ParId::autMasterCamOffset, 1000);

    show(0, 1, 1100);
    EXPECT_EQ(events(), (Events{0, 0, 0}));
    machine.drive().setValue(network.startRequest(), i16{1});
    machine.runCycles(2);
    EXPECT_EQ(events(), (Events{1, 0, 0}));
    show(1, 1, 1100);
    EXPECT_EQ(number(network.startRequest()), 0) << "taken when the automat leaves state 0";
    EXPECT_EQ(events(), (Events{0, 0, 0}));

    // An exit while compensating waits for the cam.
    machine.drive().setValue(network.exitRequest(), i32{1});
    // The cam type is still 1 from the last show(), which stands for a compensation, so the
    // pending request raises nothing until the loop sets it to 0.
    machine.runCycles(2);
    EXPECT_EQ(events(), (Events{0, 0, 0}));
    for (const u8 state : {1, 2, 5}) {
        show(state, 0, 1100);
        EXPECT_EQ(events(), (Events{0, 1, 0})) << "state " << int{state};
    }
    // The request stays pending in state 3 although no event is raised; the next step still finds
    // it.
    show(3, 0, 1100);
    EXPECT_EQ(events(), (Events{0, 0, 0})) << "not a cam of the cycle";
    // The exit has cleared its own request by the time show() returns, so the events read 0 again
    // and the cleared request is the evidence.
    show(2, 0, 1250);
    EXPECT_EQ(number(network.exitRequest()), 0) << "past the lead-out position";
    EXPECT_EQ(events(), (Events{0, 0, 0}));

    // The exit signal arms the second request, which the exit past the position clears as well.
    show(2, 0, 1100);
    machine.drive().setValue(signal, 1);
    machine.runCycles(2);
    EXPECT_EQ(events(), (Events{0, 1, 0}));
    // The signal is dropped before the master moves on, so it cannot arm the second request again
    // after the exit has cleared it.
    machine.drive().setValue(signal, 0);
    show(2, 0, 1300);
    EXPECT_EQ(number(of(ParId::var1I32, var)), 0);
    EXPECT_EQ(events(), (Events{0, 0, 0}));
}

} // namespace
} // namespace vrd7::mc
