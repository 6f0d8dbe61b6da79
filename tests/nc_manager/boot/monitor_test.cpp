// Drives that are lost and come back, and initialisations that a program asks for.
#include "tests/nc_manager/boot/boot_fixture.h"

namespace vrd7::host {
namespace {

// Takes simulated drives away, restarts them or asks for initialisations by command, and checks
// what the manager then does to the drive and its axis. The fixture brings two drives to a known
// state and then empties their logs, so that the writes a test counts are those it caused. Drive 1
// is the one disturbed; drive 2 mostly shows that a neighbour is left alone. Tests wait for phase
// 0 before they wait for init, because init still holds its old 1 until the loss is noticed. The
// Monitor tests build their own machines, since they vary the start itself.
class TwoRunningDrives : public Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on drives
        // that are only half prepared.
        ASSERT_TRUE(machine.boot());
        for (VRD7AXIS_typ* each : {&axis, &other}) {
            ASSERT_EQ(machine.action(each, ncSYSTEM_RESTART, ncACKNOWLEDGE), ncOK);
            ASSERT_EQ(machine.action(each, ncGLOBAL, ncINIT), ncOK);
            // global.init is the mark by which the tests tell the two outcomes apart: it stays 1
            // when a drive kept its parameters and goes back to 0 when it was started anew.
            ASSERT_TRUE(machine.runUntil([each] { return each->global.init != 0; }));
        }
        drive.clearLog();
        machine.drive(2).clearLog();
    }

    // The fourth network field differs between the two helpers: 0 here, 1 after a new start. The
    // wildcards leave out the last two fields, which may hold traces of earlier trouble.
    static void expectKept(const VRD7AXIS_typ& kept)
    {
        EXPECT_THAT(kept.network, FieldsAre(1, 90, 1, 0, _, _));
        EXPECT_EQ(kept.global.init, 1);
    }

    static void expectStartedAnew(const VRD7AXIS_typ& started)
    {
        EXPECT_THAT(started.network, FieldsAre(1, 90, 1, 1, _, _));
        EXPECT_EQ(started.global.init, 0);
        EXPECT_EQ(started.limits.init, 0);
    }

    // An initialisation can look finished in the axis data alone, so this sends a real command and
    // waits for its effect. The ASSERT leaves only this helper; the calling test goes on, though
    // it is marked as failed.
    void expectTakesCommands()
    {
        ASSERT_EQ(machine.action(&axis, ncCONTROLLER, ncSWITCH_ON), ncOK);
        EXPECT_TRUE(machine.runUntil([this] { return axis.controller.on != 0; }, 1s));
    }

    Status ask(void* object, u16 action) { return machine.submit(object, ncNETWORK_CONTROL, action); }

    // The machine has to be declared before the three references, as members are initialised in
    // the order of their declaration and each reference is taken from the machine.
    TestMachine machine{drives(2)};
    Drive& drive = machine.drive(1);
    VRD7AXIS_typ& axis = axisOf(machine, 1);
    VRD7AXIS_typ& other = axisOf(machine, 2);
};

TEST_F(TwoRunningDrives, AnUnpluggedDriveComesBackWithItsParameters)
{
    // The second round shows that the monitor is ready for another loss after it has brought the
    // drive back once.
    for (int round = 0; round < 2; ++round) {
        drive.unplug();
        ASSERT_TRUE(fallsToPhase0(machine, axis));
        machine.runFor(5s);
        EXPECT_THAT(axis.network, FieldsAre(0, 0, 0, 0, _, 800));
        // Some ten looks for the drive fit into the 5 s, yet only the loss itself is reported.
        // Taking the errors also empties the list, so the second round again expects exactly one.
        EXPECT_THAT(machine.takeErrors(axis), ElementsAre(Error::cyclicDataTimeout));

        drive.plugIn();
        ASSERT_TRUE(comesUp(machine, axis));
        expectKept(axis);
    }
    // An unplugged drive keeps its power and with it its parameters, so the default values must
    // not be sent again.
    EXPECT_THAT(drive.writesOf(ParId::minStopBitTime), IsEmpty());
    expectKept(other);
    expectTakesCommands();
    EXPECT_THAT(machine.takeErrors(axis), IsEmpty());
}

