/*
 * Drives the trace commands of the diagnostics service through a client on a test machine and
 * checks the error codes, the answers and the data modules left on the controller. A configuration
 * text is stored as a module by create, becomes the service's own configuration by load, and is
 * then recorded by start; the finished recording appears as a module named after the clock. The
 * calls need that order, since start without a loaded configuration is refused. Two trace objects
 * are watched throughout: the one of the service and the one an application uses, which must not
 * run at the same time.
 */
#include "nc_manager/config/modules.h"
#include "nc_manager/errors/error_records.h"
#include "shared/multi_ax_trace.h"
#include "shared/text.h"
#include "tests/nc_manager/diagnostics/client.h"

namespace vrd7::host {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::SizeIs;
using testing::StartsWith;

// Configuration with a single channel, sampled at 0.004. With the default TracingTime of 0.2 that
// makes 0.2 / 0.004 = 50 samples, the number on which the size check of the uploaded module rests.
// An axis name that the machine does not have still gives well-formed text, so it fails only on
// loading.
std::string mtcText(const std::string& seconds = "0.2", const std::string& axis = "Axis")
{
    return R"(<?xml version="1.0"?><Trace Version="1"><Configuration Type="PARID" Active="true">)"
           R"(<Sampling SamplingTime="0.004" TracingTime=")" +
           seconds + R"("/><Channels><Channel Traced="true" ID="111" NcObject=")" + axis +
           R"("/></Channels></Configuration></Trace>)";
}

class ServiceTraces : public testing::Test {
protected:
    // A fixed offset lets the address of the data be known before the command, whose length
    // varies, has been composed.
    static constexpr u32 placeOfData = 256; // in the request text

    ServiceTraces()
    {
        EXPECT_TRUE(machine.boot());
        // A fixed clock makes generated module names predictable: day 4, 05:06:07 gives 04050607.
        controller.setCalendar({.year = 2025, .month = 3, .day = 4, .hour = 5, .minute = 6, .second = 7});
    }

    // Address and length are given apart from the text, so that a test can announce data other
    // than what it sends.
    Error createAt(u32 address, u32 length, const std::string& names, const std::string& text)
    {
        std::string request = "<XTV_Motion_CreateParTraceConfig " + names + " DataLen='" + std::to_string(length) +
                              "' DataAddress='" + std::to_string(address) + "'/>";
        // Pads the command with blanks so that the text begins exactly at placeOfData. A command
        // longer than 256 characters would be cut here.
        request.resize(placeOfData, ' ');
        return client.send(XtvAction::createParTraceConfig, request + text).error;
    }

    // The names go unescaped into single-quoted attributes, so a caller must pass them already
    // escaped for XML and without an apostrophe.
    Error create(const std::string& name, const std::string& text, const std::string& file = "a.mtc")
    {
        return createAt(dataAddress, text.size(), "FileName='" + file + "' QvModName='" + name + "'", text);
    }

    Error load(const std::string& name)
    {
        return client.send(XtvAction::loadParTraceConfig, "<XTV_Motion_LoadParTraceConfig QvModName='" + name + "'/>")
            .error;
    }

    // A failed ASSERT leaves only this helper, not the calling test, which then goes on without a
    // loaded configuration.
    void configure(const std::string& seconds)
    {
        ASSERT_EQ(create("cfg", mtcText(seconds)), Error::none);
        ASSERT_EQ(load("cfg"), Error::none);
    }

    // The answer says only that the action was accepted or refused; the trace itself advances when
    // the machine runs its cycles.
    Error start() { return client.ask(XtvAction::startParTrace).error; }
    Error stop() { return client.ask(XtvAction::stopParTrace).error; }
    std::string status() { return client.ask(XtvAction::parTraceInfo).first()["TraceStatus"]; }

    // The names that the service can have generated in the seconds since the calendar was set.
    std::vector<std::string> generatedModules(const std::string& suffix)
    {
        std::vector<std::string> names;
        // Tries each second from 7 to 19. The number is built as an integer, which drops the
        // leading zero of the day, so 4050600 + 7 needs the "0" put in front to become 04050607.
        for (int second = 7; second < 20; ++second) {
            const std::string name = "0" + std::to_string(4050600 + second) + suffix;
            if (!controller.moduleImage(name).empty())
                names.push_back(name);
        }
        return names;
    }

    // The module must exist: the image of a missing one is empty and would leave nothing to read
    // the kind from.
    man::nc_module_type typeOf(const std::string& module)
    {
        return man::read_nc_module_kind(controller.moduleImage(module).data()).type;
    }

    TestMachine machine;
    Controller& controller = machine.controller();
    DiagnosticsClient client{machine};
    // Depends on client, which must therefore stay declared before it, as members are initialized
    // in the order of their declaration.
    const u32 dataAddress = Addr32<char>{client.buffer().data()}.bits() + placeOfData;
    ncMULTI_AX_TRACE& own = *allocate(alloc::diagnosticsTrace).as<ncMULTI_AX_TRACE>();
    ncMULTI_AX_TRACE& users = *allocate(alloc::multiAxisTrace).as<ncMULTI_AX_TRACE>();
};

