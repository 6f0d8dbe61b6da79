// What the two initialisations read from a drive and write to it.
#include "tests/nc_manager/boot/boot_fixture.h"

#include <numeric>

namespace vrd7::host {
namespace {

// Whether the drive comes up with all others, or later by its monitor.
class OnEitherRoad : public TestWithParam<bool> {
protected:
    // Turns the test parameter into the road: true sets basisInit to 1, so the drive comes up with
    // the basis initialisation; false sets 0 and leaves it to the monitor.
    static MachineDescription oneDrive()
    {
        MachineDescription description = drives(1);
        description.settings.basisInit = GetParam() ? 1 : 0;
        return description;
    }
};
// Bool() supplies false and true, so each TEST_P below runs once on either road.
INSTANTIATE_TEST_SUITE_P(Initialisation, OnEitherRoad, Bool());

TEST_P(OnEitherRoad, EveryChannelGetsItsDefaultValues)
{
    MachineDescription description = oneDrive();
    description.buses[0] = {.cycle = 1ms, .muxPrescale = 3};
    description.drives[0].model.multiplexed = true;
    description.drives[0].axes.push_back({.name = "Second", .type = ncMODULE, .channel = 1});
    TestMachine machine{description};
    ASSERT_TRUE(comesUp(machine, axisOf(machine, 1)));

    // Two cycles of the station are 6 ms: three NC cycles of 2 ms, one more, and one to see the bit.
    const Write stopBitTime = write(ParId::minStopBitTime, 10'000);
    // The stop bit time follows from the cycles above: 1 ms times a prescale of 3 is 3 ms, two of
    // these are 6 ms or three NC cycles, and five NC cycles of 2 ms make 10'000 µs. Other writes
    // to the channel are allowed.
    EXPECT_THAT(machine.drive().writesOnChannel(0),
                IsSupersetOf({write(ParId::cycleTimeFactor, 3), write(ParId::liveSignTime, 0), stopBitTime}));
    EXPECT_THAT(machine.drive().writesOnChannel(1), Contains(stopBitTime));
    EXPECT_EQ(accessByName("Second").as<mod_obj_user>()->trace_max_length, 32768);
    // The module data hold the plain bus cycle of 1 ms and the prescale separately, not their
    // product of 3000 µs.
    EXPECT_EQ(ncList().p_mod->cycle_us, 1000);
    EXPECT_EQ(ncList().p_mod->prescale, 3);
}

// The boot list asks each channel for its trace length; the initialisation of one drive asks channel 0 and gives its
// answer to every channel.
TEST_P(OnEitherRoad, TheTraceLengthIsReadOnEveryChannelOrOnChannel0ForAll)
{
    const char* const names[] = {"First", "Second", "Third"};
    MachineDescription description = oneDrive();
    for (u8 channel = 0; channel < 3; ++channel)
        description.drives[0].axes.push_back({.name = names[channel], .type = ncMODULE, .channel = channel});
    TestMachine machine{description};
    constexpr u32 own[] = {65536, 8192, 4096};
    // Each channel reports a different length, so the value found in a module object reveals which
    // channel's answer it came from.
    for (u8 channel = 0; channel < 3; ++channel)
        machine.drive().misreport(Requests(ParId::traceMaxLength).onChannel(channel),
                                  Value::fromNumber(ParId::traceMaxLength, own[channel]));
    ASSERT_TRUE(comesUp(machine, axisOf(machine, 1)));

    const bool perChannel = GetParam();
    std::vector<u8> asked;
    for (const LoggedRequest& request : machine.drive().log())
        if (request.parId == ParId::traceMaxLength)
            asked.push_back(request.channel);
    // On the basis road "Third" ends with its own 4096; on the other road it gets the 65536 of
    // channel 0.
    const std::vector<u8> expected = perChannel ? std::vector<u8>{0, 1, 2} : std::vector<u8>{0};
    EXPECT_EQ(asked, expected);
    for (u8 channel = 0; channel < 3; ++channel)
        EXPECT_EQ(accessByName(names[channel]).as<mod_obj_user>()->trace_max_length, perChannel ? own[channel] : own[0])
            << names[channel];
}

TEST_P(OnEitherRoad, TheStopBitTimeIsCappedAndTheLiveSignCanStayOn)
{
    MachineDescription description = oneDrive();
    description.controller.taskClasses = {{1, 400ms}, {3, 400ms}};
    description.buses[0].answerDelay = 2ms;
    description.settings.liveSignMonitoring = true;
    TestMachine machine{description};
    // The long limit allows for task classes that run only every 400 ms.
    ASSERT_TRUE(comesUp(machine, axisOf(machine, 1), 100s));
    // A single cycle of 400 ms is already longer than the 200'000 µs expected here, so this value
    // can only be the upper limit.
    EXPECT_THAT(machine.drive().writes(), Contains(write(ParId::minStopBitTime, 200'000)));
    // With monitoring left on, the live sign time is not touched at all, whereas the default
    // settings write a 0 to it.
    EXPECT_THAT(machine.drive().writesOf(ParId::liveSignTime), IsEmpty());
}

TEST_P(OnEitherRoad, ADataBlockModuleGoesToTheNodeThatItNames)
{
    ByteVector data(600);
    // The u8 counter wraps after 255, so the 600 bytes run from 1 through 255, 0, 1 and so on up
    // to 88. Neighbouring bytes differ, which exposes a shifted or doubled segment.
    std::iota(data.begin(), data.end(), u8{1});
    const auto forNode = [&data](const char* name, u8 node) {
        return buildModuleImage({.name = name, .ncType = 15, .ncDetails = {0x01, 0xF4, node}, .sections = {{}, data}});
    };
    TestMachine machine{oneDrive()};
    machine.drive().setValue(ParId::camDataIndex, 1);
    // The module for node 2 is installed although the machine has only node 1. If it were sent as
    // well, camData would be written twice.
    machine.controller().install(forNode("other", 2));
    machine.controller().install(forNode("own", 1));
    ASSERT_TRUE(comesUp(machine, axisOf(machine, 1)));

    // The write carries the length of the data, 600 bytes; the content follows in two segments and
    // is found under index 1, which was set above.
    EXPECT_THAT(machine.drive().writesOf(ParId::camData), ElementsAre(write(ParId::camData, 600)));
    EXPECT_THAT(machine.drive().writesOf(ParId::writeSegment), SizeIs(2));
    EXPECT_EQ(machine.drive().block(ParId::camData, 1), data);
}

TEST_P(OnEitherRoad, ADriveWithoutTheIdentificationBlockIsAskedParameterByParameter)
{
    MachineDescription description = oneDrive();
    // The whole model is replaced here, so the version has to be set after it or it would be
    // overwritten.
    description.drives[0].model = {.hardwareType = 6, .ncHardwareVersion = 3};
    description.drives[0].model.operatingSystem->version = 0x5013;
    TestMachine machine{description};
    machine.drive().refuse(ParId::identificationData, Error::unknownParId);
    VRD7AXIS_typ& axis = axisOf(machine, 1);
    ASSERT_TRUE(comesUp(machine, axis));

    // The road of the reads depends on the initialisation: the basis one uses the cyclic channel,
    // that of the monitor the acyclic one. Two reads are expected on either.
    EXPECT_THAT(timesOf(machine.drive(), ParId::moduleVersion, GetParam() ? Road::cyclic : Road::acyclic), SizeIs(2));
    EXPECT_EQ(axis.hardware.type, 6);
    EXPECT_EQ(axis.hardware.nc_hw_version, 3);
    EXPECT_EQ(axis.header.drive_version, 0x5013);
    // The refused identification block only leads to the single reads; it is not reported as an
    // error of the axis.
    EXPECT_THAT(machine.takeErrors(axis), IsEmpty());
}

TEST_P(OnEitherRoad, SuchADriveThatHasNoOperatingSystemOrCannotBeReadSaysSo)
{
    // The operating system is missing in both runs. That is reported only if the single parameters
    // can be read; otherwise the refusal of moduleDate is the error shown.
    for (const bool readable : {true, false}) {
        TestMachine machine{oneDrive()};
        machine.drive().refuse(ParId::identificationData, Error::unknownParId);
        machine.drive().options().operatingSystem.reset();
        if (!readable)
            machine.drive().refuse(ParId::moduleDate);
        EXPECT_FALSE(comesUp(machine, axisOf(machine, 1), 2s));
        EXPECT_EQ(axisOf(machine, 1).message.shown.number, readable ? Error::noDriveOs : driveError::invalidValue);
    }
}

TEST(SystemModules, AreReadAcyclicallyWhereTheCyclicChannelWillNotDo)
{
    const struct {
        const char* name;
        u32 stationValue;
        const char* flags;
        bool synchronous;
    } cases[] = {
        {"first generation", 4553, "0", true}, {"by flag", 1, "0x8", true}, {"not synchronous", 1, "0", false}};
    for (const auto& [name, stationValue, flags, synchronous] : cases) {
        SCOPED_TRACE(name);
        MachineDescription description = drives(1);
        description.drives[0].model.stationValue = stationValue;
        description.managerAttributes = {{"NcManCtrl", flags}};
        TestMachine machine{description};
        Drive& drive = machine.drive();
        drive.refuse(ParId::identificationData, Error::unknownParId);
        // The status bit is forced only until the operating system runs. Lifting it afterwards
        // lets the rest of the initialisation see the true state of the drive.
        drive.overrideStatus(StatusBit::synchronous, synchronous);
        machine.runUntil([&drive] { return drive.bootState() == BootState::operatingSystem; });
        drive.overrideStatus(StatusBit::synchronous, std::nullopt);

        EXPECT_TRUE(machine.boot());
        EXPECT_THAT(timesOf(drive, ParId::moduleVersion, Road::cyclic), IsEmpty());
        // The same two reads take place as on the cyclic channel; only the road differs.
        EXPECT_THAT(timesOf(drive, ParId::moduleVersion, Road::acyclic), SizeIs(2));
        EXPECT_THAT(machine.takeErrors(axisOf(machine, 1)), IsEmpty());
    }
}

TEST(SystemModules, ABootLoaderThatCannotTellItsHardwareIsOfTheFirstGeneration)
{
    // The two versions take different ways to the same result. 1154 is not asked for the section
    // at all, while 1157 is asked twice and refuses; both end with hardware type 1, and the start
    // still succeeds.
    for (const u16 version : {1154, 1157}) {
        MachineDescription description = drives(1);
        description.drives[0].model = {.stationValue = 4553, .bootLoader = {.version = version}};
        TestMachine machine{description};
        machine.drive().refuse(ParId::identificationData, Error::unknownParId);
        machine.drive().refuse(ParId::moduleReadSection, Error::unknownParId);
        EXPECT_TRUE(machine.boot());
        EXPECT_EQ(axisOf(machine, 1).hardware.type, 1);
        EXPECT_THAT(machine.drive().writesOf(ParId::moduleReadSection), SizeIs(version == 1154 ? 0 : 2));
    }
}

} // namespace
} // namespace vrd7::host