// The monitor looks for the drive every half second, which the trace is not to show each time.
TEST_F(TwoRunningDrives, TheTraceShowsTheMonitorsWayButNotEachLook)
{
    drive.unplug();
    ASSERT_TRUE(fallsToPhase0(machine, axis));
    machine.runFor(5s);
    drive.plugIn();
    ASSERT_TRUE(comesUp(machine, axis));
    // Each state appears once, although the monitor looked about ten times while the drive was
    // away.
    EXPECT_THAT(tracedValues(TraceEvent::networkMonitorState), ElementsAre(100, 200, 300));
}

TEST_F(TwoRunningDrives, ARestartedDriveIsInitialisedAgainAndWatchesTheNetworkAgain)
{
    drive.powerCycle();
    ASSERT_TRUE(fallsToPhase0(machine, axis));
    ASSERT_TRUE(comesUp(machine, axis));
    expectStartedAnew(axis);
    expectKept(other);
    // The drive has already restarted by itself, so a reset by the manager would be one too many.
    EXPECT_THAT(drive.writesOf(ParId::softwareReset), IsEmpty());
    EXPECT_THAT(machine.drive(2).log(), IsEmpty());

    expectTakesCommands();
    machine.runFor(100ms);
    // ElementsAre fixes the number and the order: the time is set to 0 first and to 0xFFFFFFFF
    // later. The 100 ms before this leave room for the second write after init has been set.
    EXPECT_THAT(drive.writesOf(ParId::liveSignTime),
                ElementsAre(write(ParId::liveSignTime, 0), write(ParId::liveSignTime, 0xFFFFFFFF)));
    EXPECT_THAT(machine.takeErrors(axis), ElementsAre(Error::cyclicDataTimeout));
}

// A drive that restarts once its system has been started loses what it was given; the initialisation must not end as
// though the drive had it.
TEST_F(TwoRunningDrives, ADriveThatRestartsDuringItsInitialisationIsInitialisedAnew)
{
    drive.powerCycle();
    ASSERT_TRUE(fallsToPhase0(machine, axis));
    // The write of the live sign time marks a point after the start of the operating system but
    // before the end of the initialisation, which is where the second restart has to fall.
    ASSERT_TRUE(machine.runUntil([this] { return !drive.writesOf(ParId::liveSignTime).empty(); }));
    drive.powerCycle();
    ASSERT_TRUE(comesUp(machine, axis));
    EXPECT_EQ(drive.bootState(), BootState::operatingSystem);
    // One start of the operating system for each of the two restarts. With a single one, the drive
    // would have been left in its boot loader after the second.
    EXPECT_THAT(drive.writesOf(ParId::changeBootState), SizeIs(2));
    expectTakesCommands();
}

TEST_F(TwoRunningDrives, ARequestThatWasCutOffIsNotCarriedOutByTheRestartedDrive)
{
    drive.switchOff();
    // The command is accepted because the manager has not yet noticed that the drive is off. It is
    // therefore under way when the connection breaks.
    ASSERT_EQ(machine.submit(&axis, ncCONTROLLER, ncSWITCH_ON), ncOK);
    ASSERT_TRUE(fallsToPhase0(machine, axis));
    drive.switchOn();
    ASSERT_TRUE(comesUp(machine, axis));
    // Gives a leftover request time to take effect; checked at once, the controller would be off
    // in any case.
    machine.runFor(100ms);
    EXPECT_EQ(axis.controller.on, 0);
    expectTakesCommands();
}

