// Firmware on its way from the controller's modules into the drives.
#include "host/project/firmware.h"
#include "tests/nc_manager/boot/boot_fixture.h"
#include "tests/support/manager_view.h"

namespace vrd7::host {
namespace {

// System images carry this version, except for one of 0x5020 that is refused as incompatible.
constexpr u16 newVersion = 0x5012;
constexpr ParId bootLoader = ParId::bootLoaderModule;
constexpr ParId operatingSystem = ParId::operatingSystemModule;

// 2000 bytes are 7 segments of 252 and a last one with the remaining 236, hence the 7 that the
// broadcast test counts.
ByteVector systemImage(u32 length = 2000, FirmwareImage::Range types = {4})
{
    return buildFirmwareImage({.version = newVersion, .length = length, .hardwareTypes = types});
}

// 756 bytes are exactly 3 segments, of which 2 go out as writeSegment and the third as
// writeLastSegment.
ByteVector loaderImage(u16 version = 0x2400)
{
    return buildFirmwareImage({.module = bootLoader, .version = version, .length = 756});
}

void provide(Machine& machine, const ByteVector& image, const char* name = "vrd7sys")
{
    machine.controller().install(buildFirmwareModule(name, image));
}

MachineDescription broadcastingTo(unsigned count)
{
    MachineDescription description = drives(count);
    description.settings.downloadOption = 1;
    return description;
}

void expectRuns(TestMachine& machine, u8 node, const ByteVector& image)
{
    SCOPED_TRACE("node " + std::to_string(node));
    const std::optional<FirmwareModule>& installed = machine.drive(node).options().operatingSystem;
    // A drive without an operating system fails here instead of having its empty option read.
    EXPECT_TRUE(installed && installed->image == image);
    EXPECT_EQ(machine.drive(node).bootState(), BootState::operatingSystem);
    EXPECT_EQ(axisOf(machine, node).network.phase, 90);
    EXPECT_EQ(axisOf(machine, node).header.drive_version, newVersion);
    EXPECT_THAT(machine.takeErrorRecords(axisOf(machine, node)), IsEmpty());
}

bool wasSentFirmware(const Drive& drive)
{
    // A transfer opens with a write of the length to the module's id, so one that stops before its
    // first segment is found too.
    return !drive.writesOf(bootLoader).empty() || !drive.writesOf(operatingSystem).empty();
}

// The basis initialisation can only end in a cycle that does its work again.
void expectAborted(TestMachine& machine)
{
    EXPECT_FALSE(machine.boot());
    EXPECT_EQ(machine.netGlobal().network.init, 1);
    for (const DriveDescription& drive : machine.description().drives)
        EXPECT_EQ(axisOf(machine, drive.node).network.phase, 0);
}

void requestInit(TestMachine& machine, unsigned node)
{
    ASSERT_EQ(machine.action(&axisOf(machine, node), ncNETWORK_CONTROL, ncINIT_RESET), ncOK);
}

TEST(Download, AnImageTravelsAsItsLengthThenFullSegmentsAndIsBurned)
{
    // 600 bytes leave 96 for the third segment, whose rest is filled with zeros; 756 end exactly
    // with it, and no empty fourth may follow.
    for (const u32 length : {600, 756}) {
        TestMachine machine{drives(1)};
        const ByteVector image = systemImage(length);
        provide(machine, image);
        ASSERT_TRUE(machine.boot());

        ByteVector padded = image;
        padded.resize(756);
        const auto segment = [&padded](ParId id, int n) {
            // The end is reckoned from the start of the segment, as padded[756] would lie outside
            // for the last one.
            return Write{id, {&padded[n * 252], &padded[n * 252] + 252}};
        };
        std::vector<Write> writes = machine.drive().writes();
        // What follows the start of the new operating system belongs to the further initialisation
        // and is cut off.
        writes.resize(9);
        // Old transfers are aborted first, the announced length is the unpadded one, and the reset
        // comes only after the burn.
        EXPECT_THAT(writes, ElementsAre(write(ParId::abortBlockWrite), write(ParId::abortBlockRead),
                                        write(operatingSystem, Value::of(length)), segment(ParId::writeSegment, 0),
                                        segment(ParId::writeSegment, 1), segment(ParId::writeLastSegment, 2),
                                        write(ParId::burnModule), write(ParId::softwareReset),
                                        write(ParId::changeBootState, 24)));
        EXPECT_THAT(tracedValues(TraceEvent::networkPhase), ElementsAre(1, 9, 10, 40, 50, 60, 70, 80, 90));
        EXPECT_EQ(moduleOf(axisOf(machine, 1)).download.progress, 100);
        expectRuns(machine, 1, image);
    }
}

class SinglyOrByBroadcast : public TestWithParam<bool> {
protected:
    // True stands for the download by broadcast, false for a transfer to each drive by itself.
    static MachineDescription described(unsigned count) { return GetParam() ? broadcastingTo(count) : drives(count); }
};
INSTANTIATE_TEST_SUITE_P(Download, SinglyOrByBroadcast, Bool());

TEST_P(SinglyOrByBroadcast, EmptyAndOutdatedDrivesGetTheImagesAndCurrentOnesNothing)
{
    const ByteVector image = systemImage(70'000); // more segments than the frame counter has values
    MachineDescription description = described(4);
    description.drives[0].model.operatingSystem.reset();
    description.drives[1].model.operatingSystem->version = 0x4000;
    // 0x501F is higher than the 0x5012 of the image and is replaced all the same; a newer boot
    // loader is treated differently, as a test further down shows.
    description.drives[2].model.operatingSystem->version = 0x501F;
    description.drives[3].model.bootLoader = {0x2400, 756, {26, 3, 14, 9, 30}};
    // Version and length match the images provided, so node 4 is to be sent nothing.
    description.drives[3].model.operatingSystem = {newVersion, 70'000, {26, 3, 14, 9, 30}};
    TestMachine machine{description};
    // This refusal alone must not stop node 2: the data of its modules can be read in another way.
    machine.drive(2).refuse(ParId::identificationData, Error::unknownParId);
    provide(machine, loaderImage(), "vrd7bsl");
    provide(machine, image);
    ASSERT_TRUE(machine.boot());

    for (const u8 node : {1, 2, 3}) {
        expectRuns(machine, node, image);
        EXPECT_EQ(machine.drive(node).options().bootLoader.image, loaderImage());
        // 70'000 bytes make 277 full segments and a last one. The 2 of the boot loader go to each
        // drive singly in both cases, so by broadcast only these are counted here.
        EXPECT_THAT(timesOf(machine.drive(node), ParId::writeSegment), SizeIs(GetParam() ? 2 : 2 + 277));
    }
    EXPECT_FALSE(wasSentFirmware(machine.drive(4)));
    EXPECT_THAT(machine.drive(4).writesOf(ParId::softwareReset), IsEmpty());
    // Repeated numbers need separate matches: 30 and 40 must each be traced at least three times,
    // as many as there are drives that get images.
    EXPECT_THAT(tracedValues(TraceEvent::networkPhase), IsSupersetOf({30, 30, 30, 31, 40, 40, 40, 41}));

    for (u8 node = 1; node <= 4; ++node)
        machine.drive(node).clearLog();
    machine.restart();
    ASSERT_TRUE(machine.boot());
    for (u8 node = 1; node <= 4; ++node)
        EXPECT_FALSE(wasSentFirmware(machine.drive(node)));
}

TEST_P(SinglyOrByBroadcast, EachDriveGetsItsOwnImageFromAContainer)
{
    const std::vector<ByteVector> images = {
        systemImage(66'000, {2, 4}),
        systemImage(384, {9}),
        buildFirmwareImage({.version = newVersion, .hardwareTypes = {5, 6}, .ncHardwareVersions = {1, 2}}),
        systemImage(1000, {40}),
    };
    MachineDescription description = described(6);
    // Type and version pick the image: types 2 and 4 get images[0], type 6 with version 2 gets
    // images[2] and type 40 gets images[3]. Type 6 with version 3 fails on the version, type 7 on
    // the type.
    const std::pair<u8, u8> hardware[] = {{40, 0}, {2, 0}, {6, 2}, {4, 0}, {6, 3}, {7, 1}};
    for (unsigned index = 0; index < 6; ++index)
        std::tie(description.drives[index].model.hardwareType, description.drives[index].model.ncHardwareVersion) =
            hardware[index];
    description.drives[5].model.operatingSystem.reset();
    TestMachine machine{description};
    provide(machine, buildFirmwareContainer(images));
    machine.boot();

    expectRuns(machine, 1, images[3]);
    expectRuns(machine, 2, images[0]);
    expectRuns(machine, 3, images[2]);
    expectRuns(machine, 4, images[0]);
    // By broadcast no segment arrives over node 1's own channel, so the list is empty exactly
    // then.
    EXPECT_EQ(timesOf(machine.drive(1), ParId::writeSegment).empty(), GetParam());

    // For these two there is none, which matters only to the one without a usable operating system.
    EXPECT_EQ(axisOf(machine, 5).network.phase, 90);
    EXPECT_THAT(machine.takeErrors(axisOf(machine, 5)), ElementsAre(Error::noOsForHardwareWarning));
    machine.runFor(3s);
    EXPECT_EQ(axisOf(machine, 6).network.phase, 0);
    EXPECT_THAT(machine.takeErrors(axisOf(machine, 6)), ElementsAre(Error::noOsForHardware));
}

TEST(Download, AReplacedDriveGetsItsFirmwareWhileTheOthersRunOn)
{
    MachineDescription description = broadcastingTo(2);
    description.drives[1].model.softwareNodeSelection = true;
    // These settings keep node 2 out of the first boot, so that its download starts only on
    // request, with node 1 running.
    description.drives[1].axes[0].attributes = {{"NetworkInit", "SwNodeSelectHwConditionOff"}};
    description.drives[1].model.operatingSystem.reset();
    TestMachine machine{description};
    provide(machine, loaderImage(), "vrd7bsl");
    provide(machine, systemImage());
    machine.boot();
    ASSERT_EQ(axisOf(machine, 2).network.phase, 0);
    machine.drive(1).clearLog();

    requestInit(machine, 2);
    ASSERT_TRUE(machine.runUntil([&] { return axisOf(machine, 2).network.phase == 40; }));
    // An input that arrives during the download proves that the cyclic traffic of node 1 goes on.
    machine.drive(1).setInput(StatusBit::trigger1, true);
    machine.runCycles(3);
    EXPECT_EQ(axisOf(machine, 1).dig_in.trigger1, 1);

    ASSERT_TRUE(comesUp(machine, axisOf(machine, 2)));
    expectRuns(machine, 2, systemImage());
    EXPECT_EQ(machine.drive(2).options().bootLoader.image, loaderImage());
    // The broadcast option is set, yet a download for one drive must not reach the running one.
    EXPECT_THAT(timesOf(machine.drive(1), ParId::writeSegment, Road::broadcast), IsEmpty());
    EXPECT_FALSE(wasSentFirmware(machine.drive(1)));
    EXPECT_THAT(machine.drive(2).writesOf(ParId::selectNodeNumber), SizeIs(Ge(3))); // again after each restart

    // A download to all drives could not tell it its node again after the reset.
    provide(machine, systemImage(600));
    ASSERT_EQ(machine.action(&machine.netGlobal(), ncNETWORK_CONTROL, ncINIT_RESET), ncOK);
    EXPECT_FALSE(machine.boot());
    EXPECT_THAT(machine.takeErrorRecords(axisOf(machine, 2)),
                ElementsAre(record(Error::osDownloadFailed, 2), record(Error::downloadWithNodeSelect)));
}

TEST(Download, ANewerBootLoaderStaysUnlessItsVersionIsOdd)
{
    MachineDescription description = drives(2);
    // 0x2402 is newer than the 0x2400 provided and even, so it stays; 0x2403 is newer too but odd,
    // and is replaced by the lower version.
    description.drives[0].model.bootLoader.version = 0x2402;
    description.drives[1].model.bootLoader.version = 0x2403;
    TestMachine machine{description};
    // Goes in bare, without the module that provide builds around it; the image is still used,
    // with a warning in the logbook.
    machine.controller().install(loaderImage());
    ASSERT_TRUE(machine.boot());

    EXPECT_FALSE(wasSentFirmware(machine.drive(1)));
    EXPECT_EQ(machine.drive(2).options().bootLoader.image, loaderImage());
    const auto warning = [](u32 info, const char* text) { return LogEntry{10561, info, kx::LogLevel::warning, text}; };
    EXPECT_THAT(machine.controller().logbook(),
                IsSupersetOf({warning(128, "vrd7bsl is no data object"), warning(1, "VORDAN NodeNr (see Bin.Data)"),
                              warning(1, "Vrd7bsl version is too low"), warning(1, "Transfer will not be executed")}));
}

TEST(Download, ARunningDriveIsResetFirstWhereTheInitialisationHasNotDoneThat)
{
    MachineDescription description = drives(1);
    // With this setting the drive still runs its operating system when the second boot begins, so
    // it is reset once before the download and once after the burn.
    description.managerAttributes = {{"NcManCtrl", "2"}};
    TestMachine machine{description};
    ASSERT_TRUE(machine.boot());
    provide(machine, systemImage());
    machine.restart();
    ASSERT_TRUE(machine.boot());
    expectRuns(machine, 1, systemImage());
    EXPECT_THAT(machine.drive().writesOf(ParId::softwareReset), SizeIs(2));
}

TEST(Download, ARunningDriveThatWillNotResetGetsNothing)
{
    // From protocol version 2 on a failed reset command is forgiven, and only the boot state tells.
    for (const auto& [protocol, error] :
         {std::pair{1U, record(Error::resetBeforeDownloadFailed)}, {2U, record(Error::downloadWrongBootState, 32)}}) {
        MachineDescription description = drives(1);
        description.managerAttributes = {{"NcManCtrl", "2"}};
        description.buses[0].protocolVersion = protocol;
        TestMachine machine{description};
        // The drive has to be running before the manager starts, otherwise no reset would be due
        // before the download.
        machine.drive().command(write(ParId::changeBootState, 24));
        machine.drive().refuse(ParId::softwareReset);
        provide(machine, systemImage());
        expectAborted(machine);
        EXPECT_THAT(machine.takeErrorRecords(axisOf(machine, 1)), Contains(error));
        EXPECT_FALSE(wasSentFirmware(machine.drive()));
    }
}

TEST(Download, AnInitialisedDriveRestsThroughALaterOneEvenWhenThatFails)
{
    MachineDescription description = drives(2);
    description.settings.automaticInit = false;
    TestMachine machine{description};
    // Absent during the first boot, node 2 is left for the second initialisation, while node 1 is
    // already at phase 90.
    machine.drive(2).switchOff();
    machine.boot();
    machine.takeErrors(axisOf(machine, 2));

    provide(machine, systemImage());
    machine.drive(2).options().burnResult = 0x80;
    machine.drive(2).switchOn();
    // ncINIT passes over a drive that is already initialised, so node 1 keeps its old operating
    // system and gets no error.
    ASSERT_EQ(machine.action(&machine.netGlobal(), ncNETWORK_CONTROL, ncINIT), ncOK);
    machine.boot();
    EXPECT_THAT(machine.takeErrors(axisOf(machine, 2)), ElementsAre(Error::osDownloadFailed, Error::burnFailed));
    EXPECT_FALSE(wasSentFirmware(machine.drive(1)));
    EXPECT_EQ(axisOf(machine, 1).network.phase, 90);
    EXPECT_THAT(machine.takeErrors(axisOf(machine, 1)), IsEmpty());
}

TEST(Download, WithoutLeaveToRestartTheDrivesMustBeSwitchedOffAndOn)
{
    MachineDescription description = drives(1);
    description.settings.restartAfterDownload = false;
    TestMachine machine{description};
    VRD7AXIS_typ& axis = axisOf(machine, 1);
    provide(machine, systemImage());
    expectAborted(machine);
    machine.runFor(3s);
    EXPECT_THAT(machine.takeErrors(axis), ElementsAre(Error::osDownloadFailed, Error::manualRestartNeeded));
    // The image is burned but not started: without leave the manager sends no reset and reports
    // the need for a manual one.
    EXPECT_THAT(machine.drive().writesOf(ParId::softwareReset), IsEmpty());

    machine.restart();
    // Restarting the manager alone is not enough; only the power cycle below starts the new image.
    EXPECT_FALSE(machine.boot());
    EXPECT_THAT(machine.takeErrors(axis), ElementsAre(Error::manualRestartNeeded));

    machine.drive().powerCycle();
    machine.restart();
    ASSERT_TRUE(machine.boot());
    expectRuns(machine, 1, systemImage());
}

TEST(Download, AFinishedBurnIsNoTimeoutHoweverLateItIsLookedAt)
{
    MachineDescription description = drives(4);
    // 89 s lies inside the limit, the 91 s in the table of faults beyond it. Three more drives
    // have to be looked after meanwhile, so the end may be noticed late.
    description.drives[0].model.burnTime = 89s;
    TestMachine machine{description};
    provide(machine, systemImage());
    EXPECT_TRUE(machine.boot());
}

// Under a checksum that fits, so that the change itself has to be noticed.
ByteVector with(ByteVector image, std::size_t offset, const ByteVector& bytes)
{
    copyBytes(MutableBytes{image}.subspan(offset), bytes);
    MO_chk_checksum(image.data(), kx::writeChecksum);
    return image;
}

ByteVector flipped(ByteVector image, std::size_t offset)
{
    // The checksum is left as it was, so it no longer fits and has to give the damage away.
    image[offset] ^= 0x10;
    return image;
}

ByteVector cutTo(ByteVector image, std::size_t length)
{
    // The length in the header stays, so it promises more bytes than are there.
    image.resize(length);
    return image;
}

TEST(Download, ABadImageIsRefusedBeforeAnyDriveIsTouched)
{
    const err_rec unreadable = record(Error::sysModuleDescriptionUnreadable);
    const ByteVector foreign = buildFirmwareImage({.module = ParId::camData});
    // Where a container begins with a good image and the defect sits in the last, finding a
    // suitable image early must not end the check. 380 bytes are too few for the header, while the
    // container test above gets by with an image of 384.
    const std::tuple<const char*, ByteVector, err_rec> cases[] = {
        {"cut off", cutTo(systemImage(), 1999), unreadable},
        {"cut off in its header", cutTo(systemImage(), 10), unreadable},
        {"shorter than a header", systemImage(380), unreadable},
        {"description behind the header", with(systemImage(), 32, {0, 0, 1, 0x80, 0, 0, 2, 0}), unreadable},
        {"empty container", with(buildFirmwareContainer({systemImage()}), 13, {1}), unreadable},
        {"last image cut off", buildFirmwareContainer({systemImage(), cutTo(systemImage(), 1000)}), unreadable},
        {"last image of length 0", buildFirmwareContainer({systemImage(), with(systemImage(), 16, {0, 0})}),
         unreadable},
        {"damaged code", flipped(systemImage(), 1500), unreadable},
        {"damaged container", flipped(buildFirmwareContainer({systemImage()}), 20), unreadable},
        {"last image packed damaged", buildFirmwareContainer({systemImage(), flipped(systemImage(600, {9}), 500)}),
         unreadable},
        {"no firmware", buildFirmwareContainer({systemImage(), foreign}),
         record(Error::sysModuleInvalidParId, toNumber(ParId::camData))},
        {"of another version", buildFirmwareImage({.version = 0x5020}), record(Error::osVersionIncompatible)},
    };
    for (const auto& [name, image, error] : cases) {
        SCOPED_TRACE(name);
        TestMachine machine{drives(2)};
        provide(machine, image);
        expectAborted(machine);
        machine.runFor(2s); // in which no automatic initialisation may try again
        for (const u8 node : {1, 2}) {
            // Not even an abort is sent, as the images are judged before a transfer starts.
            EXPECT_THAT(machine.drive(node).writes(), IsEmpty());
            EXPECT_THAT(machine.takeErrorRecords(axisOf(machine, node)),
                        ElementsAre(record(Error::osDownloadFailed), error));
        }

        // A good image and a request for one drive suffice; the earlier refusal leaves nothing
        // behind that would stop it.
        provide(machine, systemImage());
        requestInit(machine, 2);
        EXPECT_TRUE(comesUp(machine, axisOf(machine, 2)));
    }
}

TEST(Download, AnObjectWithoutSystemModuleIsAnErrorButAnImageOfLength0IsNot)
{
    TestMachine machine{drives(1)};
    VRD7AXIS_typ& axis = axisOf(machine, 1);
    // The changed byte keeps the object from passing as a system module, though its checksum fits.
    provide(machine, with(loaderImage(), 2, {'F'}), "vrd7bsl");
    expectAborted(machine);
    EXPECT_THAT(machine.takeErrors(axis), ElementsAre(Error::bootLoaderObjectEmpty));
    EXPECT_THAT(machine.logbookTexts(), Contains("vrd7bsl contains no NcSysMod"));

    requestInit(machine, 1);
    machine.runFor(3s);
    EXPECT_THAT(machine.takeErrors(axis),
                ElementsAre(Error::bootLoaderObjectEmpty, Error::bootLoaderDownloadFailedSeeLog));

    // The two bytes at offset 16 hold the length of 756, which becomes 0. Standing alone such an
    // image means that there is nothing to send, while inside a container it is an error.
    provide(machine, with(loaderImage(), 16, {0, 0}), "vrd7bsl");
    requestInit(machine, 1);
    EXPECT_TRUE(comesUp(machine, axis));
    EXPECT_FALSE(wasSentFirmware(machine.drive()));
}

// cause runs before the boot, and name marks the row in a failure message.
struct DriveFault {
    const char* name;
    std::function<void(Drive&)> cause;
    std::vector<Matcher<err_rec>> errors; // of that drive, behind the one that all get
};

DriveFault refusalOf(const char* name, Requests which, Error error)
{
    // The manager's own error is expected first, then the drive's answer with the refused id. The
    // lambda holds a copy of which, since it is kept in the table long after this call.
    return {name,
            [which](Drive& drive) { drive.refuse(which); },
            {record(error), record(driveError::invalidValue, 0, which.parId)}};
}

// after(n) lets the first n requests pass: the boot state is refused from the second read on, the
// segments from the third. Faults that should show only after the restart have to let the earlier
// reads through.
const DriveFault driveFaults[] = {
    refusalOf("abort", ParId::abortBlockWrite, Error::downloadAbortAccessFailed),
    refusalOf("boot state", Requests{ParId::bootState}.after(1), Error::downloadBootStateUnreadable),
    refusalOf("length", operatingSystem, Error::downloadOpenFailed),
    refusalOf("segment", Requests{ParId::writeSegment}.after(2), Error::downloadSegmentRefused),
    refusalOf("burn", ParId::burnModule, Error::burnCommandFailed),
    refusalOf("burn status", ParId::burnStatus, Error::burnStatusUnreadable),
    {"failed burn", [](Drive& drive) { drive.options().burnResult = 0x85; }, {record(Error::burnFailed, 0x85)}},
    {"endless burn", [](Drive& drive) { drive.options().burnTime = 91s; }, {record(Error::burnTimeout, 1)}},
    {"silent after the restart",
     [](Drive& drive) { drive.ignore(Requests{ParId::bootState}.after(2)); },
     {record(Error::resetAfterDownloadFailed), Field(&err_rec::number, Error::acyclicReadTimeout)}},
    {"unreadable afterwards",
     [](Drive& drive) {
         // Readable before the download and refused after it. The module version is another way to
         // the data needed, so it has to be refused as well.
         drive.refuse(Requests{ParId::identificationData}.after(1));
         drive.refuse(ParId::moduleVersion);
     },
     {record(Error::sysModuleDataUnreadableAfterDownload), record(driveError::invalidValue, 0, ParId::moduleVersion)}},
    {"unreadable before",
     [](Drive& drive) {
         // Both ways are closed from the start, so the failure already comes when the modules are
         // first read.
         drive.refuse(ParId::identificationData);
         drive.refuse(operatingSystem);
     },
     {record(Error::sysModuleDataUnreadableAtInit), record(driveError::invalidValue, 0, operatingSystem)}},
    {"old module afterwards",
     [](Drive& drive) {
         // The fixed status lets the manager go on while the burn still has an hour to run, so
         // after the reset it finds the old module.
         drive.setValue(ParId::burnStatus, 16);
         drive.options().burnTime = 1h;
     },
     {record(Error::sysModuleDiffersAfterDownload)}},
};

TEST(Download, AFaultOfOneDriveEndsItForAllAndEachRecoversByItself)
{
    for (const DriveFault& fault : driveFaults) {
        SCOPED_TRACE(fault.name);
        MachineDescription description = drives(3);
        description.drives[1].model.stationValue = 0; // so it is read over the acyclic channel
        TestMachine machine{description};
        Drive& faulty = machine.drive(2);
        provide(machine, systemImage());
        fault.cause(faulty);
        expectAborted(machine);

        std::vector<Matcher<err_rec>> expected = fault.errors;
        // All drives get this record, and its info is the node at fault; the cause follows only at
        // node 2.
        expected.insert(expected.begin(), record(Error::osDownloadFailed, 2));
        EXPECT_THAT(machine.takeErrorRecords(axisOf(machine, 2)), ElementsAreArray(expected));
        for (const u8 node : {1, 3})
            EXPECT_THAT(machine.takeErrorRecords(axisOf(machine, node)), ElementsAre(expected.front()));

        // Behaviour, options and power are set right by hand, but no action is sent, so the
        // manager has to start the new attempt on its own.
        faulty.behave();
        faulty.options() = {.node = 2};
        faulty.powerCycle();
        for (const u8 node : {1, 2, 3}) {
            EXPECT_TRUE(comesUp(machine, axisOf(machine, node), 60s));
            EXPECT_EQ(machine.drive(node).options().operatingSystem->image, systemImage());
        }
    }
}

TEST(Download, ASegmentThatCannotBeSentAbortsTheTransferAtAllDrives)
{
    TestMachine machine{drives(2)};
    provide(machine, systemImage(20'000));
    // 20'000 bytes are 80 segments, so the transfer is still under way when the first has arrived.
    ASSERT_TRUE(machine.runUntil([&] { return !machine.drive(1).writesOf(ParId::writeSegment).empty(); }));
    machine.controller().fail("plAcycWrite", {.subject = "PL1/2"});
    expectAborted(machine);
    EXPECT_THAT(machine.takeErrors(axisOf(machine, 2)),
                ElementsAre(Error::osDownloadFailed, Error::downloadSegmentFailed, Error::acyclicWriteSendFailed));
    // Node 1 had no fault, but its half-finished block must be aborted as well.
    EXPECT_EQ(machine.drive(1).writes().back(), write(ParId::abortBlockWrite));
}

TEST(Download, TheLibrarysCycleRestsMeanwhileAndRunsAgainAfterAFailure)
{
    // Static because the hook is a plain function pointer and its lambda cannot capture.
    static u32 calls;
    TestMachine machine{drives(1)};
    provide(machine, systemImage());
    machine.drive().options().burnResult = 0x80;
    machine.start();
    ncList().begin_hook = +[](void*) { ++calls; };
    ASSERT_TRUE(machine.runUntil([&] { return axisOf(machine, 1).network.phase == 40; }));
    calls = 0;
    machine.runFor(500ms);
    EXPECT_EQ(calls, 0);
    expectAborted(machine);
    calls = 0;
    machine.runCycles(10);
    // One call per cycle shows that the library's cycle is back at its full rate.
    EXPECT_EQ(calls, 10);
}

TEST(Broadcast, IsGivenUpWhenOneDriveOrTheSystemCannotDoIt)
{
    const std::pair<const char*, void (*)(Machine&)> obstacles[] = {
        {"first generation", [](Machine& m) { m.drive(2).options().hardwareType = 1; }},
        {"old operating system", [](Machine& m) { m.drive(2).options().operatingSystem->version = 0x230F; }},
        {"old boot loader alone", [](Machine& m) { m.drive(2).options().operatingSystem.reset(); }},
        {"no microsecond clock", [](Machine& m) { m.controller().hide("_siosGetTimeUsec"); }},
        {"no broadcast channel", [](Machine& m) { m.controller().fail("plAcycOpen", {.subject = "PL1/255/253"}); }},
    };
    for (const auto& [name, prepare] : obstacles) {
        SCOPED_TRACE(name);
        TestMachine machine{broadcastingTo(2)};
        // Type 1 is included so that the image also suits the drive of the first row.
        const ByteVector image = systemImage(2000, {1, 4});
        provide(machine, image);
        prepare(machine);
        machine.boot();
        expectRuns(machine, 1, image);
        expectRuns(machine, 2, image);
        EXPECT_THAT(timesOf(machine.drive(1), ParId::writeSegment, Road::broadcast), IsEmpty());
        EXPECT_EQ(tracedValues(TraceEvent::downloadBroadcast).back(), 0);
    }
}

TEST(Broadcast, KeepsItsDistanceOnAFastNetworkAndWaitsForTheSlowestInterface)
{
    // The distance is 800us rounded up to whole cycles of the interface: 4 of 200us, 2 of 500us
    // and 1 of 2000us.
    for (const auto& [cycle, distance] : {std::pair{200us, 800us}, {500us, 1000us}, {2000us, 2000us}}) {
        MachineDescription description = broadcastingTo(2);
        description.buses = {{.cycle = 200us}, {.device = "SL2.IF1", .number = 2, .cycle = cycle}};
        description.drives[1].bus = 2;
        TestMachine machine{description};
        provide(machine, systemImage());
        ASSERT_TRUE(machine.boot());

        for (const u8 node : {1, 2}) {
            const Drive& drive = machine.drive(node, node);
            const std::vector<Duration> times = timesOf(drive, ParId::writeSegment, Road::broadcast);
            ASSERT_THAT(times, SizeIs(7));
            // Both nodes share the upper limit, which follows the second interface; node 1 on the
            // fast one may get a segment earlier, but not within 800us of the one before.
            const Duration least = node == 1 ? 800us : distance;
            // Starting at 2 leaves out the gap between the first two segments.
            for (std::size_t next = 2; next < times.size(); ++next)
                EXPECT_THAT(times[next] - times[next - 1], AllOf(Ge(least), Le(distance + 500us)));
        }
    }
}

TEST(Broadcast, GoesOnWithoutDrivesThatAreTakenOutEvenTheOwnerOfItsChannel)
{
    TestMachine machine{broadcastingTo(3)};
    const ByteVector image = systemImage(20'000);
    provide(machine, image);
    machine.drive(1).ignore(Requests::all());
    machine.runFor(300ms); // the read of its boot state is outstanding
    // Node 1 owns the broadcast channel, which must stay usable for the others when its owner is
    // taken out.
    ASSERT_EQ(machine.submit(&axisOf(machine, 1), ncNETWORK_CONTROL, ncSKIP_BASIS_INIT), ncOK);
    ASSERT_TRUE(
        machine.runUntil([&] { return !timesOf(machine.drive(2), ParId::writeSegment, Road::broadcast).empty(); }));
    // Taken out in mid-transfer, node 2 holds only part of the image and must not burn it; it
    // comes up later with the whole image from a new transfer.
    ASSERT_EQ(machine.submit(&axisOf(machine, 2), ncNETWORK_CONTROL, ncSKIP_BASIS_INIT), ncOK);

    ASSERT_TRUE(comesUp(machine, axisOf(machine, 3)));
    expectRuns(machine, 3, image);
    EXPECT_THAT(machine.drive(2).writesOf(ParId::burnModule), IsEmpty());
    ASSERT_TRUE(comesUp(machine, axisOf(machine, 2)));
    expectRuns(machine, 2, image);
}

TEST(Broadcast, ASegmentThatCannotBeSentIsPutDownToTheOwnerOfTheChannel)
{
    TestMachine machine{broadcastingTo(2)};
    provide(machine, systemImage());
    // Two sends on the broadcast channel succeed and the third fails, so the transfer is already
    // under way and node 2 has to be told to abort.
    machine.controller().fail("plAcycWrite", {.subject = "PL1/255", .after = 2});
    expectAborted(machine);
    EXPECT_THAT(machine.takeErrors(axisOf(machine, 1)),
                ElementsAre(Error::osDownloadFailed, Error::downloadSegmentFailed, Error::broadcastWriteSendFailed));
    EXPECT_EQ(machine.drive(2).writes().back(), write(ParId::abortBlockWrite));
}

TEST(Broadcast, ADriveThatMissesASegmentBurnsNothing)
{
    TestMachine machine{broadcastingTo(2)};
    provide(machine, systemImage());
    // Only the fourth segment is lost, and only at node 2, which has to notice the gap itself and
    // report the block as incomplete.
    machine.drive(2).ignore(Requests{ParId::writeSegment}.after(3).once());
    expectAborted(machine);
    EXPECT_THAT(machine.takeErrors(axisOf(machine, 2)),
                ElementsAre(Error::osDownloadFailed, Error::downloadSegmentRefused, driveError::blockIncomplete));
    EXPECT_THAT(machine.drive(2).writesOf(ParId::burnModule), IsEmpty());
}

} // namespace
} // namespace vrd7::host
