// The initialisation of all drives together.
#include "shared/text.h"
#include "tests/nc_manager/boot/boot_fixture.h"

namespace vrd7::host {
namespace {

std::string nameOf(unsigned node, unsigned channel)
{
    return "Axis" + std::to_string(node) + "_" + std::to_string(channel);
}

// The drives have one, two and three channels in turn, beginning with `firstChannels`.
MachineDescription mixedDrives(unsigned count, unsigned firstChannels, u32 protocolVersion)
{
    MachineDescription description = drives(0);
    description.buses[0].protocolVersion = protocolVersion;
    for (unsigned node = 1; node <= count; ++node) {
        DriveDescription& drive = description.drives.emplace_back(DriveDescription{.node = static_cast<u8>(node)});
        for (u8 channel = 0; channel <= (firstChannels + node - 2) % 3; ++channel)
            drive.axes.push_back({.name = nameOf(node, channel), .channel = channel, .hasInitParameters = false});
    }
    return description;
}

void expectAllUp(TestMachine& machine)
{
    ASSERT_TRUE(machine.boot());
    for (const DriveDescription& drive : machine.description().drives) {
        EXPECT_EQ(machine.drive(drive.node).bootState(), BootState::operatingSystem);
        for (const AxisDescription& described : drive.axes) {
            SCOPED_TRACE(described.name);
            const VRD7AXIS_typ& axis = machine.axis(described.name);
            ASSERT_EQ(axis.message.shown, err_rec{});
            ASSERT_THAT(axis.network, FieldsAre(1, 90, 1, 1, _, 0));
            ASSERT_EQ(axis.header.drive_version, 0x5010);
            ASSERT_EQ(axis.controller.ready, 1);
        }
    }
}

class OnEitherProtocol : public TestWithParam<u32> {};
INSTANTIATE_TEST_SUITE_P(BasisInit, OnEitherProtocol, Values(1, 2));

TEST_P(OnEitherProtocol, OneDriveWithOneToThreeChannelsComesUp)
{
    for (unsigned channels = 1; channels <= 3; ++channels) {
        TestMachine machine{mixedDrives(1, channels, GetParam())};
        expectAllUp(machine);
        EXPECT_THAT(tracedValues(TraceEvent::networkPhase), ElementsAre(1, 9, 10, 50, 60, 70, 80, 90));
    }
}

TEST_P(OnEitherProtocol, AFullBusComesUp)
{
    TestMachine machine{mixedDrives(253, 1, GetParam())};
    expectAllUp(machine);
}

TEST_P(OnEitherProtocol, RunningDrivesInALineAreResetAgainstTheirOrder)
{
    MachineDescription description = drives(3);
    description.buses[0].protocolVersion = GetParam();
    description.settings.reportBootOrder = true;
    description.drives[0].model.behind = 2;
    description.drives[1].model.behind = 3;
    std::ranges::reverse(description.drives);
    TestMachine machine{description};
    ASSERT_TRUE(machine.boot());

    machine.restart();
    ASSERT_TRUE(machine.boot());
    for (u8 node = 1; node <= 3; ++node) {
        EXPECT_THAT(machine.drive(node).writesOf(ParId::softwareReset), SizeIs(1));
        const bool delayed = node != 3 && GetParam() == 1;
        EXPECT_EQ(machine.takeErrors(axisOf(machine, node)),
                  delayed ? std::vector{Error::delayBeforeReset} : std::vector<Error>{});
    }
}

TEST_P(OnEitherProtocol, AnUnansweredResetCountsOnlyFromVersion2On)
{
    MachineDescription description = drives(1);
    description.buses[0].protocolVersion = GetParam();
    TestMachine machine{description};
    machine.drive().command(write(ParId::changeBootState, 24));
    machine.drive().dropAnswer(ParId::softwareReset);

    EXPECT_EQ(machine.boot(), GetParam() == 2);
    EXPECT_EQ(machine.takeErrors(axisOf(machine, 1)),
              GetParam() == 2 ? std::vector<Error>{} : std::vector{Error::acyclicWriteTimeout});
}

TEST(BasisInit, AFaultyDriveGetsItsOwnErrorWhileTheOthersComeUp)
{
    const struct {
        const char* name;
        void (*spoil)(Drive&);
        err_rec expected;
    } cases[] = {
        {"absent", [](Drive& d) { d.switchOff(); }, record(Error::acyclicEnableTimeout, 45)},
        {"not configured", [](Drive& d) { d.node().forceState(0); }, record(Error::plkNodeNotConfigured)},
        // The acyclic time-out of a 1 ms bus is 50 x 2000 / 10000 + 20 ticks.
        {"silent", [](Drive& d) { d.ignore(Requests::all()); },
         record(Error::acyclicReadTimeout, 300'000, ParId::bootState)},
        {"too old", [](Drive& d) { d.options().operatingSystem->version = 0x5009; },
         record(Error::driveOsIncompatible, 0x5009)},
        {"without operating system", [](Drive& d) { d.options().operatingSystem.reset(); }, record(Error::noDriveOs)},
        {"does not start", [](Drive& d) { d.ignore(ParId::changeBootState); },
         record(Error::wrongBootStateAfterStart, 16)},
        {"does not reset",
         [](Drive& d) {
             d.command(write(ParId::changeBootState, 24));
             d.ignore(ParId::softwareReset);
         },
         record(Error::wrongBootStateAfterReset, 32)},
        {"refuses a default value", [](Drive& d) { d.refuse(ParId::minStopBitTime, driveError::invalidValue, 7); },
         record(driveError::invalidValue, 7, ParId::minStopBitTime)},
        // 65535 is also the number of a response error, which a refusal without a number becomes.
        {"refuses without a number", [](Drive& d) { d.refuse(ParId::minStopBitTime, Error::none, 7); },
         record(Error::responseError, 7, ParId::minStopBitTime)},
        {"refuses with 65535", [](Drive& d) { d.refuse(ParId::minStopBitTime, Error::responseError, 7); },
         record(Error::responseError, 7, ParId::minStopBitTime)},
    };
    for (const auto& [name, spoil, expected] : cases) {
        SCOPED_TRACE(name);
        TestMachine machine{drives(3)};
        spoil(machine.drive(2));
        EXPECT_FALSE(machine.boot());
        EXPECT_THAT(machine.netGlobal().network, FieldsAre(1, 90, 1, _));
        EXPECT_EQ(axisOf(machine, 2).network.phase, 0);
        EXPECT_THAT(machine.takeErrorRecords(axisOf(machine, 2)), ElementsAre(expected));
        EXPECT_EQ(machine.submit(&axisOf(machine, 2), ncCONTROLLER, ncSWITCH_ON), Status::objectNotReady);
        for (const unsigned node : {1, 3}) {
            EXPECT_EQ(axisOf(machine, node).network.phase, 90);
            EXPECT_THAT(machine.takeErrors(axisOf(machine, node)), IsEmpty());
        }
    }
}

TEST(BasisInit, ASlowDriveGetsAWarningAndHoldsUpNoOther)
{
    const struct {
        void (*slowDown)(Drive&);
        err_rec expected;
    } cases[] = {
        {[](Drive& d) { d.options().parametersLocked = true; }, record(Error::parameterEnableTimeout, 0x30)},
        {[](Drive& d) { d.overrideStatus(StatusBit::synchronous, false); }, record(Error::driveNotSynchronous, 10)},
    };
    for (const auto& [slowDown, expected] : cases) {
        TestMachine machine{drives(2)};
        slowDown(machine.drive(1));
        EXPECT_TRUE(machine.boot());
        EXPECT_THAT(machine.takeErrorRecords(axisOf(machine, 1)), AllOf(Not(IsEmpty()), Each(expected)));
        EXPECT_THAT(machine.takeErrors(axisOf(machine, 2)), IsEmpty());
    }
}

TEST(BasisInit, AVersionThatDiffersInItsLastDigitIsCompatible)
{
    TestMachine machine{drives(1)};
    machine.drive().options().operatingSystem->version = 0x501F;
    EXPECT_TRUE(machine.boot());
    EXPECT_EQ(axisOf(machine, 1).header.drive_version, 0x501F);
}

TEST(BasisInit, ARefusedReadOfTheBootStateIsRepeatedAfterThreeSeconds)
{
    TestMachine machine{drives(1)};
    machine.drive().refuse(Requests{ParId::bootState}.once());
    ASSERT_TRUE(machine.boot());
    const std::vector<Duration> times = timesOf(machine.drive(), ParId::bootState);
    EXPECT_THAT(times.at(1) - times.at(0), AllOf(Ge(3s), Le(3500ms)));
}

TEST(BasisInit, HardwareThatDoesNotFitTheConfigurationIsRefused)
{
    MachineDescription description = drives(3);
    description.interfaceSettings = [](InterfaceConfiguration& interface) { interface.cycleTimeMode = 2; };
    description.drives[1].model = {.hardwareType = 12, .mapping = FrameLayout{}};
    description.drives[2].model.hardwareType = 12;
    TestMachine machine{description};
    machine.boot();
    EXPECT_THAT(machine.takeErrors(axisOf(machine, 1)), ElementsAre(Error::cycleTimeChangeNotAllowed));
    EXPECT_THAT(machine.takeErrorRecords(axisOf(machine, 2)), ElementsAre(record(Error::pdoMappingRequired, 12)));
    EXPECT_THAT(machine.drive(3).writes(),
                IsSupersetOf({write(ParId::cycleTimeMode, 2), write(ParId::changeBootState, 24)}));
    EXPECT_EQ(axisOf(machine, 3).network.phase, 90);
}

TEST(BasisInit, AnAxisOnAChannelThatTheDriveLacksIsToldSo)
{
    TestMachine machine{mixedDrives(1, 2, 2)};
    machine.drive().options().hardwareType = 4;
    machine.boot();
    VRD7AXIS_typ& lacking = machine.axis(nameOf(1, 1));
    EXPECT_EQ(machine.axis(nameOf(1, 0)).network.phase, 90);
    EXPECT_EQ(lacking.network.phase, 0);
    EXPECT_THAT(machine.takeErrorRecords(lacking), ElementsAre(record(Error::channelNotOnDrive, 1)));
    EXPECT_EQ(machine.submit(&lacking, ncCONTROLLER, ncSWITCH_ON), Status::channelDisabled);
    EXPECT_EQ(lacking.header.nc_obj->fb_blocked, 1);
}

TEST(BasisInit, AFailedInterfaceTakesOnlyItsOwnDrivesOut)
{
    MachineDescription description = drives(2);
    description.buses.push_back({.device = "SL2.IF1", .number = 2});
    description.drives[1].bus = 2;
    TestMachine machine{description};
    machine.network().bus(1).state = pl::interfaceState::fatal;
    machine.boot();
    EXPECT_EQ(raw(machine.netGlobal().message.shown.number), 32212);
    EXPECT_EQ(raw(axisOf(machine, 1).message.shown.number), 32212);
    EXPECT_EQ(axisOf(machine, 2).network.phase, 90);
    EXPECT_THAT(machine.takeErrors(axisOf(machine, 2)), IsEmpty());
}

TEST(BasisInit, LaterRequestsEndWithAnErrorOnAnInterfaceThatNeverCameUp)
{
    TestMachine machine{drives(1)};
    VRD7AXIS_typ& axis = axisOf(machine, 1);
    machine.network().failAction(pl::Action::deviceToBusNumber, pl::result::invalidName);
    EXPECT_FALSE(machine.boot());
    machine.takeErrors(axis);
    for (void* object : {static_cast<void*>(&axis), static_cast<void*>(&machine.netGlobal())}) {
        ASSERT_EQ(machine.submit(object, ncNETWORK_CONTROL, ncINIT_RESET), ncOK);
        machine.runFor(50s);
        EXPECT_EQ(axis.network.phase, 0);
        EXPECT_THAT(machine.takeErrors(axis), SizeIs(1));
    }
}

TEST(BasisInit, AStationThatNeverTurnsCyclicIsWarnedOfAndFails)
{
    TestMachine machine{drives(1)};
    machine.drive().node().forceState(pl::stationState::acyclicOnly);
    EXPECT_FALSE(machine.boot());
    EXPECT_THAT(machine.takeErrorRecords(axisOf(machine, 1)),
                AllOf(Contains(record(Error::cyclicEnableTimeout, 45)),
                      Contains(Field(&err_rec::number, Error::cyclicReadTimeout))));
}

// The first entries say what the manager runs on, also when a start-up error keeps it from touching the drives.
TEST(BasisInit, TheTraceBeginsWithTheManagersSurroundings)
{
    for (const bool startUpError : {false, true}) {
        SCOPED_TRACE(startUpError);
        MachineDescription description = drives(1);
        description.controller.taskClasses[0].tolerance = 300us;
        TestMachine machine{description};
        if (startUpError)
            machine.controller().install(
                buildModuleImage({.name = "Sekvo", .version = softwareVersion - 1, .type = kx::libraryModule}));
        machine.runFor(2s);

        EXPECT_THAT(tracedValues(TraceEvent::basisInitStarted), SizeIs(1));
        EXPECT_THAT(tracedValues(TraceEvent::taskClass), ElementsAre(1));
        EXPECT_THAT(tracedValues(TraceEvent::taskClassCycleTime), ElementsAre(2000));
        EXPECT_THAT(tracedValues(TraceEvent::taskClassTolerance), ElementsAre(300));
        EXPECT_THAT(tracedValues(TraceEvent::osVersion), ElementsAre(load<u32>(asBytes("V400"))));
        EXPECT_THAT(tracedValues(TraceEvent::microsecondTick), ElementsAre(1000));
        EXPECT_EQ(axisOf(machine, 1).network.init, !startUpError);

        // A later basis initialisation writes them no more.
        if (!startUpError) {
            ASSERT_EQ(machine.submit(&machine.netGlobal(), ncNETWORK_CONTROL, ncINIT_RESET), ncOK);
            ASSERT_TRUE(machine.boot());
            EXPECT_THAT(tracedValues(TraceEvent::basisInitStarted), SizeIs(1));
        }
    }
}

TEST(BasisInit, WithoutNetworkTimeItFindsOutWhetherOutputsLeaveInTheLastTick)
{
    for (const bool hasQuery : {true, false}) {
        for (const Duration displacement : {999us, 1000us}) {
            MachineDescription description = drives(1);
            description.controller.taskClasses[0].outputDisplacement = displacement;
            TestMachine machine{description};
            machine.network().failAction(pl::Action::getTaskClassInfo);
            if (!hasQuery)
                machine.controller().hide("_TcInfoGetCycleOutputReleaseDisplacement");
            ASSERT_TRUE(machine.boot());
            EXPECT_THAT(tracedValues(TraceEvent::tc1OutputSynchronous), ElementsAre(displacement == 1000us));
        }
    }
}

TEST(BasisInit, ADriveThatStillWaitsForItsRestartAfterADownloadIsNotStarted)
{
    MachineDescription description = drives(2);
    description.settings.restartAfterDownload = false;
    TestMachine machine{description};
    machine.drive(1).setValue(ParId::burnStatus, 16);
    machine.boot();
    EXPECT_THAT(machine.takeErrors(axisOf(machine, 1)), ElementsAre(Error::manualRestartNeeded));
    EXPECT_EQ(axisOf(machine, 2).network.phase, 90);
}

TEST(BasisInit, TheManagersFlagsDecideWhichDrivesAreReset)
{
    const struct {
        const char* flags;
        std::size_t resetsOfRunning, resetsInBootLoader;
    } cases[] = {{"0", 1, 0}, {"0x2", 0, 0}, {"0x4", 1, 1}};
    for (const auto& [flags, resetsOfRunning, resetsInBootLoader] : cases) {
        SCOPED_TRACE(flags);
        MachineDescription description = drives(2);
        description.managerAttributes = {{"NcManCtrl", flags}};
        TestMachine machine{description};
        machine.drive(1).command(write(ParId::changeBootState, 24));
        EXPECT_TRUE(machine.boot());
        EXPECT_THAT(machine.drive(1).writesOf(ParId::softwareReset), SizeIs(resetsOfRunning));
        EXPECT_THAT(machine.drive(2).writesOf(ParId::softwareReset), SizeIs(resetsInBootLoader));
        EXPECT_EQ(axisOf(machine, 1).network.restart, resetsOfRunning);
    }
}

TEST(BasisInit, CanWaitForAFirstDrive)
{
    MachineDescription description = drives(1);
    description.settings.basisInit = 2;
    TestMachine machine{description};
    machine.drive().switchOff();
    machine.runFor(100s);
    EXPECT_THAT(machine.netGlobal().network, FieldsAre(1, 9, 0, _));
    machine.drive().switchOn();
    EXPECT_TRUE(machine.boot());
    EXPECT_THAT(machine.takeErrors(axisOf(machine, 1)), IsEmpty());

    // A drive that stays initialised is not asked, and must not be waited for.
    ASSERT_EQ(machine.submit(&machine.netGlobal(), ncNETWORK_CONTROL, ncBASIS_INIT), ncOK);
    EXPECT_TRUE(machine.runUntil([&] { return machine.netGlobal().network.init != 0; }, 5s));
}

} // namespace
} // namespace vrd7::host