TEST_F(TwoRunningDrives, AFailedInitialisationIsResumedAtItsStep)
{
    drive.refuse(Requests{ParId::cycleTimeFactor}.once());
    drive.powerCycle();
    // The first error is the loss of the drive and the second the refused cycleTimeFactor, so a
    // count of 2 stops the machine just after the failed step.
    ASSERT_TRUE(machine.runUntil([this] { return axis.message.error_count == 2; }));
    EXPECT_THAT(axis.network, FieldsAre(0, 0, 0, 1, _, 500));
    ASSERT_TRUE(comesUp(machine, axis));
    // The second try goes on from the refused write. Had it begun from the start, the operating
    // system would have been started twice.
    EXPECT_THAT(drive.writesOf(ParId::changeBootState), SizeIs(1));
    EXPECT_THAT(machine.takeErrors(axis), ElementsAre(Error::cyclicDataTimeout, driveError::invalidValue));
}

TEST_F(TwoRunningDrives, OneDriveIsResetOnlyWhenThatIsAskedFor)
{
    ASSERT_EQ(ask(&axis, ncINIT), ncOK);
    // The request clears init at once, before the machine runs on. Without that, the following
    // comesUp would be satisfied by the old 1.
    EXPECT_THAT(axis.network, FieldsAre(0, 1, 0, 0, _, _));
    ASSERT_TRUE(comesUp(machine, axis));
    expectKept(axis);
    EXPECT_THAT(drive.writes(), IsEmpty());

    ASSERT_EQ(ask(&axis, ncINIT_RESET), ncOK);
    machine.runFor(100ms);
    // A request during a running initialisation is refused and reported as networkInitActive, but
    // the running one carries on to its end.
    EXPECT_EQ(ask(&axis, ncINIT), Status::refused);
    ASSERT_TRUE(comesUp(machine, axis));
    expectStartedAnew(axis);
    expectKept(other);
    EXPECT_THAT(drive.writesOf(ParId::softwareReset), SizeIs(1));
    EXPECT_THAT(machine.takeErrors(axis), ElementsAre(Error::networkInitActive));
    expectTakesCommands();
}

TEST_F(TwoRunningDrives, ARequestForAnAbsentDriveEndsWithAnError)
{
    drive.switchOff();
    ASSERT_TRUE(fallsToPhase0(machine, axis));
    ASSERT_EQ(ask(&axis, ncINIT), ncOK);
    // The request has moved the phase away from 0, so phase 0 now means that the attempt has been
    // given up. Unlike the monitor's own looks, a requested attempt reports that the drive did not
    // answer.
    ASSERT_TRUE(fallsToPhase0(machine, axis, 50s));
    EXPECT_THAT(machine.takeErrors(axis), ElementsAre(Error::cyclicDataTimeout, Error::acyclicEnableTimeout));
}

TEST_F(TwoRunningDrives, RequestsWaitForAnInitialisationThatTheMonitorHasBegun)
{
    drive.powerCycle();
    // Phase 50 lies inside the initialisation that the monitor began by itself, so the requests
    // below meet one that is already running.
    ASSERT_TRUE(machine.runUntil([this] { return axis.network.phase == 50; }));
    // The answer is busy here, not refused as it is when the running initialisation was itself
    // requested. The request for the whole network is accepted and waits.
    EXPECT_EQ(ask(&axis, ncINIT_RESET), Status::busy);
    ASSERT_EQ(ask(&machine.netGlobal(), ncINIT), ncOK);
    ASSERT_TRUE(machine.boot());
    // The basis initialisation finds the drive already started and does not start its operating
    // system a second time.
    EXPECT_THAT(drive.writesOf(ParId::changeBootState), SizeIs(1));
    expectStartedAnew(axis);
    expectTakesCommands();
}

TEST_F(TwoRunningDrives, ABasisInitialisationWithoutResetLeavesThemAsTheyAre)
{
    ASSERT_EQ(ask(&machine.netGlobal(), ncINIT), ncOK);
    EXPECT_THAT(machine.netGlobal().network, FieldsAre(1, 1, 0, _));
    EXPECT_EQ(ask(&machine.netGlobal(), ncINIT), Status::refused);
    // A false result is the good one: for the full 2 s the axis never drops to phase 0.
    EXPECT_FALSE(machine.runUntil([this] { return axis.network.phase == 0; }, 2s));
    ASSERT_TRUE(machine.boot());
    expectKept(axis);
    EXPECT_THAT(drive.writes(), IsEmpty());
    expectTakesCommands();

    // The monitor is at work again.
    drive.powerCycle();
    ASSERT_TRUE(fallsToPhase0(machine, axis));
    EXPECT_TRUE(comesUp(machine, axis));
}

