#include "nc_manager/transfer/par_table_reader.h"
#include "tests/nc_manager/transfer/drive_data_rig.h"

namespace vrd7::host {
namespace {

struct Reading {
    std::vector<std::string> parameters; // as "ID=Value"
    err_rec error;
};

Reading readAll(const std::string& text)
{
    man::par_table_reader reader{text};
    Reading reading;
    while (const auto parameter = reader.rd_next_xml_vrd_par())
        reading.parameters.push_back(std::to_string(parameter->id) + '=' + std::string{parameter->text});
    EXPECT_FALSE(reader.rd_next_xml_vrd_par());
    reading.error = reader.error();
    return reading;
}

std::string tableOf(const std::string& content)
{
    return "<VordanParameters>" + content + "</VordanParameters>";
}

const std::string first = R"(<Parameter ID="1" Value="a"/>)";

std::string nested(int groups)
{
    return groups == 0 ? first : "<Group>" + nested(groups - 1) + "</Group>";
}

TEST(ParTableReader, WalksThroughGroupsAndPassesOverWhatIsDisabled)
{
    const Reading reading = readAll(R"(<?xml version="1.0"?><!-- a comment --><VordanParameterTable Name="x">
        <Motor Note="a > b"><Parameter Name="n" Value='1.5' ID="47"></Parameter><Empty/></Motor>
        <Parameter ID="48" Value="2" Disabled="tRuE"/>
        <Parameter ID="49" Value="" Disabled="FALSE"/>)" +
                                    nested(10) + "</VordanParameterTable>" + first);
    EXPECT_THAT(reading.parameters, ElementsAre("47=1.5", "49=", "1=a"));
    EXPECT_EQ(reading.error, err_rec{});
}

TEST(ParTableReader, ReportsFaultsAndKeepsTheFaultyParameterBack)
{
    const std::tuple<std::string, std::size_t, err_rec> cases[] = {
        {"no markup", 0, errorOf(Error::parTableNoElements)},
        {"<Other>" + first + "</Other>", 0, errorOf(Error::parTableFirstElementInvalid)},
        {tableOf(nested(11)), 0, errorOf(Error::parTableNestedTooDeep, 10)},
        {tableOf(first + R"(<Parameter Value="1"/>)"), 1, errorOf(Error::parTableIdMissing, 2)},
        {tableOf(first + R"(<Parameter ID="2"/>)"), 1, errorOf(Error::parTableValueMissing, 2)},
        {tableOf(R"(<Parameter ID="2" Value=5/>)"), 0, errorOf(Error::parTableValueMissing, 1)},
        {R"(<VordanParameters><Parameter ID="2" Value="12)", 0, errorOf(Error::parTableValueMissing, 1)},
        {R"(<VordanParameters><Parameter ID="2" Value="12" Disab)", 0, errorOf(Error::parTableNoElements)},
        {"<VordanParameters>" + first, 1, errorOf(Error::parTableNoElements)},
    };
    for (const auto& [text, count, error] : cases) {
        const Reading reading = readAll(text);
        EXPECT_THAT(reading.parameters, SizeIs(count)) << text;
        EXPECT_EQ(reading.error, error) << text;
    }
}

TEST(ParTableReader, NeverTakesACutOffTableForComplete)
{
    const std::string whole = tableOf("<G>" + first + R"(</G><Parameter ID="2" Value="b"></Parameter>)");
    for (std::size_t length = 0; length <= whole.rfind("</"); ++length)
        EXPECT_NE(readAll(whole.substr(0, length)).error.number, Error::none) << whole.substr(0, length);
}

TEST(TableParameter, RefusesWhatWouldWriteAWrongValue)
{
    const auto convert = [](i32 id, const std::string& text, bool reservedAllowed = false) {
        man::table_value value;
        return man::table_parameter{id, text}.convert(value, reservedAllowed);
    };
    const i32 speed = toNumber(ParId::maxSpeedPos);
    const i32 text = toNumber(ParId::orderText);
    const ParId reserved = instanceParId(ParId::latchMode, 0);
    EXPECT_EQ(convert(speed + 65536, "1"), errorOf(Error::parTableTextParInvalid, speed + 65536));
    EXPECT_EQ(convert(speed, std::string(79, '0')), err_rec{});
    EXPECT_EQ(convert(speed, std::string(79, '0') + '5'), errorOf(Error::parTableTextParInvalid, speed));
    EXPECT_EQ(convert(text, std::string(17, 'x') + "&amp;"), err_rec{});
    EXPECT_EQ(convert(text, std::string(19, 'x')), errorOf(Error::parTableTextParInvalid, text));
    EXPECT_EQ(convert(toNumber(reserved), "1"), errorOf(Error::parIdReserved, 3, reserved));
    EXPECT_EQ(convert(toNumber(reserved), "1", true), err_rec{});
}

} // namespace
} // namespace vrd7::host
