/*
 * Installs configuration, deployment and init parameter modules in a simulated controller, starts
 * the manager, and checks either the object list it builds or the errors it leaves in the logbook
 * and the records. A test installs its modules first and then calls start, which may be repeated
 * with changed modules in the same test. Each start notes where the logbook ended, so the helpers
 * that read refusals and texts see only what the latest start logged. The derived fixture adds one
 * axis with an init parameter module and reads that axis's own error.
 */
#include "nc_manager/objects/records.h"
#include "tests/support/manager_access.h"
#include "tests/support/test_machine.h"

namespace vrd7::host {
namespace {

using testing::Contains;
using testing::ElementsAre;

// A controller whose configuration modules the test writes itself.
class Configuration : public testing::Test {
protected:
    // Takes the module's data as raw bytes, so that a test can also install damaged or shortened
    // data. The change takes effect with the next start.
    void configure(const ByteVector& data, u16 version = softwareVersion)
    {
        controller.install(buildNcDataModule("vrd7cfg", configurationModule, data, version));
    }

    void configure(const std::vector<InterfaceConfiguration>& interfaces, const ManagerSettings& settings = {})
    {
        configure(configurationData(settings, interfaces));
    }

    void deploy(const std::vector<Attributes>& objects)
    {
        controller.install(buildDeploymentModule(deploymentText(objects)));
    }

    // The extra attributes go behind the defaults, so a name given again is in the list twice.
    // Cases such as InterfaceName SL9 count on the later value taking effect.
    static Attributes axisOn(u32 node, const Attributes& more = {}, const std::string& name = "Axis")
    {
        Attributes element = {{"Name", name},
                              {"Type", "ncAXIS"},
                              {"InterfaceType", "Powerlink"},
                              {"InterfaceName", "SL1.IF1"},
                              {"NodeNumber", std::to_string(node)}};
        element.insert(element.end(), more.begin(), more.end());
        return element;
    }

    static Attributes managerWith(const Attributes& more, const std::string& name = "Manager")
    {
        Attributes element = {{"Name", name}, {"Type", "ncMANAGER"}};
        element.insert(element.end(), more.begin(), more.end());
        return element;
    }

    // Starts the controller anew. Null when the manager refuses.
    const man::nc_list* start()
    {
        // Must be read before the start, or the entries which that start logs would be skipped.
        firstEntry = controller.logbook().size();
        // exchange yields the old value: false on the first call, which starts the machine, and
        // true on later calls, which restart it.
        std::exchange(started, true) ? machine.restart() : machine.start();
        return static_cast<const man::nc_list*>(allocate(alloc::ncList).as<nc_list_head>());
    }

    std::vector<std::string> logged()
    {
        // Both iterators have to come from one vector, hence the named copy. firstEntry counts
        // logbook entries, so this needs one text per entry.
        const std::vector<std::string> texts = machine.logbookTexts();
        return {texts.begin() + firstEntry, texts.end()};
    }

    // The error number and its info, as a refused start has logged them.
    std::pair<u32, u32> refusal()
    {
        // An ASSERT cannot be used in a function that returns a value. After an unexpected
        // successful start the scan still runs, and the caller's comparison fails as well.
        EXPECT_EQ(start(), nullptr);
        std::pair<u32, u32> found;
        for (const LogEntry& entry : std::span{controller.logbook()}.subspan(firstEntry)) {
            // Entry 10550 carries the error number as its info, and 10551 carries the detail. A
            // missing entry leaves 0, so an expected detail of 0 does not tell a logged 0 from
            // none.
            if (entry.number == 10550)
                found.first = entry.info;
            if (entry.number == 10551)
                found.second = entry.info;
        }
        return found;
    }