TEST_F(TwoRunningDrives, ABasisInitialisationWithResetStartsThemAnew)
{
    ASSERT_EQ(ask(&machine.netGlobal(), ncINIT_RESET), ncOK);
    ASSERT_TRUE(machine.boot());
    expectStartedAnew(axis);
    expectStartedAnew(other);
    EXPECT_THAT(drive.writesOf(ParId::softwareReset), SizeIs(1));
    expectTakesCommands();
    // A reset that was asked for must not be reported as a lost drive.
    EXPECT_THAT(machine.takeErrors(axis), IsEmpty());
}

TEST(Monitor, ADriveCanBeTakenOutOfTheBasisInitialisationAndComesUpByItself)
{
    TestMachine machine{drives(2)};
    VRD7AXIS_typ& late = axisOf(machine, 2);
    machine.drive(2).ignore(Requests::all());
    machine.runFor(300ms);
    ASSERT_EQ(machine.submit(&late, ncNETWORK_CONTROL, ncSKIP_BASIS_INIT), ncOK);
    // Axis 1 has to come up within 2 s although drive 2 still answers nothing.
    ASSERT_TRUE(comesUp(machine, axisOf(machine, 1), 2s));
    EXPECT_EQ(late.network.phase, 0);

    machine.drive(2).behave();
    EXPECT_TRUE(comesUp(machine, late));
    EXPECT_THAT(machine.takeErrors(late), IsEmpty());
}

// Every initialisation makes the request counter begin anew, so here each command has the counter of the one before.
TEST(Monitor, TheFirstCommandAfterAShortInitialisationIsNotAnsweredByAnOldResponse)
{
    MachineDescription description = drives(1);
    description.buses[0].cycle = 20ms;
    TestMachine machine{description};
    VRD7AXIS_typ& axis = axisOf(machine, 1);
    ASSERT_TRUE(machine.boot());
    // Each command reverses the one before. If an old response passed for the new answer and the
    // command were lost, controller.on would keep its previous value and the comparison would
    // fail.
    for (const u16 command : {ncSWITCH_ON, ncSWITCH_OFF, ncSWITCH_ON, ncSWITCH_OFF}) {
        ASSERT_EQ(machine.submit(&axis, ncNETWORK_CONTROL, ncINIT), ncOK);
        ASSERT_TRUE(comesUp(machine, axis));
        ASSERT_EQ(machine.action(&axis, ncCONTROLLER, command), ncOK);
        machine.runFor(200ms);
        EXPECT_EQ(axis.controller.on, command == ncSWITCH_ON);
    }
}

TEST(Monitor, ADriveThatWasAbsentAtStartUpComesUpLater)
{
    TestMachine machine{drives(1)};
    machine.drive().switchOff();
    ASSERT_FALSE(machine.boot());
    machine.drive().switchOn();
    EXPECT_TRUE(comesUp(machine, axisOf(machine, 1)));
    EXPECT_EQ(axisOf(machine, 1).hardware.valid, 1);
}

TEST(Monitor, ADriveWithUnusableFirmwareWaitsForARequest)
{
    TestMachine machine{drives(1)};
    VRD7AXIS_typ& axis = axisOf(machine, 1);
    machine.drive().options().operatingSystem->version = 0x4000;
    ASSERT_FALSE(machine.boot());
    machine.drive().options().operatingSystem->version = 0x5010;
    // Correcting the version is not enough: with the drive still connected, the monitor makes no
    // new attempt within the 10 s.
    EXPECT_FALSE(comesUp(machine, axis));
    EXPECT_EQ(axis.network.ok, 1);
    machine.drive().switchOff();
    machine.runFor(1s);
    EXPECT_EQ(axis.network.ok, 0);

    machine.drive().switchOn();
    ASSERT_EQ(machine.submit(&axis, ncNETWORK_CONTROL, ncINIT), ncOK);
    ASSERT_TRUE(comesUp(machine, axis));
    // After the requested initialisation has succeeded, a restart is again handled without a
    // request.
    machine.drive().powerCycle();
    ASSERT_TRUE(fallsToPhase0(machine, axis));
    EXPECT_TRUE(comesUp(machine, axis));
}

