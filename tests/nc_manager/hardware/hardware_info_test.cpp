// What the manager makes of the type plates of a drive, its cards and its motors.
#include "shared/text.h"
#include "tests/support/test_machine.h"
#include "tests/support/traced_values.h"

#include <filesystem>

namespace vrd7::host {
namespace {

using namespace testing;

// The axis is named "Axis" because the tests look it up by that name. Options left out of the
// model keep the defaults of DriveOptions.
MachineDescription oneDrive(const DriveOptions& model)
{
    MachineDescription description{.drives = {{.axes = {{.name = "Axis"}}, .model = model}}};
    description.controller.library = false;
    return description;
}

// Returns a reference into the manager's own data, so it shows the current state at each use and
// is meaningful only once the machine has booted.
const HardwareInfo& hardwareInfo()
{
    return ncList().p_mod->hardware_info;
}

auto hasTexts(const char* order, const char* serial, const char* revision)
{
    return FieldsAre(StrEq(order), StrEq(serial), StrEq(revision));
}

TEST(HardwareInfo, ADriveWithACardAndMotorsShowsInRecordsTextsAndTree)
{
    // The first card slot and the second motor are deliberately without usable data. They must
    // yield no tree entry, yet the card after the empty slot keeps its own index.
    TestMachine machine{oneDrive({
        .hardwareType = 7,
        .ncHardwareVersion = 2,
        .eprom =
            {.productCode = 815, .serialNumber = 42, .missionEndDate = 20301231, .orderText = "123456789012345678"},
        .cardSlots = {{.productType = 0, .cardStatus = 0},
                      {.productCode = 0xA1B2, .revision = 0xFFFF, .orderText = "CARD"}},
        .motors = {{{"47110001234B5", "MOTOR"}, {"\xFF\xFF", ""}}},
    })};
    ASSERT_TRUE(machine.boot());

    EXPECT_THAT(machine.axis("Axis").hardware, FieldsAre(1, _, 7, 2, 1, 2, _, 815, 42));
    EXPECT_EQ(ncList().p_mod->hardware_info_valid, 1);
    const HardwareInfo& info = hardwareInfo();
    // The serial text is the product code in four places followed by the serial number in seven:
    // 815 and 42 give 0815 and 0000042. The card's code 0xA1B2 appears as its hexadecimal digits
    // instead.
    EXPECT_THAT(info.drive, hasTexts("123456789012345678", "08150000042", "C0"));
    EXPECT_EQ(info.mission_end_date, 20301231);
    EXPECT_THAT(info.cards[0], hasTexts("", "", ""));
    // A revision of 0xFFFF counts as none and leaves the text empty.
    EXPECT_THAT(info.cards[1], hasTexts("CARD", "A1B21234567", ""));
    // A motor delivers one text of 13 characters, of which the first eleven are the serial text
    // and the last two the revision. Bytes of 0xFF are no text, so the second motor shows dashes.
    EXPECT_THAT(info.motors[0], hasTexts("MOTOR", "47110001234", "B5"));
    EXPECT_THAT(info.motors[1], hasTexts("-", "-", ""));

    using Texts = std::map<std::string, std::string>;
    // The third field counts positions from one, so the card at index 1 has 2. Of drive, two cards
    // and two motors only three get an entry. Serial_Number drops the leading zeros: 0001234
    // becomes 1234.
    EXPECT_THAT(machine.drive().node().hardwareTree,
                ElementsAre(FieldsAre(0, "", 0,
                                      Texts{{"BarCode_String", "08150000042"},
                                            {"PluggedOrderNumber", "123456789012345678"},
                                            {"HardwareRevision_String", "C0"},
                                            {"FirmwareVersion_String", "5.01.0"},
                                            {"MissionTimeEndDate_String", "2030-12-31"},
                                            {"Serial_Number", "42"},
                                            {"PlugModuleSuppressWarning", "1"}}),
                            FieldsAre(0xA1B2, "VORDANzel", 2,
                                      Texts{{"BarCode_String", "A1B21234567"},
                                            {"PluggedOrderNumber", "CARD"},
                                            {"Serial_Number", "1234567"},
                                            {"XtvType", "2"}}),
                            FieldsAre(2, "VORDANfum", 1,
                                      Texts{{"BarCode_String", "47110001234"},
                                            {"PluggedOrderNumber", "MOTOR"},
                                            {"HardwareRevision_String", "B5"},
                                            {"Serial_Number", "1234"},
                                            {"XtvType", "2"}})));

    // The records are valid only while the drive is there, so losing it must clear the flag.
    machine.drive().unplug();
    machine.runFor(std::chrono::seconds{1});
    EXPECT_EQ(ncList().p_mod->hardware_info_valid, 0);
}

TEST(HardwareInfo, AFirstGenerationDriveTakesItsOrderNumberFromTheProductList)
{
    // Code 1020 has an entry in the product list; 1021 has none and gets the text with
    // placeholders.
    for (const auto& [code, order] : {std::pair{1020u, "VD1.020-0"}, {1021u, "VD1.xxx-x"}}) {
        TestMachine machine{oneDrive({.hardwareType = 1, .eprom = {.productCode = code}})};
        ASSERT_TRUE(machine.boot());
        EXPECT_STREQ(hardwareInfo().drive.order_number, order);
        // This kind of drive must not even be asked for its order text, as the list replaces it.
        EXPECT_THAT(machine.drive().reads(), Not(Contains(ParId::orderText)));
    }
}

TEST(HardwareInfo, ACardWithoutProductDataIsKnownByItsId)
{
    TestMachine machine{oneDrive({.hardwareType = 1, .cardSlots = {{.productType = 12, .cardStatus = 2}}})};
    ASSERT_TRUE(machine.boot());
    // The product type 12 is worked into the order number as three digits, and the missing serial
    // number becomes a dash.
    EXPECT_THAT(hardwareInfo().cards[0], hasTexts("VD1C.012-x", "-", ""));
    // The tree entry likewise carries the product type 12 as its id, where a card with product
    // data carries its product code.
    EXPECT_THAT(machine.drive().node().hardwareTree.at(1), FieldsAre(12, "VORDAN", 1, Not(Contains(Key("XtvType")))));
}

TEST(HardwareInfo, SlotsBeyondTheFourthAreAnnouncedButOverwriteNothing)
{
    TestMachine machine{oneDrive({.cardSlots = std::vector<Eprom>(6)})};
    ASSERT_TRUE(machine.boot());
    // All six slots are traced and enter the tree, although the manager's record has no room for
    // the last two.
    EXPECT_THAT(tracedValues(TraceEvent::hardwareSlot), ElementsAre(1, 2, 3, 4, 5, 6));
    EXPECT_THAT(machine.drive().node().hardwareTree, SizeIs(8));
    // An empty second motor record shows that the surplus cards did not run on into the motor
    // texts.
    EXPECT_THAT(hardwareInfo().motors[1], hasTexts("", "", ""));
}

TEST(HardwareInfo, ADriveOfNoKnownModelTellsOnlyItsProductType)
{
    TestMachine machine{oneDrive({.hardwareType = 3, .eprom = {.productType = 0x0209}})};
    ASSERT_TRUE(machine.boot());
    // Of the product type 0x0209 only the low byte, 9, reaches the axis. Product code and serial
    // number stay zero, and no tree is built.
    EXPECT_THAT(machine.axis("Axis").hardware, FieldsAre(1, _, 3, 0, 9, 0, _, 0, 0));
    EXPECT_THAT(machine.drive().node().hardwareTree, IsEmpty());
}

TEST(HardwareInfo, FailuresAreReportedAndTheDriveComesUpAllTheSame)
{
    TestMachine machine{oneDrive({})};
    // Two independent failures are set up: the drive refuses one parameter, and the network
    // refuses to enter the hardware in the tree. Neither may keep the start-up from finishing.
    machine.drive().refuse(ParId::motorHardwareInfo);
    machine.network().failAction(pl::Action::pnpPlugged, 20903);
    ASSERT_TRUE(machine.boot());
    EXPECT_EQ(machine.axis("Axis").hardware.valid, 1);
    // The refused parameter is reported as an error record of the axis, whereas the failed network
    // action appears in the logbook.
    EXPECT_THAT(machine.takeErrorRecords(machine.axis("Axis")),
                ElementsAre(err_rec{ParId::motorHardwareInfo, driveError::invalidValue, 0}));
    EXPECT_THAT(machine.logbookTexts(), Contains("VrdHwInfo_InsertHwTree(): plAction(PNP_PLUGGED) error=20903"));
}

TEST(HardwareInfo, TheTreeIsListedBeforeAndAfterWhenTheFlagAsksForIt)
{
    MachineDescription description = oneDrive({});
    description.managerAttributes = {{"NcManCtrl", "0x200000"}};
    TestMachine machine{description};
    // The file device has to exist before the boot, since both listings are written during it.
    const std::filesystem::path disk = machine.controller().addFileDevice("C");
    ASSERT_TRUE(machine.boot());
    // The second listing is the longer one because the entries of the drive have been added in
    // between.
    EXPECT_LT(file_size(disk / "KxHwTree00.txt"), file_size(disk / "KxHwTree01.txt"));
}

TEST(HardwareInfo, OnRequestItIsReadAgainIntoTheTraceAlone)
{
    TestMachine machine{oneDrive({})};
    ASSERT_TRUE(machine.boot());
    // The options are changed after the boot, so whatever shows these values must come from the
    // second reading. The revision holds two characters, the high byte first: 'D' and '1' give D1.
    machine.drive().options().cardSlots = {{.productCode = 77, .revision = 'D' << 8 | '1'}, {.productType = 0}, {}};
    ASSERT_EQ(machine.action(&machine.netGlobal(), ncNETWORK_CONTROL, ncREAD_INFO), ncOK);
    machine.runFor(std::chrono::seconds{1});

    // Three slots are described, but only the numbers 1 and 2 are traced.
    EXPECT_THAT(tracedValues(TraceEvent::hardwareSlot), ElementsAre(1, 2));
    EXPECT_EQ(tracedValues(TraceEvent::hardwareSerialText).back(), load<u32>(asBytes("0077")));
    EXPECT_EQ(tracedValues(TraceEvent::hardwareRevisionText).back(), load<u32>(asBytes("D1")));
    // The record still holds what the boot found, which proves that the second reading did not
    // write to it.
    EXPECT_THAT(hardwareInfo().cards[0], hasTexts("", "", ""));
}

} // namespace
} // namespace vrd7::host
