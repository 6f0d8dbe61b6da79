/*
 * Puts three axes on two drives and checks the XML that the diagnostics service gives for them:
 * object list, axis state, error lists, memory use and behaviour when memory calls fail. The tests
 * write straight into the axis structures or raise error records inside the controller, then ask
 * through the client and compare either the raw text or the parsed tree. An ident comes out of an
 * object list, so a test that addresses a single axis calls listAxes first.
 */
#include "nc_manager/errors/error_records.h"
#include "shared/error_table.h"
#include "shared/text.h"
#include "tests/nc_manager/diagnostics/client.h"

namespace vrd7::host {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;
using testing::MatchesRegex;
using testing::Not;
using testing::SizeIs;
using testing::StartsWith;

// Members are built in the order of their declaration: the machine comes first, then the client,
// whose constructor starts it, and then the axis references. boot() runs last, in the constructor
// body.
class Axes : public testing::Test {
protected:
    Axes() { EXPECT_TRUE(machine.boot()); }

    void raise(VRD7AXIS_typ& axis, const err_rec& record)
    {
        controller.call([&] { man::write_err_rec(objectOf(axis), record); });
    }

    // Enough for the error lists to outgrow the service's own buffer.
    void fillErrorLists()
    {
        // 25 records an axis are more than the 20 that an answer holds, so each list is full. They
        // carry the numbers 0 to 24 as additional info, by which a test can tell which of them
        // arrived.
        for (VRD7AXIS_typ* axis : {&feed, &master, &knife}) {
            for (u32 i = 0; i < 25; ++i)
                raise(*axis, {ParId::simulationCommand, Error::tracePointObjectNotTraceable, i});
        }
    }