TEST_F(ServiceTraces, SavesTheNetworkTraceUnderTheTimeOfDay)
{
    EXPECT_EQ(client.ask(XtvAction::saveNetTrace).error, Error::none);
    ASSERT_THAT(generatedModules("$h"), ElementsAre("04050607$h"));
    EXPECT_EQ(typeOf("04050607$h"), man::nc_module_type::network_trace);

    // Injected only after a successful save, so the second request differs from the first in
    // nothing but the failing allocation.
    controller.fail("QvmAllocModuleMemory");
    EXPECT_EQ(client.ask(XtvAction::saveNetTrace).error, Error::dataModuleNoMemory);
}

TEST_F(ServiceTraces, StoresAConfigurationOfAnyLengthWithTheNameOfItsFile)
{
    // Compared again at the end: the service must have given back whatever blocks it needed to
    // assemble the long text.
    const std::size_t blocks = controller.allocatedBlockCount();
    const std::string rest = "<!--" + std::string(30000, 'x') + "--></Trace>";
    ASSERT_EQ(create("TenLetters", "<Trace a='1'>" + rest, "\"/><b &amp; c"), Error::none);

    const std::string stored{textOf(asText(controller.moduleData("TenLetters")))};
    // The request's parser has already turned &amp; into &, so the service must escape the name
    // anew. Unescaped, its quote and "/>" would end the element early and the rest would become
    // markup.
    EXPECT_EQ(stored, "<Trace a='1'> <FileDescription Name=\"&quot;/&gt;&lt;b &amp; c\" />" + rest);
    EXPECT_THAT(parseXml(stored).children.at(0).column("Name"), ElementsAre("\"/><b & c"));
    EXPECT_EQ(typeOf("TenLetters"), man::nc_module_type::trace_configuration);
    EXPECT_EQ(controller.allocatedBlockCount(), blocks);
}

TEST_F(ServiceTraces, RefusesAFaultyConfiguration)
{
    // Both names are empty here, which shows that the file name is checked before the module name.
    EXPECT_EQ(create("", "<Trace>", ""), Error::xtvFileNameMissing);
    EXPECT_EQ(create("", "<Trace>"), Error::xtvModuleNameMissing);
    EXPECT_EQ(create("ElevenChars", "<Trace>"), Error::xtvModuleNameTooLong);
    EXPECT_EQ(create("cfg", "plain text"), Error::mtcNoElements);
    EXPECT_EQ(create("cfg", "<Other/>"), Error::mtcElementsInvalid);
    EXPECT_EQ(create("cfg", "<Trace a='1'"), Error::mtcElementsInvalid);
    EXPECT_EQ(raw(create("vrd7cfg", "<Trace>")), 32133);
    // No refused request may leave a module behind.
    EXPECT_TRUE(controller.moduleImage("cfg").empty());
}

TEST_F(ServiceTraces, ReadsNothingOutsideTheRequestText)
{
    const std::string text = "<Trace></Trace>";
    const u32 length = text.size();
    // Readable memory with a plausible configuration, so nothing but the check of the address can
    // refuse it.
    const u32 elsewhere = Addr32<const char>{"<Trace>secret</Trace>"}.bits();
    // Valid data lies within the request text, which ends at dataAddress + length. The rows probe
    // one byte before its start, its very end and one byte too many. Two rows overflow 32 bits:
    // 0xFFFFFFFF + dataAddress + 2 wraps to dataAddress + 1, an end inside the text, so checking
    // the end alone would accept it. A good start with a bad length is reported as a length error.
    const struct {
        u32 address;
        u32 length;
        Error error;
    } cases[] = {
        {0, 0, Error::xtvDataLengthInvalid},
        {0, length, Error::xtvDataAddressInvalid},
        {elsewhere, length, Error::xtvDataAddressInvalid},
        {dataAddress - placeOfData - 1, length, Error::xtvDataAddressInvalid},
        {dataAddress + length, 1, Error::xtvDataAddressInvalid},
        {0xFFFFFFFF, dataAddress + 2, Error::xtvDataAddressInvalid},
        {dataAddress, length + 1, Error::xtvDataLengthInvalid},
        {dataAddress, 0xFFFFFFFF, Error::xtvDataLengthInvalid},
    };
    for (const auto& named : cases)
        EXPECT_EQ(createAt(named.address, named.length, "FileName='f' QvModName='cfg'", text), named.error)
            << named.address;
    EXPECT_TRUE(controller.moduleImage("cfg").empty());
}

TEST_F(ServiceTraces, AFailedLoadKeepsTheConfiguration)
{
    EXPECT_EQ(start(), Error::xtvNoTraceConfig);
    ASSERT_EQ(create("good", mtcText("0.5")), Error::none);
    ASSERT_EQ(load("good"), Error::none);
    // Creating does not look up the axis; only loading finds that "Nobody" is missing. The time of
    // 3 differs from 0.5, so a half-adopted configuration would show below.
    ASSERT_EQ(create("strange", mtcText("3", "Nobody")), Error::none);

    EXPECT_EQ(load(""), Error::xtvModuleNameMissing);
    EXPECT_EQ(load("ElevenChars"), Error::xtvModuleNameTooLong);
    EXPECT_EQ(load("absent"), Error::dataModuleMissing);
    EXPECT_EQ(raw(load("strange")), 32425);
    EXPECT_EQ(own.config.recording_time, 0.5F);
    EXPECT_EQ(users.config.recording_time, 0.0F);
    EXPECT_EQ(client.ask(XtvAction::parTraceInfo).first()["QvModName"], "good");
}