    // Has to be declared before the controller reference, which is initialised from it.
    TestMachine machine{{.controller = {.library = false}}};
    Controller& controller = machine.controller();
    bool started = false;
    std::size_t firstEntry = 0;
    const InterfaceConfiguration bus{.name = "SL1.IF1", .nodes = {5, 3}};
};

using Logged = std::pair<u32, u32>;

// Node 5 is in the module and in the deployment but is listed once, and the disabled axis on node
// 4 counts nowhere. With three nodes, 30000 trace entries each would make 90000, which is limited
// to 65535.
TEST_F(Configuration, NodesOfBothSourcesAreMergedAndSorted)
{
    configure({bus}, {.traceEntriesPerNode = 30000, .bufferLength = 10});
    deploy({axisOn(253), axisOn(4, {{"Disabled", "true"}}, "Off"), axisOn(5, {{"Channel", "2"}}, "Second")});
    const man::nc_list* list = start();
    ASSERT_NE(list, nullptr);
    EXPECT_THAT(list->cfg.plk[0].nodes(), ElementsAre(3, 5, 253));
    ASSERT_EQ(list->cfg.deployment.size(), 2);
    EXPECT_EQ(list->cfg.deployment[1].name, "Second");
    EXPECT_EQ(list->cfg.header->buffer_length, 252);
    EXPECT_EQ(list->cfg.trace_entries, 65535);

    // The deployment is still installed, so there are three nodes again. With the long ring the
    // full 3 * 30000 = 90000 entries are kept.
    configure({bus}, {.traceEntriesPerNode = 30000, .longTraceRing = true});
    list = start();
    EXPECT_EQ(list->cfg.trace_entries, 90000);
    EXPECT_EQ(list->cfg.trace_header_length, 28);
}

TEST_F(Configuration, EachFaultOfTheModuleHasItsNumber)
{
    const ByteVector good = configurationData({}, {bus});
    // A version that is higher by 0xF is accepted and one higher by 0x10 is refused, which pins
    // the limit from both sides.
    configure(good, softwareVersion + 0xF);
    EXPECT_NE(start(), nullptr);
    configure(good, softwareVersion + 0x10);
    EXPECT_EQ(refusal(), Logged(32098, 0));
    controller.removeModule("vrd7cfg");
    EXPECT_EQ(refusal(), Logged(32041, 0));
    controller.install(buildModuleImage({.name = "vrd7cfg", .type = kx::dataObjectModule, .sections = {{}, good}}));
    EXPECT_EQ(refusal(), Logged(32042, 0));
    // The low byte of the info 0x0B0C is the 12 given here as the module's kind.
    controller.install(buildNcDataModule("vrd7cfg", 12, good));
    EXPECT_EQ(refusal(), Logged(32043, 0x0B0C));
    // The type is spelled out because bare braces would fit both overloads of configure.
    configure(ByteVector{});
    EXPECT_EQ(refusal(), Logged(32046, 2));
    // Parentheses make this 100 bytes of value 1, not the two bytes 100 and 1. Two of those bytes
    // read as one number give the info 0x0101.
    configure(ByteVector(100, 1));
    EXPECT_EQ(refusal(), Logged(32085, 0x0101));
    for (const std::size_t length : {std::size_t{4}, std::size_t{32}, std::size_t{40}, good.size() - 4}) {
        configure(ByteVector(good.begin(), good.begin() + length));
        EXPECT_EQ(refusal(), Logged(32099, 2)) << length;
    }
}

TEST_F(Configuration, NodeListsAndZwiInterfacesAreChecked)
{
    constexpr InterfaceKind zwi = InterfaceKind::zwi;
    // The info names the offending node; in 0x103 it is the low byte, node 3. The list 7, 8, 7
    // shows that equal nodes are found even when they are not neighbours.
    const std::pair<std::vector<InterfaceConfiguration>, Logged> cases[] = {
        {{bus, {.name = "B", .nodes = {3, 3}}}, {32078, 0x103}},
        {{{.name = "B", .nodes = {254}}}, {32077, 254}},
        {{{"C", InterfaceKind::can, {33}}}, {32047, 33}},
        {{{"Z", zwi, {201}}}, {32226, 201}},
        {{{"Z", zwi, {7, 8, 7}}}, {32227, 7}},
        {{{.name = "ZWI.A"}, {"Z", zwi, {1}}}, {32231, 0}},
    };
    for (const auto& [interfaces, expected] : cases) {
        configure(interfaces);
        EXPECT_EQ(refusal(), expected);
    }

    // The fourth value is the interface's task class. Here 2 is above the manager's default of 1;
    // in the next case both 1 and 2 differ from the manager's 3, and only one interface may
    // differ.
    configure({{"Z", zwi, {1}, 2}});
    EXPECT_EQ(start(), nullptr);
    EXPECT_THAT(logged(), Contains("ZWI IF TaskClassNumber > 1 (NcMan TaskClassNumber) not allowed"));
    configure({{"Y", zwi, {1}, 1}, {"Z", zwi, {1}, 2}}, {.taskClass = 3});
    EXPECT_EQ(start(), nullptr);
    EXPECT_THAT(logged(), Contains("Only one ZWI IF TaskClassNumber different to NcMan TaskClassNumber allowed"));
}

TEST_F(Configuration, ARefusedElementSaysWhyAndWhere)
{
    configure({bus, {"Z", InterfaceKind::zwi}});
    // 65537 would become a valid 1 if it were cut to 16 bits, so these cases demand a range check
    // before any narrowing. Node 9 and the name First collide with the valid axis that is deployed
    // ahead of each case.
    const std::pair<Attributes, const char*> cases[] = {
        {axisOn(254), "NodeNr invalid (see info)"},
        {axisOn(65537), "NodeNr invalid (see info)"},
        {axisOn(3), "NodeNr also in HwCfg (see info)"},
        {axisOn(9), "NC object repeatedly defined"},
        {axisOn(1, {}, "First"), "AccessName multiple used"},
        {axisOn(1, {{"Channel", "65537"}}), "'Channel' invalid"},
        {axisOn(1, {{"Channel", "0"}}), "'Channel' invalid"},
        {axisOn(1, {{"InterfaceName", "SL9"}}), "IF not in NC configuration"},
        {axisOn(1, {{"InterfaceType", ""}}), "'InterfaceType' not defined"},
        {axisOn(1, {{"InterfaceType", "Virtual"}}), "Invalid Interface Type"},
        {axisOn(1, {{"NcManCtrl", "1"}}), "Only for 'ncMANAGER'"},
        {axisOn(1, {{"ZWI_AX_HwPv", "pv"}}), "Only for 'ncAXIS' at ZWI IF"},
        {axisOn(1, {{"VordanSimulation", "half"}}), "Invalid for 'VordanSimulation':"},
        {axisOn(1, {{"CNC_Enabled", "1"}, {"PLCopen_Disabled", "1"}}), "Not, if also 'CNC_Enabled' is set"},
        {{{"PLCopen_ModPos", "1,1"}, {"Type", "ncAXIS"}}, "Only for 'ncAXIS', 'ncV_AXIS'"},
        {{{"Name", "Untyped"}}, "'Type' not defined"},
        {managerWith({{"ZWI_IF_TaskClass", "Z"}}), "Syntax error: TaskClassNumber missing"},
        {managerWith({{"ZWI_IF_TaskClass", "Z,0"}}), "\"TaskClassNumber = 0\" is not allowed"},
        {managerWith({{"VordanCycleTimeMode", "SL1.IF1,x"}}), "Syntax error: DriveCycleTimeMode is no decimal number"},
    };
    for (const auto& [element, reason] : cases) {
        // The valid axis comes first, so the faulty element is the second one. That is the 2
        // expected as info of entry 10560.
        deploy({axisOn(9, {}, "First"), element});
        EXPECT_EQ(start(), nullptr) << reason;
        EXPECT_THAT(logged(), testing::IsSupersetOf({reason, "NC Mapping table: VRD7MAP"}));
        EXPECT_THAT(std::span{controller.logbook()}.subspan(firstEntry),
                    Contains(LogEntry{10560, 2, kx::LogLevel::error, "NC object number (see info)"}));
    }
}

TEST_F(Configuration, ADeploymentCutAnywhereIsRefused)
{
    configure({bus});
    const std::string whole = deploymentText({axisOn(1, {{"PLCopen_ModPos", "3600,10"}})});
    // The longest text tried stops just before the last slash, so the final closing tag is never
    // complete. Length 0 covers an empty text.
    for (std::size_t length = 0; length <= whole.rfind('/'); ++length) {
        controller.install(buildDeploymentModule(whole.substr(0, length)));
        EXPECT_EQ(start(), nullptr) << length;
    }
}

TEST_F(Configuration, TheCncPackagesDeploymentCountsOnlyWhenShared)
{
    // The CAN axis in this text is passed over rather than refused: sharing adds node 7 to the
    // list, but not node 8.
    const std::string text = deploymentText({axisOn(7), axisOn(8, {{"InterfaceType", "CAN"}}, "Foreign")});
    controller.install(buildDeploymentModule(text, "NUVC8MAP", HardwareId::cnc));
    controller.install(buildModuleImage({.name = "nuvc8man", .version = 0x1000, .type = kx::systemModule}));
    configure({bus}, {.neverShare = true});
    EXPECT_THAT(start()->cfg.plk[0].nodes(), ElementsAre(3, 5));
    configure({bus});
    EXPECT_THAT(start()->cfg.plk[0].nodes(), ElementsAre(3, 5, 7));
}

TEST_F(Configuration, ManagerRecordsMustAgree)
{
    configure({bus});
    // The first pair agrees because NcManCtrl is read as hexadecimal with or without the prefix:
    // 0x10 and 10 are both 16. A conflict does not prevent the start; its number is found in the
    // list's init_err.
    const std::tuple<Attributes, Attributes, u16> cases[] = {
        {{{"NcManCtrl", "0x10"}}, {{"NcManCtrl", "10"}}, 0},
        {{{"NcManCtrl", "0x10"}}, {{"NcManCtrl", "11"}}, 32093},
        {{{"NetworkInit", "SwNodeSelectHwConditionOff"}}, {{"NetworkInit", "SwNodeSelectDigInTrigger1_1"}}, 32094},
        {{{"NetworkInit", "BasisInitOff"}}, {}, 32164},
    };
    for (const auto& [first, second, error] : cases) {
        deploy({managerWith(first), managerWith(second, "Other")});
        EXPECT_EQ(raw(start()->init_err.number), error);
    }
}

TEST_F(Configuration, AnAxisTextReplacesItsDrivesNetworkInit)
{
    // The interface lists no nodes, so the modules are those of the deployed axes 1 to 4, in that
    // order. An axis without a text gets the interface's live sign monitoring. A text replaces the
    // whole set, so monitoring is 0 for the second and third axis, and the source changes from 0
    // to 0x80.
    configure({{.name = "SL1.IF1"}}, {.liveSignMonitoring = true});
    deploy({axisOn(1), axisOn(2, {{"NetworkInit", "SwNodeSelectDigInTrigger1_1"}}, "B"),
            axisOn(3, {{"NetworkInit", "BasisInitOff,AutomaticInitOn"}}, "C"),
            axisOn(4, {{"NetworkInit", "No"}}, "D")});
    const auto modules = start()->modules();
    const auto fields = [&modules](int index) {
        const man::network_init_par& set = modules[index].network_init;
        return std::vector<int>{set.basis_init_off, set.automatic_init_off,   set.sw_node_select, raw(set.select_input),
                                set.select_level,   set.live_sign_monitoring, raw(set.source)};
    };
    EXPECT_THAT(fields(0), ElementsAre(0, 0, 0, 0, 0, 1, 0));
    EXPECT_THAT(fields(1), ElementsAre(1, 1, 1, 8, 1, 0, 0x80));
    EXPECT_THAT(fields(2), ElementsAre(1, 0, 0, 0, 0, 0, 0x80));
    EXPECT_EQ(raw(modules[3].init_err.number), 32167);
}

class InitParameterModules : public Configuration {
protected:
    // Starts with that data as the axis' module, and gives the error that the axis then shows.
    err_rec enter(const ByteVector& data)
    {
        // The result of start is not needed, because a faulty init parameter module does not
        // refuse the start but leaves its error in the axis record.
        controller.install(buildNcDataModule("ipar", initParameterModule, data));
        start();
        return axis.message.shown;
    }