// Without the basis initialisation only the monitor brings the drive up, and it does not try again with firmware that
// another try would find as unfit.
TEST(Monitor, ADriveWhoseFirmwareDoesNotFitFailsOnceWithItsOwnError)
{
    const struct {
        const char* name;
        void (*spoil)(Drive&);
        err_rec expected;
    } cases[] = {
        {"too old", [](Drive& d) { d.options().operatingSystem->version = 0x5009; },
         record(Error::driveOsIncompatible, 0x5009)},
        {"without operating system", [](Drive& d) { d.options().operatingSystem.reset(); }, record(Error::noDriveOs)},
    };
    for (const auto& [name, spoil, expected] : cases) {
        SCOPED_TRACE(name);
        MachineDescription description = drives(1);
        description.settings.basisInit = 0;
        TestMachine machine{description};
        VRD7AXIS_typ& axis = axisOf(machine, 1);
        spoil(machine.drive());
        // The full 10 s have to pass, so that a repeated attempt would show up as a second error
        // record below.
        EXPECT_FALSE(comesUp(machine, axis, 10s));
        EXPECT_EQ(axis.network.phase, 0);
        EXPECT_THAT(machine.takeErrorRecords(axis), ElementsAre(expected));
        EXPECT_THAT(machine.drive().writesOf(ParId::changeBootState), IsEmpty());
    }
}

TEST(Monitor, NothingHappensBeforeTheFirstBasisInitialisationIsAskedFor)
{
    MachineDescription description = drives(1);
    description.settings.basisInit = 3;
    TestMachine machine{description};
    machine.runFor(5s);
    // An empty log means that the drive is not even looked for, so the monitor too waits for the
    // first basis initialisation.
    EXPECT_THAT(machine.drive().log(), IsEmpty());
    EXPECT_EQ(machine.submit(&axisOf(machine, 1), ncNETWORK_CONTROL, ncINIT), Status::objectNotReady);
    ASSERT_EQ(machine.submit(&machine.netGlobal(), ncNETWORK_CONTROL, ncBASIS_INIT), ncOK);
    EXPECT_TRUE(machine.boot());
}

TEST(Monitor, ADriveWithoutNodeNumberIsToldItByBroadcastOnRequest)
{
    MachineDescription description = drives(2);
    description.drives[1].axes[0].attributes = {{"NetworkInit", "SwNodeSelectDigInTrigger1_1"}};
    TestMachine machine{description};
    VRD7AXIS_typ& axis = axisOf(machine, 2);
    Drive& drive = machine.drive(2);
    drive.ignore(ParId::bootState);
    machine.boot();
    EXPECT_THAT(axis.network, FieldsAre(0, 0, 1, 0, 0x8884, _));

    ASSERT_EQ(machine.submit(&axis, ncNETWORK_CONTROL, ncINIT_RESET), ncOK);
    // The start-up sent the first write and the request the second. Waiting for both before the
    // drive behaves again proves that the request broadcasts anew, and keeps Each below from
    // passing on an empty list.
    ASSERT_TRUE(machine.runUntil([&drive] { return drive.writesOf(ParId::selectNodeNumber).size() == 2; }));
    drive.behave();
    EXPECT_TRUE(comesUp(machine, axis));
    EXPECT_THAT(drive.writesOf(ParId::selectNodeNumber),
                Each(write(ParId::selectNodeNumber, Value::of(u8{2}, u8{8}, u8{1}, u8{0}))));
    EXPECT_THAT(machine.takeErrors(axis), IsEmpty());
}

} // namespace
} // namespace vrd7::host
