// Parameter tables that go down to the drive and come back up at run time.
#include "tests/nc_manager/transfer/drive_data_rig.h"

namespace vrd7::host {
namespace {

const u16 firmware = DriveOptions{}.operatingSystem->version;

Buffer orderText(std::string text)
{
    text.resize(18);
    return {text.begin(), text.end()};
}

class XmlParameters : public DriveDataTest {
protected:
    void install(const std::vector<TableParameter>& table)
    {
        ident = controller.install(buildParameterTableModule("table", table));
    }

    bool run(u16 action) { return transfer(ncXML_PARAMETERS, action, record); }
    std::string installedText() const { return std::string{asText(controller.moduleData("table"))}.c_str(); }

    datbl_user& record = controller.make(datbl_user{.name = "table"});
    u32 ident = 0;
};

TEST_F(XmlParameters, GoDownFromAModuleFromMemoryAndFromAFile)
{
    const std::vector<TableParameter> table = {{ParId::maxSpeedPos, "1.5", firmware},
                                               {ParId::maxSpeedNeg, "2", u16(firmware + 1)},
                                               {ParId::maxAccelPos, "3", 0, true},
                                               {ParId::orderText, "A&amp;B &lt;1&gt;"}};
    const std::string text = parameterTableText(table);
    install(table);
    writeFile("table.xml", asBytes(text));
    const auto expectWritten = [&](u32 count) {
        EXPECT_EQ(count, 2U);
        EXPECT_THAT(writtenIds(), ElementsAre(119, 1171, 1071));
        EXPECT_EQ(drive.writes()[0], write(ParId::maxSpeedPos, 1.5));
        EXPECT_EQ(drive.block(ParId::orderText), orderText("A&B <1>"));
    };

    ASSERT_TRUE(run(ncDOWNLOAD));
    expectWritten(record.sent_length);
    record = inMemory(asBytes(text));
    ASSERT_TRUE(run(ncDOWNLOAD));
    expectWritten(record.sent_length);
    ASSERT_TRUE(
        transfer(ncXML_SETUP_PARAMETERS, ncDOWNLOAD, {.device = "Disk", .name = "table.xml", .object_type = asFile}));
    expectWritten(axis.data_block.length);
    ASSERT_TRUE(transfer(ncXML_SETUP_PARAMETERS, ncDOWNLOAD, {.name = "table"}));
    EXPECT_EQ(axis.data_block.ident, ident);
    EXPECT_EQ(axis.data_block.data_address.get(), controller.moduleData("table").data());
}

TEST_F(XmlParameters, ComeUpWithTheDrivesValuesAndGoDownAgain)
{
    const auto tableWith = [](const std::string& speed, const std::string& text) {
        return std::vector<TableParameter>{{ParId::tableSelector, "0x2"},
                                           {ParId::maxSpeedPos, speed},
                                           {ParId::maxSpeedNeg, "too new", u16(firmware + 1)},
                                           {ParId::maxAccelPos, "disabled", 0, true},
                                           {ParId::orderText, text}};
    };
    const Buffer quotes = orderText("'<&>" + std::string(14, '"'));
    std::string escaped = "&apos;&lt;&amp;&gt;";
    for (int i = 0; i < 14; ++i)
        escaped += "&quot;";
    const std::string expected = parameterTableText(tableWith("-12.25", escaped));
    drive.setValue(ParId::maxSpeedPos, -12.25);
    drive.setBlock(ParId::orderText, quotes);

    install(tableWith("", ""));
    ASSERT_TRUE(run(ncUPLOAD));
    EXPECT_EQ(installedText(), expected);
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::tableSelector, 2)));
    EXPECT_EQ(record.sent_length, 4U);
    EXPECT_NE(record.ident, 0U);

    writeFile("table.xml", asBytes(parameterTableText(tableWith("1", "old"))));
    ASSERT_TRUE(
        transfer(ncXML_SETUP_PARAMETERS, ncUPLOAD, {.device = "Disk", .name = "table.xml", .object_type = asFile}));
    EXPECT_EQ(asText(fileContent("table.xml")), expected);

    drive.setBlock(ParId::orderText, {});
    ASSERT_TRUE(run(ncDOWNLOAD));
    EXPECT_THAT(drive.writes(), Contains(write(ParId::maxSpeedPos, -12.25)));
    EXPECT_EQ(drive.block(ParId::orderText), quotes);
}

TEST_F(XmlParameters, AnyErrorResponseFailsThemAndLeavesTheTable)
{
    install({{ParId::maxSpeedPos, "1"}, {ParId::orderText, "abc"}, {ParId::maxSpeedNeg, "2"}});
    for (const u16 action : {ncDOWNLOAD, ncUPLOAD}) {
        for (const Error number : {driveError::invalidValue, driveError::warning}) {
            const std::string before = installedText();
            drive.setValue(ParId::maxSpeedPos, raw(number));
            drive.refuse(Requests::nth(3), number);
            EXPECT_FALSE(run(action));
            EXPECT_THAT(drive.log(), SizeIs(3));
            EXPECT_EQ(record.sent_length, 0U);
            EXPECT_THAT(machine.takeErrors(axis), ElementsAre(number));
            EXPECT_EQ(installedText(), before);
            EXPECT_TRUE(run(action)) << "although the long value was left open";
        }
    }
}

TEST_F(XmlParameters, AFaultOfTheTableOrOfTheRecordIsReported)
{
    const auto expectError = [&](u16 action, const err_rec& error) {
        EXPECT_FALSE(run(action));
        EXPECT_THAT(errors(), ElementsAre(error));
        EXPECT_THAT(drive.log(), IsEmpty());
    };
    for (const u16 action : {ncDOWNLOAD, ncUPLOAD}) {
        controller.install(
            buildParameterTableModuleFromText("table", R"(<VordanParameters><Parameter ID="119" Value="1)"));
        expectError(action, errorOf(Error::parTableValueMissing, 1));
        install({{ParId{2047}, "1"}});
        expectError(action, errorOf(Error::parTableTextParInvalid, 2047));
        controller.removeModule("table");
        expectError(action, errorOf(Error::dataModuleMissing));
        EXPECT_FALSE(transfer(ncXML_SETUP_PARAMETERS, action, {}));
        EXPECT_THAT(errors(), ElementsAre(errorOf(Error::dataBlockNameMissing)));
    }

    const ParId reserved = instanceParId(ParId::latchMode, 0);
    install({{reserved, "1"}});
    expectError(ncDOWNLOAD, errorOf(Error::parIdReserved, 3, reserved));
    controller.fail("QvmAllocModuleMemory");
    EXPECT_FALSE(run(ncUPLOAD));
    EXPECT_THAT(machine.takeErrors(axis), ElementsAre(Error::dataModuleNoMemory));

    record.data = &record;
    expectError(ncUPLOAD, errorOf(Error::dataBlockNameAndAddress));
    record = {};
    expectError(ncUPLOAD, errorOf(Error::dataBlockNameMissing));
    expectError(ncDOWNLOAD, errorOf(Error::dataBlockAddressZero));
}

} // namespace
} // namespace vrd7::host