    // Feed and Master share node 1, so the node number alone does not tell axes apart. The knife's
    // name holds characters that XML must escape, and its channel 1 is reported as "2", since
    // answers count channels from one.
    TestMachine machine{{.drives = {{.node = 1, .axes = {{.name = "Feed"}, {.name = "Master", .type = ncV_AXIS}}},
                                    {.node = 7, .axes = {{.name = "Knife<&>", .channel = 1}}}}}};
    Controller& controller = machine.controller();
    DiagnosticsClient client{machine};
    VRD7AXIS_typ& feed = machine.axis("Feed");
    VRD7AXIS_typ& master = machine.axis("Master");
    VRD7AXIS_typ& knife = machine.axis("Knife<&>");
};

TEST_F(Axes, AreListedInTheOrderOfTheDeployment)
{
    // Without hardware info the drive name is given as "-".
    moduleOf(feed).hardware_info = {};
    // Quotes have to be escaped, the control character 2 is not allowed in XML and arrives as a
    // question mark, and the single byte B5 has to become the two UTF-8 bytes of U+00B5.
    copyText(moduleOf(knife).hardware_info.drive.order_number, "\"8V\"\x02\xB5");
    const Reply reply = client.ask(XtvAction::createObjectList);
    // The raw text is spelled out for the first axis only; the columns of the others are compared
    // after parsing, when escapes are undone.
    EXPECT_THAT(reply.text,
                MatchesRegex(R"(<XTV_Motion_NcObjList NcSwId="VRD7" NcSwVersionString="[0-9]\...\.." )"
                             R"(NcObjNum="3" NcObjErrorListLen="20"><NcObject Name="Feed" InterfaceName="[^"]+" )"
                             R"(InterfaceType="POWERLINK" Type="ncAXIS" NodeNumber="1" Channel="1" NcSwId="VRD7" )"
                             R"(Ident="0x[0-9A-F]{8}" HwNameDrive="-" /><NcObject .* /></XTV_Motion_NcObjList>)"));
    const Element& list = reply.first();
    EXPECT_THAT(list.column("Name"), ElementsAre("Feed", "Master", "Knife<&>"));
    EXPECT_THAT(list.column("Type"), ElementsAre("ncAXIS", "ncV_AXIS", "ncAXIS"));
    EXPECT_THAT(list.column("NodeNumber"), ElementsAre("1", "1", "7"));
    EXPECT_THAT(list.column("Channel"), ElementsAre("1", "1", "2"));
    EXPECT_THAT(list.column("HwNameDrive"), ElementsAre("-", "-", "\"8V\"?\u00B5"));
    // Asking for the list again gives the text that creating it gave.
    EXPECT_EQ(client.ask(XtvAction::objectList).text, reply.text);
}

TEST_F(Axes, TellTheirState)
{
    // The idents are fetched before the name changes and stay usable afterwards.
    const std::vector<u32> idents = client.listAxes();
    moduleOf(feed).hardware_info = {};
    // Unescaped, this name would end its attribute and open an element of its own. Getting it back
    // unchanged from the parser proves the escaping.
    copyText(knife.header.name, "\"/><Forged a=\"");
    EXPECT_THAT(client.ask(XtvAction::axisInfo).xml.column("Name"), ElementsAre("Feed", "Master", "\"/><Forged a=\""));

    // The request is answered before the next NC cycle can overwrite these.
    feed.monitor = {.position = -2147483647 - 1, .speed = 0.1F};
    feed.dig_in = {.ref_switch = 0, .pos_hw_limit = 0, .neg_hw_limit = 0};
    // The lowest 32-bit position shows that the sign and all ten digits fit, and 0.1F must be
    // printed as 0.1, not with the digits of its binary value.
    const std::string quiet = client.ask(XtvAction::axisInfo, idents[0]).text;
    EXPECT_EQ(quiet, R"(<XTV_Motion_AxisInfo Name="Feed" Drive="-"> <Status HomingOK="0" ControllerON="0" )"
                     R"(SimulationON="0" MovementActive="0" Position="-2147483648" Speed="0.1" DigInEnable="0" )"
                     R"(DigInTrigger1="0" DigInTrigger2="0" DigInPosHwLimit="0" DigInNegHwLimit="0" )"
                     R"(DigInRefSwitch="0" Alarm="0" /> </XTV_Motion_AxisInfo>)");

    // Byte offsets of the flags within the axis structure, each with the attribute that shows it.
    // A change to the structure's layout has to be followed here.
    const std::pair<std::size_t, const char*> bytes[] = {
        {636, "HomingOK"},        {430, "ControllerON"},   {94, "SimulationON"},   {597, "MovementActive"},
        {321, "DigInEnable"},     {319, "DigInTrigger1"},  {320, "DigInTrigger2"}, {317, "DigInPosHwLimit"},
        {318, "DigInNegHwLimit"}, {316, "DigInRefSwitch"}, {1054, "Alarm"}};
    // One flag is set at a time and the whole text compared, so a flag that shows up under a wrong
    // or a second attribute fails too.
    for (const auto& [offset, attribute] : bytes) {
        u8& byte = reinterpret_cast<u8*>(&feed)[offset];
        byte = 1;
        std::string expected = quiet;
        // The 2 skips the equals sign and the opening quote: in Alarm="0" the digit is 5 + 2 = 7
        // characters after the A.
        expected[expected.find(attribute) + std::strlen(attribute) + 2] = '1';
        EXPECT_EQ(client.ask(XtvAction::axisInfo, idents[0]).text, expected);
        byte = 0;
    }
}

TEST_F(Axes, TellTheirErrorsNewestFirstAlsoWhenAcknowledged)
{
    const u32 ident = client.listAxes().at(0);
    EXPECT_EQ(client.ask(XtvAction::errorList, ident).text,
              R"(<XTV_Motion_ErrorList Name="Feed"> </XTV_Motion_ErrorList>)");

    // Both errors must be raised within this second, because the times are compared up to the
    // point before the fraction.
    controller.setCalendar({.year = 2025, .month = 12, .day = 31, .hour = 23, .minute = 59, .second = 58});
    raise(feed, {ParId::none, Error::xtvNoElement});
    // Acknowledges the first error before the second is raised. It stays in the list, marked as
    // acknowledged.
    machine.takeErrors(feed);
    raise(feed, {ParId::simulationCommand, Error::tracePointObjectBusy, 42});
    const Element list = client.ask(XtvAction::errorList, ident).first();
    EXPECT_THAT(list.column("Number"), ElementsAre("32266", "32763"));
    EXPECT_THAT(list.column("ParID"), ElementsAre("110", "0"));
    EXPECT_THAT(list.column("Text_ParID"), ElementsAre(Not(IsEmpty()), ""));
    EXPECT_THAT(list.column("Text_Number"),
                ElementsAre(StartsWith("Trace test data point"), EndsWith("in input data")));
    EXPECT_THAT(list.column("Text_Info"), ElementsAre("Index of the test data point: 42", ""));
    EXPECT_THAT(list.column("Acknowledged"), ElementsAre("0", "1"));
    EXPECT_THAT(list.column("Time"), Each(StartsWith("2025-12-31T23:59:58.")));
    // AxesInError counts axes, not records: Feed has two records, one of them still open, and
    // counts once.
    EXPECT_EQ(
        client.ask(XtvAction::basicInfo).text,
        R"(<XTV_Motion_BasicInfo ParTraceStatus="0" ParTraceQvModName="-" AxesConfigured="3" AxesInError="1" />)");
}

TEST_F(Axes, EveryErrorTextArrivesWhole)
{
    const u32 ident = client.listAxes().at(0);
    for (const ErrorRow& row : errorTable) {
        if (row.number == Error::none)
            continue;
        // Empties the list, so that the answer holds just the record raised next and one expected
        // text is enough.
        objectOf(feed).error_fifo = {};
        raise(feed, {ParId::simulationCommand, row.number, 1});
        EXPECT_THAT(client.ask(XtvAction::errorList, ident).first().column("Text_Number"), ElementsAre(row.text));
    }
}

TEST_F(Axes, LongAnswersAreNotCut)
{
    // An error list can't be asked for until an object list exists.
    client.listAxes();
    fillErrorLists();
    // Without an ident the answer covers all three axes, one element after the other.
    const Reply reply = client.ask(XtvAction::errorList);
    EXPECT_GT(reply.text.size(), 10240U);
    EXPECT_THAT(reply.xml.column("Name"), ElementsAre("Feed", "Master", "Knife<&>"));
    for (const Element& list : reply.xml.children) {
        ASSERT_THAT(list.children, SizeIs(20));
        // Newest first, the answer runs from record 20 down to record 1; record 0 and the last
        // four, 21 to 24, are not in it.
        EXPECT_THAT(list.children.front()["Text_Info"], EndsWith(": 20"));
        EXPECT_THAT(list.children.back()["Text_Info"], EndsWith(": 1"));
    }
}

TEST_F(Axes, AnswersLeakNothing)
{
    fillErrorLists();
    // Counted before the object list exists; the 1 is the block that the list will take.
    const std::size_t withListOnly = controller.allocatedBlockCount() + 1;
    // Takes ask or release as a member pointer, so that exactly the answers that were requested
    // are released later.
    const auto withEveryAnswer = [&](Reply (DiagnosticsClient::*request)(XtvAction, u32), std::span<const u32> idents) {
        for (const u32 id : {3, 4, 10, 11, 12})
            EXPECT_EQ((client.*request)(XtvAction{id}, 0).error, Error::none);
        for (const u32 ident : idents) {
            EXPECT_EQ((client.*request)(XtvAction::axisInfo, ident).error, Error::none);
            EXPECT_EQ((client.*request)(XtvAction::errorList, ident).error, Error::none);
        }
    };
    withEveryAnswer(&DiagnosticsClient::ask, client.listAxes());
    const std::vector<u32> idents = client.listAxes(); // takes the answers of the old idents with it
    for (int round = 0; round < 2; ++round) {
        withEveryAnswer(&DiagnosticsClient::ask, idents);
        // Five answers without an ident and two for each axis make 5 + 2 * 3 = 11 blocks. The
        // second round must replace these, not add to them.
        EXPECT_EQ(controller.allocatedBlockCount(), withListOnly + 5 + 2 * idents.size());
    }
    // The second round releases what is already gone, which is no error and frees nothing more.
    for (int round = 0; round < 2; ++round) {
        withEveryAnswer(&DiagnosticsClient::release, idents);
        EXPECT_EQ(controller.allocatedBlockCount(), withListOnly);
    }
}

TEST_F(Axes, AMemoryFailureKeepsThePreviousAnswer)
{
    client.listAxes();
    // Posted by hand, because ask drops its record, and this one must keep pointing at the answer
    // while later requests fail.
    xtv_action_rec held{};
    client.post(raw(XtvAction::errorList), held);
    machine.runCycles(1);
    const std::string before = held.answer.address.get();
    const std::size_t blocks = controller.allocatedBlockCount();
    // Makes the next error list differ from the held one, so an overwritten answer would be
    // noticed.
    fillErrorLists();

    for (const u32 after : {0, 1}) { // for the growing text, and for the answer
        // Lets that many calls succeed first: with 0 the first allocation fails, with 1 the
        // second.
        controller.fail("SM_malloc", {.after = after});
        EXPECT_EQ(client.ask(XtvAction::errorList).error, Error::xtvAllocFailed);
        controller.clearFailures();
    }
    for (const XtvAction action : {XtvAction::errorList, XtvAction::createObjectList}) {
        // Here the block to be replaced can't be freed, and the request has to fail without
        // dropping it.
        controller.fail("SM_free", {.times = 1});
        EXPECT_EQ(client.ask(action).error, Error::xtvFreeFailed);
    }
    EXPECT_EQ(held.answer.address.get(), before);
    EXPECT_EQ(controller.allocatedBlockCount(), blocks);
    EXPECT_EQ(client.ask(XtvAction::objectList).error, Error::none);

    // The old list is freed before the new one is allocated, so this failure leaves none at all,
    // and axis requests are refused until a list is made again.
    controller.fail("SM_malloc", {.times = 1});
    EXPECT_EQ(client.ask(XtvAction::createObjectList).error, Error::xtvAllocFailed);
    EXPECT_EQ(client.ask(XtvAction::axisInfo).error, Error::xtvObjectListMissing);
    EXPECT_THAT(client.listAxes(), SizeIs(3));
}

} // namespace
} // namespace vrd7::host
