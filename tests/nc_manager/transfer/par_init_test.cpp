// The parameters and tables that a drive gets during its network initialisation.
#include "tests/nc_manager/boot/boot_fixture.h"
#include "tests/support/list_roads.h"
#include "tests/support/manager_view.h"

namespace vrd7::host {
namespace {

// The boot itself writes none of these.
constexpr ParId first = ParId::camDataIndex, second = ParId::encoderDataBlockIndex, third = ParId::tableSelector;
constexpr u16 laterFirmware = 0x5011;

MachineDescription withTables(const std::string& names)
{
    MachineDescription description = drives(1);
    description.drives[0].axes[0].attributes = {{"VordanParameterModule", names}};
    return description;
}

void installTable(Machine& machine, const std::string& name, const std::vector<TableParameter>& parameters)
{
    machine.controller().install(buildParameterTableModule(name, parameters));
}

std::vector<Write> tableWrites(const Drive& drive, u8 channel = 0)
{
    std::vector<Write> writes = drive.writesOnChannel(channel);
    std::erase_if(writes, [](const Write& w) { return w.parId != first && w.parId != second && w.parId != third; });
    return writes;
}

err_rec tableFailed(u32 index)
{
    return record(Error::deployedParTableFailed, index);
}

TEST(ParametersAtInit, GoToEachChannelInTheirOrderAndAgainAfterARestart)
{
    MachineDescription description = drives(2);
    description.drives[0].axes = {{.name = "Virtual", .type = ncV_AXIS, .attributes = {{"VordanParameterModule", "c"}}},
                                  {.name = "Axis1", .attributes = {{"VordanParameterModule", "a, ,b"}}},
                                  {.name = "Second", .channel = 1, .attributes = {{"VordanParameterModule", "b"}}}};
    description.drives[0].parameters = {
        {first, {1, 0}, 0, 0x5010}, {first, {9, 0}, 0, laterFirmware}, {first, {2, 0}, 1}};
    description.drives[1].parameters = {{third, {3, 0}}};
    TestMachine machine{description};
    installTable(machine, "a", {{second, "4"}, {second, "9", laterFirmware}, {second, "9", 0, true}});
    installTable(machine, "b", {{second, "5"}});
    installTable(machine, "c", {{third, "6"}});
    const auto expectWritten = [&machine] {
        EXPECT_THAT(tableWrites(machine.drive(1)),
                    ElementsAre(write(first, 1), write(second, 4), write(second, 5), write(third, 6)));
        EXPECT_THAT(tableWrites(machine.drive(1), 1), ElementsAre(write(first, 2), write(second, 5)));
    };

    ASSERT_TRUE(machine.boot());
    expectWritten();
    EXPECT_THAT(tableWrites(machine.drive(2)), ElementsAre(write(third, 3)));
    EXPECT_THAT(machine.takeErrors(axisOf(machine, 1)), IsEmpty());

    machine.drive(1).clearLog();
    machine.drive(1).powerCycle();
    ASSERT_TRUE(fallsToPhase0(machine, axisOf(machine, 1)) && comesUp(machine, axisOf(machine, 1)));
    expectWritten();
}

TEST(ParametersAtInit, ALongValueGoesInSegmentsOfSixBytes)
{
    TestMachine machine{withTables("a")};
    installTable(machine, "a", {{ParId::orderText, "ABCDEFG"}});
    ASSERT_TRUE(machine.boot());
    EXPECT_THAT(machine.drive().writesOf(ParId::writeSegment), SizeIs(2));
    Buffer expected{'A', 'B', 'C', 'D', 'E', 'F', 'G'};
    expected.resize(18);
    EXPECT_EQ(machine.drive().block(ParId::orderText), expected);
}

TEST(ParametersAtInit, ReachASimulatedDriveAndAPipelinedOneAlsoAfterARestart)
{
    MachineDescription description = withTables("a");
    description.drives[0].parameters = {{first, {1, 0}}};
    MachineDescription simulated = description;
    simulated.drives[0].simulated = true;
    description.controller.library = true;

    for (const MachineDescription& road :
         {simulated, onRoad(ListRoad::microsecondTask, description), onRoad(ListRoad::ncTask, description)}) {
        TestMachine machine{road};
        installTable(machine, "a", {{ParId::orderText, "ABCDEFG"}, {second, "2"}});
        ASSERT_TRUE(machine.boot());
        VRD7AXIS_typ& axis = axisOf(machine, 1);
        ASSERT_EQ(machine.action(&axis, ncNETWORK_CONTROL, ncINIT_RESET), ncOK);
        ASSERT_TRUE(machine.runUntil([&axis] { return axis.network.init == 0; }) && comesUp(machine, axis));
        EXPECT_THAT(tableWrites(machine.drive()),
                    ElementsAre(write(first, 1), write(second, 2), write(first, 1), write(second, 2)));
        EXPECT_THAT(machine.drive().block(ParId::orderText), Contains('G'));
        EXPECT_THAT(machine.takeErrors(axis), IsEmpty());
    }
}

TEST(ParametersAtInit, FaultsAreRecordedAndTheRestIsStillWritten)
{
    const ParId reserved = instanceParId(ParId::latchMode, 0);
    TestMachine machine{withTables("missing,cut,faulty")};
    machine.controller().install(
        buildParameterTableModuleFromText("cut", R"(<VordanParameters><Parameter ID="501" Value="1"/>)"));
    installTable(machine, "faulty", {{ParId{2047}, "1"}, {reserved, "1"}, {ParId::orderText, "x"}, {third, "2"}});
    machine.drive().refuse(Requests{ParId::writeSegment}.once());

    ASSERT_TRUE(machine.boot());
    EXPECT_THAT(tableWrites(machine.drive()), ElementsAre(write(first, 1), write(third, 2)));
    EXPECT_THAT(machine.drive().writesOf(ParId::writeSegment), SizeIs(1));
    EXPECT_THAT(machine.takeErrorRecords(axisOf(machine, 1)),
                ElementsAre(tableFailed(0), record(Error::parTableMissing),              //
                            tableFailed(1), record(Error::parTableNoElements),           //
                            tableFailed(2), record(Error::parTableTextParInvalid, 2047), //
                            tableFailed(2), record(Error::parIdReserved, 3, reserved),   //
                            tableFailed(2), record(driveError::invalidValue, 0, ParId::writeSegment)));
    EXPECT_THAT(machine.logbookTexts(), Contains("NC object 'Axis1': Vordan Parameter table 'cut' caused an error"));
}

TEST(ParametersAtInit, ASilentChannelGetsNoMore)
{
    TestMachine machine{withTables("a,a")};
    installTable(machine, "a", {{first, "1"}, {second, "2"}});
    machine.drive().ignore(first);
    ASSERT_TRUE(machine.boot());
    EXPECT_THAT(tableWrites(machine.drive()), ElementsAre(write(first, 1)));
    EXPECT_THAT(machine.takeErrors(axisOf(machine, 1)),
                ElementsAre(Error::deployedParTableFailed, Error::cyclicWriteTimeout));
}

TEST(ParametersAtInit, ATableWaitsForTheEncoderButNotForEver)
{
    for (const Duration encoderTakes : {Duration{2s}, Duration{151s}}) {
        TestMachine machine{withTables("a,b")};
        installTable(machine, "a", {{first, "1"}});
        installTable(machine, "b", {{second, "2"}});
        Drive& drive = machine.drive();
        ASSERT_TRUE(machine.runUntil([&drive] { return !tableWrites(drive).empty(); }));
        drive.setValue(ParId::statusBits, 0x21);
        machine.runFor(encoderTakes);
        const bool timedOut = encoderTakes > 150s;
        EXPECT_THAT(tableWrites(drive), SizeIs(timedOut ? 2 : 1));

        drive.setValue(ParId::statusBits, 0x01);
        ASSERT_TRUE(comesUp(machine, axisOf(machine, 1)));
        EXPECT_THAT(tableWrites(drive), SizeIs(2));
        EXPECT_THAT(machine.takeErrors(axisOf(machine, 1)),
                    Conditional(timedOut, ElementsAre(Error::encoderInitTimeout), IsEmpty()));
    }
}

TEST(ConfiguredParameters, TheSeventhAndEighthByteTravelOnlyWithTheirRequest)
{
    MachineDescription description = drives(1);
    description.drives[0].parameters = {{first, {1, 0, 0, 0, 0, 0, 0x34, 0x12}}};
    TestMachine machine{description};
    ASSERT_TRUE(machine.runUntil([&machine] { return !tableWrites(machine.drive()).empty(); }));
    const man::cyc_frame& request = moduleOf(axisOf(machine, 1)).cyc[0].out.request;
    EXPECT_EQ(request.reserved, 0x1234);
    ASSERT_TRUE(machine.boot());
    EXPECT_EQ(request.reserved, 0);
}

TEST(ConfiguredParameters, CanBeSwitchedOff)
{
    MachineDescription description = drives(1);
    description.drives[0].parameters = {{first, {1, 0}}};
    description.managerAttributes = {{"VordanPar_Vrd7cfg_Disabled", "1"}};
    TestMachine machine{description};
    ASSERT_TRUE(machine.boot());
    EXPECT_THAT(tableWrites(machine.drive()), IsEmpty());
}

// The directory for channel 0 of node 1, and then the bytes of its list.
ByteVector sectionWithList(const ByteVector& list)
{
    ByteVector section = {0, 0, 1, 0, 16, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    section.insert(section.end(), list.begin(), list.end());
    return section;
}

TEST(ConfiguredParameters, AnInvalidRecordEndsTheirListAndTheTablesFollow)
{
    const std::pair<ByteVector, err_rec> cases[] = {
        {{0xF5, 1, 0, 0, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0}, record(Error::cfgParameterTooLong, 8)},
        {{0xF5, 1, 0, 0, 2, 0, 1, 0}, record(Error::cfgParameterDescriptorInvalid)},
        {{0xF5, 1, 0, 0}, record(Error::cfgParameterDescriptorInvalid)},
    };
    for (const auto& [list, error] : cases) {
        TestMachine machine{withTables("a")};
        machine.controller().install(buildConfigurationModule(machine.description(), sectionWithList(list)));
        installTable(machine, "a", {{second, "2"}});
        ASSERT_TRUE(machine.boot());
        EXPECT_THAT(tableWrites(machine.drive()), ElementsAre(write(second, 2)));
        EXPECT_THAT(machine.takeErrorRecords(axisOf(machine, 1)), ElementsAre(error));
    }
}

TEST(ConfiguredParameters, AFaultyDirectoryIsAStartUpError)
{
    const auto changed = [](std::size_t offset, u8 value, const ByteVector& list = {0xF5, 1, 0, 0, 0, 0, 0, 0}) {
        ByteVector section = sectionWithList(list);
        section[offset] = value;
        return section;
    };
    const std::pair<ByteVector, err_rec> cases[] = {
        {changed(2, 7), record(Error::cfgParametersDriveNotFound, 7)},
        {changed(0, 1), record(Error::cfgParametersDriveNotFound, 0x101)},
        {changed(2, 7, {0, 0}), {}}, // an empty list needs no drive
        {changed(3, 3), record(Error::cfgParametersChannelInvalid, 1)},
        {changed(4, 23), record(Error::cfgParameterHeaderInvalid, 1)},
        {changed(12, 0), record(Error::cfgParametersInvalid)},
        {changed(10, 1, {0, 0}), record(Error::cfgParameterHeaderInvalid)},
    };
    for (const auto& [section, error] : cases) {
        TestMachine machine{drives(1)};
        machine.controller().install(buildConfigurationModule(machine.description(), section));
        machine.start();
        EXPECT_EQ(managerList().init_err, error);
    }
}

} // namespace
} // namespace vrd7::host