    void SetUp() override
    {
        configure({bus});
        deploy({axisOn(1, {{"InitParameterModule", "ipar"}})});
    }

    static err_rec error(u16 number, u32 info) { return {ParId::none, Error{number}, info}; }

    VRD7AXIS_typ& axis = controller.variable<VRD7AXIS_typ>("Axis");
    // The bytes are little-endian: 0x10, 0x27, 0, 0 is 0x2710, which is 10000.
    const InitParameterChunk units{offsetof(VRD7AXIS_typ, encoder.units), {0x10, 0x27, 0, 0}};
};

TEST_F(InitParameterModules, ChunksAreEnteredUpToTheEndOfTheRecord)
{
    // Two bytes at 1158 just fit, whereas two bytes at 1159 are refused below. The record
    // therefore ends at 1160.
    EXPECT_EQ(enter(initParameterData({.chunks = {units, {1158, {1, 2}}}})), err_rec{});
    EXPECT_EQ(axis.encoder.units, 10000);
    EXPECT_STREQ(axis.init_par.name, "ipar");
    EXPECT_NE(axis.init_par.ident, 0);

    // Beyond that end, over the record's size word, its init-parameter record, the online test's command word, and the
    // address of its NC object.
    for (const u16 offset : {1159, 4, 140, 1100, 1147}) {
        EXPECT_EQ(enter(initParameterData({.chunks = {units, {offset, {0xFF, 0xFF}}}})), error(32091, 24));
        EXPECT_EQ(axis.encoder.units, 10000);
    }
}

TEST_F(InitParameterModules, AWrongOrDamagedModuleIsAnErrorOfItsAxis)
{
    EXPECT_EQ(enter(initParameterData({.objectType = ncV_AXIS})), error(32090, 4));
    EXPECT_EQ(enter(initParameterData({.version = 0x4010})), error(32040, 0x4010));
    EXPECT_EQ(enter(initParameterData({.package = HardwareId::cnc})), error(32088, 0));
    EXPECT_EQ(enter(initParameterData({.node = 1})), error(32188, 0));

    ByteVector data = initParameterData({.chunks = {units}});
    // The first chunk starts at byte 16 and takes 4 bytes of head and 4 of data. Cut at 12, the
    // module's own head is incomplete; at 16 or 20 the first chunk is, so the info is 16. At 24
    // that chunk is whole, but nothing follows it, and the info is 24.
    for (const auto& [length, expected] :
         {std::pair{12, error(32088, 0)}, {16, error(32091, 16)}, {20, error(32091, 16)}, {24, error(32091, 24)}})
        EXPECT_EQ(enter({data.begin(), data.begin() + length}), expected) << length;
    data[0] = 200;
    EXPECT_EQ(enter(data), error(32091, 4));
}

TEST_F(InitParameterModules, AModuleCannotGiveTheOnlineTestOfAChannelObjectAnActionNorAnAddress)
{
    constexpr u16 request = offsetof(mod_obj_user, nc_test.request);
    // The nodes are 1 from the deployment and 3 and 5 from the bus, so node 5 is modules()[2]. The
    // error goes to that node's channel object, not to the axis whose error enter returns. The
    // list is then fetched by a further start with the same module.
    enter(initParameterData({.objectType = ncMODULE, .chunks = {{request, {1, 0}}}, .node = 5}));
    const mod_obj_user& channel = start()->modules()[2].real_axis(0).channel_object().channel_record();
    EXPECT_EQ(channel.message.shown, error(32091, 16));
    EXPECT_EQ(channel.nc_test.request, 0);
    EXPECT_EQ(channel.nc_test.result, 0);

    // Every address in the record is followed by the manager when it uploads a trace or explains an error.
    for (const u16 address : {offsetof(mod_obj_user, upload_status), offsetof(mod_obj_user, upload_buffers),
                              offsetof(mod_obj_user, message.buffer), offsetof(mod_obj_user, message.record)}) {
        enter(initParameterData({.objectType = ncMODULE, .chunks = {{address, ByteVector(4, 0x5A)}}, .node = 5}));
        const mod_obj_user& record = start()->modules()[2].real_axis(0).channel_object().channel_record();
        EXPECT_EQ(record.message.shown, error(32091, 16)) << address;
        EXPECT_EQ(load<u32>(bytesOf(record).subspan(address)), 0U) << address;
    }
}

TEST_F(InitParameterModules, AModuleCanAddressAnAxisThatIsNotDeployed)
{
    // The deployed axis on node 1 only names the module. The chunk goes to channel 1 of node 5,
    // which the deployment does not mention.
    enter(initParameterData({.chunks = {units}, .node = 5, .channel = 1}));
    const man::nc_obj& object = start()->modules()[2].real_axis(1);
    EXPECT_EQ(object.axis().encoder.units, 10000);
    EXPECT_EQ(object.axis().message.shown, err_rec{});
}

} // namespace
} // namespace vrd7::host
