#include "shared/axis_cfg.h"
#include "shared/mod_obj_user.h"
#include "shared/multi_ax_trace.h"
#include "tests/support/manager_access.h"
#include "tests/support/test_machine.h"

namespace vrd7::host {
namespace {

using testing::ElementsAre;

// Two buses. The nodes are out of order, and node 9 has no deployment record.
MachineDescription plant()
{
    return {.drives = {{.node = 7,
                        .axes = {{.name = "Knife", .channel = 1, .period = 3600, .units = 10},
                                 {.name = "Master", .type = ncV_AXIS},
                                 {.name = "Recorder", .type = ncMODULE, .channel = 1}}},
                       {.node = 9},
                       {.node = 3, .axes = {{.name = "Feed"}}},
                       {.node = 3, .bus = 2, .axes = {{.name = "Lift", .channel = 2, .hasVariable = false}}}},
            .buses = {{}, {.device = "SL2.IF1", .number = 2}}};
}

AllocRequest objectOf(u8 interface, u8 node, u16 type, u16 channelFrom1)
{
    return alloc::ofDrive(ModuleKind::powerlink, interface, node, type, channelFrom1);
}

nc_obj_head& objectOf(const VRD7AXIS_typ& axis)
{
    return *axis.header.nc_obj;
}

TEST(ObjectList, HoldsNineObjectsForEachDriveInTheOrderOfTheConfiguration)
{
    TestMachine machine{plant()};
    machine.start();
    const nc_list_head& list = ncList();
    EXPECT_EQ(list.revision, 2);
    EXPECT_EQ(list.nc_sw_version, softwareVersion);
    EXPECT_EQ(list.mod_cnt, 4);
    EXPECT_EQ(list.obj_cnt, 37);

    using Drive = std::tuple<int, int, int>; // interface, node, channels
    std::vector<Drive> drives;
    for (const nc_mod_head* mod = list.p_mod; mod != nullptr; mod = mod->p_next) {
        drives.emplace_back(mod->if_idx, mod->node_nr, mod->chan_cnt);
        std::vector<int> objects;
        for (const nc_obj_head* object = mod->p_first_obj; object != nullptr; object = object->p_next) {
            objects.push_back(object->obj_type * 10 + object->channel);
            const UserRecordHeader& header = object->user_header();
            EXPECT_EQ(object->p_mod.get(), mod);
            EXPECT_EQ(header.nc_obj.get(), object);
            EXPECT_EQ(header.size, object->is_axis() ? 1160 : 424);
            EXPECT_EQ(
                std::tuple(header.if_kind, header.if_idx, header.node_nr, header.obj_type, header.channel),
                std::tuple(InterfaceKind::powerlink, mod->if_idx, mod->node_nr, object->obj_type, object->channel));
        }
        EXPECT_THAT(objects, ElementsAre(10, 11, 12, 40, 41, 42, 30, 31, 32));
    }
    EXPECT_THAT(drives, ElementsAre(Drive{0, 3, 1}, Drive{0, 7, 2}, Drive{0, 9, 1}, Drive{1, 3, 3}));
}

TEST(ObjectList, DrivesOnAZwiInterfaceFollowThoseOnPowerlink)
{
    TestMachine machine;
    machine.controller().install(buildNcDataModule(
        "vrd7cfg", configurationModule,
        configurationData({}, {{.name = "SL1.IF1"}, {.name = "Z", .kind = InterfaceKind::zwi, .nodes = {1}}})));
    machine.start();

    EXPECT_EQ(ncList().p_mod->p_next->mod_kind, ModuleKind::zwi);
    const Allocation onZwi = allocate(alloc::ofDrive(ModuleKind::zwi, 0, 1, ncAXIS, 1));
    ASSERT_NE(onZwi.address, nullptr);
    EXPECT_EQ(onZwi.as<UserRecordHeader>()->if_kind, InterfaceKind::zwi);
    EXPECT_EQ(allocate(objectOf(0, 1, ncAXIS, 1)).address, &machine.axis("Axis"));
}

TEST(ObjectList, BindsOnlyVariablesOfTheRightSizeAndKind)
{
    for (const bool early : {true, false}) {
        MachineDescription description = drivesWithAxes(
            {{.name = "Bound"}, {.name = "Short", .hasVariable = false}, {.name = "Reference", .hasVariable = false}});
        description.drives[0].axes.push_back({.name = "Recorder", .type = ncMODULE});
        description.settings.earlyBinding = early;
        TestMachine machine{description};
        Controller& controller = machine.controller();
        auto& unfit = controller.make<VRD7AXIS_typ>();
        controller.registerVariable("Short", &unfit, sizeof unfit - 4);
        controller.registerVariable("Reference", &unfit, sizeof unfit, kx::plainVariable + 1);
        auto& recorder = controller.variable<mod_obj_user>("Recorder");
        machine.axis("Bound").monitor.position = 77;
        machine.start();

        EXPECT_EQ(accessByName("Bound").address, &machine.axis("Bound"));
        EXPECT_EQ(machine.axis("Bound").monitor.position, 0) << "a bound variable is cleared";
        EXPECT_EQ(accessByName("Recorder").address, &recorder);
        EXPECT_EQ(unfit.header.size, 0);
        EXPECT_STREQ(machine.axis("Short").header.name, "Short");
        EXPECT_STREQ(machine.axis("Reference").header.name, "Reference");
    }
}

TEST(ObjectList, AxesStartWithTheirDefaults)
{
    const auto spoilAutotuning = [](Controller& controller) {
        controller.install(buildNcDataModule(
            "tuning", initParameterModule, initParameterData({.chunks = {{968, {1, 2, 3, 4}}, {976, {5, 0, 0, 0}}}})));
    };
    TestMachine machine{{.drives = {{.axes = {{.name = "Real",
                                               .period = 3600,
                                               .units = 10,
                                               .attributes = {{"InitParameterModule", "tuning"}},
                                               .hasInitParameters = false},
                                              {.name = "Virtual", .type = ncV_AXIS, .hasInitParameters = false}}}}}};
    spoilAutotuning(machine.controller());
    machine.start();

    const VRD7AXIS_typ& real = machine.axis("Real");
    const VRD7AXIS_typ& master = machine.axis("Virtual");
    for (const VRD7AXIS_typ* axis : {&real, &master}) {
        EXPECT_EQ(axis->header.sw_version, softwareVersion);
        EXPECT_EQ(axis->service.answer, 0xFFFE);
        EXPECT_EQ(axis->basis_move.vel_override, 10000);
        EXPECT_EQ(axis->basis_move.acc_override, 10000);
        EXPECT_EQ(axis->message.lines, 1);
        EXPECT_EQ(axis->link.nc_obj.get(), &objectOf(*axis));
        EXPECT_EQ(objectOf(*axis).p_msg.get(), &axis->message);
    }
    const auto differences = [](const VRD7AXIS_typ& axis) {
        return std::vector<f32>{f32(axis.controller.ready),
                                f32(axis.controller.mode),
                                f32(axis.stop.entry[3].ramp),
                                f32(axis.stop.entry[3].controller_state),
                                f32(axis.setup.phasing.sub_mode),
                                axis.setup.controller.max_current_percent,
                                axis.setup.controller.max_speed_percent,
                                axis.setup.controller.max_lag};
    };
    EXPECT_THAT(differences(real), ElementsAre(0, 1, 20, 1, 34, 25, 50, 2000));
    EXPECT_THAT(differences(master), ElementsAre(1, 0, 10, 0, 0, 0, 0, 0));
    EXPECT_EQ(real.setup.controller.max_distance, 5) << "only the three defaults overwrite the module";
    EXPECT_EQ(objectOf(real).cfg().modulo.period, 3600u);
    EXPECT_EQ(objectOf(real).cfg().modulo.units, 10u);
}

TEST(ObjectList, TheDeploymentsAttributesReachTheObjects)
{
    MachineDescription description = drivesWithAxes({
        {.name = "Plain"},
        {.name = "Cnc", .attributes = {{"CNC_Enabled", "1"}}},
        {.name = "Foreign", .attributes = {{"PLCopen_Disabled", "1"}, {"PLCopen_ModPos", "500"}}},
        {.name = "Selected", .attributes = {{"NetworkInit", "SwNodeSelectDigInTrigger1_1"}}},
    });
    description.managerAttributes = {{"NcManCtrl", "21200"}};
    TestMachine machine{description};
    machine.start();

    const VRD7AXIS_typ& plain = machine.axis("Plain");
    EXPECT_EQ(plain.nc_test.direct_mode, 1);
    EXPECT_EQ(plain.nc_test.keep_movement, 0);
    EXPECT_EQ(objectOf(plain).cfg().no_error_read, 1);
    EXPECT_EQ(objectOf(plain).cfg().no_override, 1);
    EXPECT_EQ(objectOf(plain).mc_disabled, 0);
    EXPECT_EQ(objectOf(machine.axis("Foreign")).mc_disabled, 1);
    EXPECT_EQ(objectOf(machine.axis("Foreign")).cfg().modulo.period, 500u);
    EXPECT_EQ(objectOf(machine.axis("Foreign")).cfg().modulo.units, 0u);
    EXPECT_EQ(plain.network.init_flags, 0x0003);
    EXPECT_EQ(machine.axis("Selected").network.init_flags, 0x8884);

    const u32* const cncAxes = allocate(alloc::cncAxes).as<u32>();
    EXPECT_THAT(std::vector(cncAxes, cncAxes + 2), ElementsAre(1, Addr32{&machine.axis("Cnc")}.bits()));
}

TEST(ObjectList, ALongNameIsCutInTheRecordButNotForTheSearch)
{
    const std::string name(70, 'n');
    TestMachine machine{drivesWithAxes({{.name = name}})};
    machine.start();

    EXPECT_EQ(machine.axis(name).header.name, name.substr(0, 47));
    EXPECT_EQ(machine.axis(name).hardware.valid, 0);
    EXPECT_EQ(accessByName(name.c_str()).status, ncOK);
    EXPECT_EQ(accessByName(name.substr(0, 47).c_str()).status, Status::noSuchObject);
}

TEST(ObjectList, AChannelObjectOnANodeThatIsNoDriveHasNoObject)
{
    TestMachine machine{
        {.drives = {{.node = 1, .axes = {{.name = "X"}}}, {.node = 2, .axes = {{.name = "Orphan", .type = ncMODULE}}}},
         .managerAttributes = {{"NcManCtrl", "0"}}}};
    machine.controller().variable<mod_obj_user>("Orphan");
    machine.start();

    EXPECT_EQ(ncList().mod_cnt, 1);
    EXPECT_EQ(accessByName("Orphan").status, Status::badHandle);
    EXPECT_EQ(accessByName("NcManager").status, Status::badHandle);
}

TEST(Allocation, HandsOutObjectsByAddressAndByName)
{
    TestMachine machine{plant()};
    machine.start();

    const std::pair<AllocRequest, const char*> known[] = {
        {objectOf(0, 7, ncAXIS, 2), "Knife"},      {objectOf(0, 7, ncV_AXIS, 1), "Master"},
        {objectOf(0, 7, ncMODULE, 2), "Recorder"}, {objectOf(0, 3, ncAXIS, 1), "Feed"},
        {objectOf(1, 3, ncAXIS, 3), "Lift"},       {objectOf(0, 9, ncAXIS, 1), ""}};
    for (const auto& [request, name] : known) {
        const Allocation found = allocate(request);
        ASSERT_EQ(found.status, ncOK) << name;
        EXPECT_STREQ(found.as<UserRecordHeader>()->name, name);
        EXPECT_EQ(accessByName(name).address, *name != '\0' ? found.address : nullptr);
    }

    const AllocRequest unknown[] = {objectOf(0, 4, ncAXIS, 1),
                                    objectOf(1, 7, ncAXIS, 1),
                                    objectOf(0, 7, ncAXIS, 0),
                                    objectOf(0, 7, ncAXIS, 4),
                                    objectOf(0, 7, ncV_AXIS, 2),
                                    objectOf(0, 7, 2, 1),
                                    alloc::service(0xFFF9),
                                    {alloc::managerNet, 2, ncNET_GLOBAL_OBJECT, 1},
                                    alloc::ofDrive(ModuleKind::zwi, 0, 7, ncAXIS, 1)};
    for (const AllocRequest request : unknown) {
        EXPECT_EQ(allocate(request).status, Status::noSuchObject) << request.node << " " << request.type;
        EXPECT_EQ(allocate(request).address, nullptr);
    }
    for (const char* name : {"Knif", "Knife2", "knife"})
        EXPECT_EQ(accessByName(name).status, Status::noSuchObject) << name;
}

TEST(Allocation, HandsOutTheManagersOwnRecords)
{
    TestMachine machine{plant()};
    machine.start();

    const ncNET_GLOBAL& global = machine.netGlobal();
    EXPECT_EQ(std::tuple(global.header.size, global.header.obj_type, global.header.node_nr, global.message.lines),
              std::tuple(232, 12, 0, 1));
    EXPECT_EQ(std::tuple(global.network.requested, global.network.phase, global.network.init), std::tuple(1, 1, 0));
    const auto& trace = *allocate(alloc::multiAxisTrace).as<ncMULTI_AX_TRACE>();
    EXPECT_EQ(std::tuple(trace.header.size, trace.header.obj_type, trace.message.lines), std::tuple(1100, 11, 1));
    EXPECT_EQ(*allocate(alloc::configuration).as<u16>(), 0xFFFE);

    // The engineering tool finds the network trace through the NC link area.
    const Bytes link{allocate(alloc::ncLinkArea).as<u8>(), 117};
    EXPECT_EQ(link[1], 1);
    EXPECT_EQ(link[116], 1);
    const u8* const netTrace = load<Addr32<u8>>(link.subspan(26));
    EXPECT_THAT(std::vector(netTrace + 8, netTrace + 12), ElementsAre(0xBD, 0x37, 0x86, 0x35));
}

TEST(Allocation, AnObjectOnAChannelThatTheDriveLacksIsRefusedOrGetsAnError)
{
    TestMachine machine;
    machine.start();
    const Allocation early = allocate(objectOf(0, 1, ncAXIS, 2));
    ASSERT_EQ(early.status, ncOK) << "the drive has not told its channels yet";
    ASSERT_TRUE(machine.boot());
    machine.runCycles(5);

    EXPECT_THAT(machine.takeErrorRecords(*early.as<VRD7AXIS_typ>()),
                ElementsAre(err_rec{ParId::none, Error{32178}, 1}));
    const Allocation late = allocate(objectOf(0, 1, ncAXIS, 2));
    EXPECT_EQ(late.status, Status::channelDisabled);
    EXPECT_EQ(late.address, early.address);
}

TEST(Allocation, TellsTheNetworkTimeAndTheHardwareOfADrive)
{
    TestMachine machine;
    ASSERT_TRUE(machine.boot());

    const u32& time = *allocate(objectOf(0, 1, alloc::networkTime, 0)).as<u32>();
    const u32 before = time;
    machine.runCycles(3);
    EXPECT_EQ(time - before, 6000u);

    auto* const identify = allocate(alloc::hardwareIdentity).as<HardwareIdentityFunction>();
    VRD7AXIS_typ& axis = machine.axis("Axis");
    VRD7AXIS_typ copy = axis;
    const VRD7AXIS_typ unbound{};
    u8 out[8]{};
    EXPECT_EQ(identify(nullptr, out, 8, 1), Status::badHandle);
    EXPECT_EQ(identify(&unbound, out, 8, 1), Status::noObject);
    EXPECT_EQ(identify(&copy, out, 8, 1), Status::badHandle);
    EXPECT_EQ(identify(&machine.netGlobal(), out, 8, 1), Status::objectTypeNotAllowed);
    EXPECT_EQ(identify(&axis, out, 8, 2), Status::wrongIndexOrVersion);
    EXPECT_EQ(identify(&axis, out, 7, 1), Status::wrongSize);
    EXPECT_EQ(identify(&axis, out, 8, 1), ncOK);
    EXPECT_THAT(out, ElementsAre(1, 1, 4, 1, 0x10, 0x50, 0x00, 0x80));
}

} // namespace
} // namespace vrd7::host