TEST_F(ServiceTraces, RecordsAndUploadsWithoutAFurtherRequest)
{
    configure("0.2");
    EXPECT_EQ(own.header.channel, 1);
    ASSERT_EQ(start(), Error::none);
    // While the service records, the application's trace object is marked as held, and it is
    // released again once the upload has ended.
    EXPECT_EQ(users.status, traceStatus::heldByDiagnostics);
    EXPECT_EQ(start(), Error::xtvTraceAlreadyStarted);
    client.listAxes();
    EXPECT_THAT(client.ask(XtvAction::basicInfo).text, HasSubstr(R"(ParTraceStatus="1" ParTraceQvModName="cfg")"));

    // Also between the end of the recording and the end of the upload.
    for (int cycle = 0; cycle < 1000 && own.data_object.done == 0; ++cycle) {
        // Loading must be refused in every cycle until the upload is done, since a new
        // configuration would replace the one still in use. The limit of 1000 cycles ends the loop
        // if the upload never finishes.
        ASSERT_EQ(load("cfg"), Error::xtvTraceAlreadyStarted);
        machine.runCycles(1);
    }
    EXPECT_EQ(client.ask(XtvAction::parTraceInfo).text,
              R"(<XTV_Motion_ParTraceInfo QvModName="cfg" TraceStatus="0" TraceError="0"></XTV_Motion_ParTraceInfo>)");
    const std::vector<std::string> modules = generatedModules("$j");
    ASSERT_THAT(modules, SizeIs(1));
    EXPECT_EQ(typeOf(modules[0]), man::nc_module_type::parameter_trace);
    // The 50 samples of four bytes each are the least the module holds; it must be larger than the
    // bare values.
    EXPECT_GT(controller.moduleData(modules[0]).size(), 50 * sizeof(i32));
    EXPECT_EQ(users.status, traceStatus::off);
    // The configuration survives a recording, so a second start needs no new load.
    EXPECT_EQ(start(), Error::none);
}

TEST_F(ServiceTraces, StopsItsOwnTraceAndTheUsers)
{
    // Long enough that the recording cannot end by itself before it is stopped.
    configure("60");
    ASSERT_EQ(start(), Error::none);
    EXPECT_EQ(stop(), Error::xtvNcActionFailed); // the start is still being carried out
    machine.runFor(200ms);
    EXPECT_EQ(stop(), Error::none);
    EXPECT_EQ(status(), "3");
    machine.runFor(1s);
    EXPECT_EQ(status(), "0");
    // A stopped trace is not uploaded, unlike one that runs to its end.
    EXPECT_THAT(generatedModules("$j"), SizeIs(0));

    // Gives the application's trace a valid configuration without parsing another text. It is then
    // started directly, past the service, which must report it with a status of its own and refuse
    // to start beside it.
    users.config = own.config;
    ASSERT_EQ(machine.action(&users, ncPARAMETER_TRACE, ncSTART), ncOK);
    machine.runFor(200ms);
    EXPECT_EQ(status(), "2");
    EXPECT_EQ(start(), Error::xtvTraceStartedByApplication);
    // The same command also ends a trace that the service did not start.
    EXPECT_EQ(stop(), Error::none);
    machine.runFor(1s);
    EXPECT_EQ(status(), "0");
    EXPECT_FALSE(traceStatus::isActive(users.status));
}

TEST_F(ServiceTraces, ReadingTheInformationConsumesTheErrors)
{
    auto& object = static_cast<man::nc_obj&>(*own.header.nc_obj);
    controller.call([&] {
        for (u32 i = 0; i < 25; ++i)
            man::write_err_rec(object, Error::tracePointObjectBusy, i);
    });
    const Element info = client.ask(XtvAction::parTraceInfo).first();
    EXPECT_EQ(info["TraceError"], "1");
    // Of the 25 records the answer carries 21, with indices 0 to 20. The remaining ones are
    // dropped rather than kept for the next request: the count is zero afterwards and the second
    // answer has no children.
    ASSERT_THAT(info.children, SizeIs(21));
    EXPECT_EQ(info.children.front()["Text_Info"], "Index of the test data point: 0");
    EXPECT_EQ(info.children.back()["Text_Info"], "Index of the test data point: 20");
    EXPECT_THAT(info.column("Acknowledged"), testing::Each(""));
    EXPECT_THAT(info.column("Time"), testing::Each(""));
    EXPECT_EQ(users.message.error_count, 0);
    EXPECT_THAT(client.ask(XtvAction::parTraceInfo).text,
                StartsWith(R"(<XTV_Motion_ParTraceInfo QvModName="-" TraceStatus="0" TraceError="0"></)"));
}

} // namespace
} // namespace vrd7::host
