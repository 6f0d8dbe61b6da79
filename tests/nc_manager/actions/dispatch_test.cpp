#include "nc_manager/actions/entries.h"
#include "shared/net_trace_format.h"
#include "shared/trace_events.h"
#include "shared/transfer_records.h"
#include "tests/support/action_rig.h"

namespace vrd7::host {
namespace {

using namespace testing;

class Dispatch : public ActionTest {
protected:
    man::nc_obj& object = objectOf(axis);
    man::nc_list& list = object.list();

    Status call(const std::function<Status()>& entry, u32 taskClass = ncClass)
    {
        Status status{};
        machine.controller().callAs(taskClass, [&] { status = entry(); });
        return status;
    }

    // The first three words of each trace entry that a call makes.
    std::vector<std::array<u16, 3>> traceOf(const std::function<Status()>& entry)
    {
        u32 index = list.net_trace.write_index;
        call(entry);
        std::vector<std::array<u16, 3>> entries;
        for (; index != list.net_trace.write_index; index = (index + 1) % list.net_trace.ring.size())
            entries.push_back(load<std::array<u16, 3>>(list.net_trace.ring[index].data));
        return entries;
    }
};

TEST_F(Dispatch, RefusesWhatAnObjectCannotDo)
{
    void* const manager = &machine.netGlobal();
    void* const channel = object.mod().channel_object(0).p_user;
    const std::tuple<void*, u16, u16, int> cases[] = {
        {&axis, 999, 512, 10722},        {&axis, 2, 260, 10723},          {&axis, 3, 260, 10723},
        {&axis, 0x3085, 260, 10722},     {&axis, 0x4001, 260, 10722},     {&axis, 404, 258, 10722},
        {&axis, 1, 523, 10723},          {&axis, 403, 335, 10723},        {&axis, 403, 682, 10723},
        {&virtualAxis, 102, 288, 10723}, {&virtualAxis, 130, 219, 10723}, {&virtualAxis, 0x4000, 261, 10723},
        {manager, 105, 258, 10722},      {manager, 3, 261, 10724},        {manager, 404, 260, 10723},
        {channel, 3, 261, 10722},
    };
    const VRD7AXIS_typ before = axis;
    for (const auto& [record, subject, action, status] : cases)
        EXPECT_EQ(machine.submit(record, subject, action), Status(status)) << subject << ", " << action;
    EXPECT_EQ(std::memcmp(&before, &axis, sizeof axis), 0);
    EXPECT_EQ(machine.submit(&axis, ncLIMITS, ncINIT), ncOK) << "no refusal keeps the slot";
}

TEST_F(Dispatch, AnObjectThatIsNotOperationalTakesOnlyImmediateActions)
{
    drive.unplug();
    ASSERT_TRUE(machine.runUntil([&] { return axis.network.init == 0; }));
    EXPECT_EQ(machine.submit(&axis, ncLIMITS, ncINIT), Status{10726});
    EXPECT_EQ(machine.submit(&axis, ncMOVE_STOP, ncSTOP), Status::busy);
    EXPECT_EQ(machine.submit(&axis, ncSYSTEM_RESTART, ncACKNOWLEDGE), Status{10733});
    EXPECT_THAT(machine.takeErrors(axis), ElementsAre(Error{32189}, Error{32161}));
    EXPECT_EQ(machine.submit(object.mod().real_axis(2).p_user, ncLIMITS, ncINIT), Status{10712});
}

TEST_F(Dispatch, TheFirstStepRunsInsideTheCallOnlyAtTheNcLevelOnAFreeChannel)
{
    const auto switchOn = [&] { return man::ncaction_hw(&object, ncCONTROLLER, ncSWITCH_ON); };
    const auto fromCnc = [&](u16 flags) { return [&, flags] { return man::CNC_ncaction_hw(&axis, 105, 258, flags); }; };
    const auto inHook = [&] {
        list.in_mc_hook = true;
        const Status status = switchOn();
        list.in_mc_hook = false;
        return status;
    };
    const auto behindAnother = [&] {
        man::ncaction_hw(&objectOf(virtualAxis), ncLIMITS, ncINIT);
        return switchOn();
    };
    const std::tuple<std::function<Status()>, u32, bool> cases[] = {
        {switchOn, ncClass, true},
        {switchOn, slowClass, false},
        {inHook, slowClass, true},
        {behindAnother, ncClass, false},
        {fromCnc(actionFlag::atNcLevel), slowClass, true},
        {fromCnc(actionFlag::neverInline), ncClass, false},
        {[&] { return man::XtvMotion_ncaction_hw(&object, 105, 258); }, ncClass, false},
        {[&] { return man::MotionComp_ncaction_hw(&object, 105, 258); }, ncClass, false},
    };
    for (const auto& [entry, taskClass, atOnce] : cases) {
        drive.clearLog();
        ASSERT_EQ(call(entry, taskClass), ncOK);
        EXPECT_EQ(object.cmd.placed, atOnce);
        EXPECT_EQ(machine.submit(&axis, ncLIMITS, ncINIT), Status::busy);
        settle();
        EXPECT_EQ(drive.writesOf(ParId::controllerCommand).size(), 1);
    }
}

TEST(FirstAction, SwitchesTheLiveSignOnAndTriesThatOnlyOnce)
{
    MachineDescription description = drivesWithAxes({{.name = "Axis"}});
    description.controller.library = false;
    TestMachine machine{description};
    ASSERT_TRUE(machine.boot());
    VRD7AXIS_typ& axis = machine.axis("Axis");
    machine.drive().clearLog();
    machine.drive().refuse(ParId::liveSignTime);

    ASSERT_EQ(machine.submit(&axis, ncLIMITS, ncINIT), ncOK);
    ASSERT_TRUE(machine.runUntil([&] { return axis.limits.init == 1; }));
    ASSERT_EQ(machine.action(&axis, ncMOVE_STOP, ncSTOP), ncOK);
    machine.runCycles(20);
    EXPECT_THAT(machine.drive().writesOf(ParId{189}), ElementsAre(write(ParId{189}, 0xFFFFFFFF)));
    EXPECT_THAT(machine.takeErrors(axis), ElementsAre(driveError::invalidValue));
}

TEST_F(Dispatch, OnlyAParameterRequestWipesTheAnswerOfTheServiceArea)
{
    f32 value = 2.5F;
    axis.service.data_address = &value;
    axis.service.par_id = ParId::positionGain;
    perform(axis, ncPARAMETER, ncSET_PAR);
    perform(axis, ncCONTROLLER, ncSWITCH_ON);
    perform(axis, ncMOVE_STOP, ncSTOP);
    EXPECT_EQ(axis.service.answer, 100);

    ASSERT_EQ(machine.submit(&axis, ncPARAMETER, ncGET_PAR | ncAS_TEXT, slowClass), ncOK);
    EXPECT_EQ(axis.service.answer, 0);
    axis.service.par_id = ParId::swEndPos;
    settle();
    EXPECT_EQ(std::stod(axis.service.text), 2.5);

    EXPECT_EQ(machine.submit(&axis, ncPARAMETER, ncGET_INFO), ncOK);
    EXPECT_THAT((std::array{axis.service.answer, axis.service.data_length}), ElementsAre(4, 4));
    axis.service.par_id = ParId{2047};
    EXPECT_EQ(machine.submit(&axis, ncPARAMETER, ncREAD_INFO), ncOK);
    EXPECT_THAT((std::array{axis.service.answer, axis.service.data_length}), Each(0xFFFF));
}

TEST_F(Dispatch, SmallActionsOnAnAxis)
{
    perform(axis, ncRESERVATION, ncSWITCH_ON);
    EXPECT_EQ(object.obj_flags, 0x80);
    perform(axis, ncRESERVATION, ncSWITCH_OFF);
    EXPECT_EQ(object.obj_flags, 0);

    ASSERT_EQ(axis.network.restart + virtualAxis.network.restart, 2);
    perform(axis, ncSYSTEM_RESTART, ncACKNOWLEDGE);
    EXPECT_THAT((std::array{axis.network.restart, virtualAxis.network.restart}), ElementsAre(0, 1));
    EXPECT_EQ(machine.submit(&axis, ncNETWORK_CONTROL, ncGET_BUS_NUMBER), Status{1});

    char text[200]{};
    perform(virtualAxis, ncSETUP_CONTROLLER, ncSTART);
    virtualAxis.message.buffer = text;
    virtualAxis.message.buffer_length = sizeof text;
    virtualAxis.message.columns = 100;
    perform(virtualAxis, ncMESSAGES, ncREAD_TEXT);
    EXPECT_THAT(std::string(text, sizeof text), HasSubstr("This function is not implemented for this NC object type"));
}

TEST_F(Dispatch, TheManagerObjectControlsTheNetworkTrace)
{
    ncNET_GLOBAL& global = machine.netGlobal();
    const auto after = [&](u16 action) {
        EXPECT_EQ(machine.submit(&global, ncNET_TRACE, action), ncOK);
        return std::array{global.net_trace.on, global.net_trace.hold_set, global.net_trace.reset_requested};
    };
    EXPECT_THAT(after(ncHOLD), ElementsAre(1, 1, 0));
    EXPECT_THAT(after(ncRELEASE_HOLD), ElementsAre(1, 0, 0));
    EXPECT_THAT(after(ncSWITCH_OFF), ElementsAre(0, 0, 0));
    EXPECT_THAT(after(ncCLEAR), ElementsAre(0, 0, 1));
    machine.runCycles(1);
    EXPECT_THAT(after(ncSWITCH_ON), ElementsAre(1, 0, 0));

    machine.controller().fail("RtkWriteFifo", {.status = kx::full});
    EXPECT_EQ(machine.submit(&global, ncNET_TRACE, ncCLEAR), Status{kx::full});
    EXPECT_EQ(global.net_trace.reset_requested, 0);
}

TEST_F(Dispatch, TheOtherPackageHoldsAllAxesThatAreNotExcluded)
{
    list.mc_lib_mode = man::motion_library::other_package;
    objectOf(virtualAxis).mc_disabled = 1;
    EXPECT_EQ(machine.submit(&axis, ncMESSAGES, ncACKNOWLEDGE), Status{10714});
    EXPECT_EQ(machine.submit(&virtualAxis, ncMESSAGES, ncACKNOWLEDGE), ncOK);
    EXPECT_EQ(call([&] { return man::QLW_ncaction_hw(&axis, ncMESSAGES, ncACKNOWLEDGE, 0); }), ncOK);
    EXPECT_EQ(call([&] { return man::XtvMotion_ncaction_hw(&object, ncMESSAGES, ncACKNOWLEDGE); }), ncOK);
}

TEST_F(Dispatch, TheEntriesCheckTheRecordTheyAreGiven)
{
    const auto fromPackage = [&](void* record) {
        return call([&] { return man::CNC_ncaction_hw(record, 2, 512, 0); });
    };
    VRD7AXIS_typ unbound{};
    VRD7AXIS_typ copy = axis;
    EXPECT_EQ(fromPackage(nullptr), Status{10721});
    EXPECT_EQ(fromPackage(&unbound), Status{10731});
    EXPECT_EQ(fromPackage(&copy), Status{10721});
    object.obj_flags = nc_obj_head::takenByNcTest;
    EXPECT_EQ(fromPackage(&axis), Status::busy);

    axis.header.nc_obj = nullptr;
    EXPECT_EQ(call([&] { return man::MotionComp_ncaction_hw(&object, ncLIMITS, ncINIT); }), Status::busy);
    EXPECT_EQ(axis.message.shown.number, Error{32240});
    EXPECT_EQ(call([&] { return man::MotionComp_ncaction_hw(&object, ncMESSAGES, ncACKNOWLEDGE); }), ncOK);
    EXPECT_EQ(axis.message.error_count, 0);
}

TEST_F(Dispatch, ASetupRunCanWorkOnASecondRecord)
{
    const auto start = [&] {
        return man::CNC_ncaction_hw(&axis, ncSETUP_ISQ_RIPPLE, ncSTART, actionFlag::secondStruct);
    };
    EXPECT_EQ(call(start), Status{10729});

    VRD7AXIS_typ second{};
    second.setup.ripple.speed = 42;
    Addr32<void> link = &second;
    axis.link.second_struct = &link;
    ASSERT_EQ(call(start), ncOK);
    ASSERT_TRUE(machine.runUntil([&] { return second.setup.active == 0; }));
    EXPECT_EQ(drive.number(ParId::rippleSpeed), 42);
    EXPECT_THAT((std::array{second.setup.ripple.done, axis.setup.ripple.done}), ElementsAre(1, 0));
}

TEST_F(Dispatch, EachEntryTracesUnderItsOwnEvent)
{
    using Words = std::array<u16, 3>;
    EXPECT_THAT(traceOf([&] { return man::ncaction_hw(&object, 2, 260); }),
                ElementsAre(Words{65490, 2, 260}, Words{65492, 10723, 0}));
    EXPECT_THAT(traceOf([&] { return man::MC_ncaction_hw(&object, 1, 257, 47); }), ElementsAre(Words{65491, 47, 1}));
    EXPECT_THAT(traceOf([&] { return man::QLW_ncaction_hw(&axis, 1, 257, 0); }), ElementsAre(Words{65433, 1, 257}));
    EXPECT_THAT(traceOf([&] { return man::CNC_ncaction_hw(&axis, 1, 257, 0); }), ElementsAre(Words{65488, 1, 257}));
    EXPECT_THAT(traceOf([&] { return man::MC_ncaction_hw(&object, 2, 260, 0); }), IsEmpty());
    EXPECT_THAT(traceOf([&] { return man::CNC_ncaction_hw(&axis, 2, 260, actionFlag::untraced); }), IsEmpty());
}

TEST_F(Dispatch, RequestsWithoutAnObject)
{
    err_rec error{};
    const auto ask = [&](void* record, u16 subject, u16 action, u32 taskClass = ncClass) {
        return call([&] { return man::McNcaction_pParStruct(&list, record, &error, subject, action, 0); }, taskClass);
    };
    ParIdInfoRequest info{.par_id = ParId::controllerCommand};
    EXPECT_EQ(ask(&info, ncPAR_ID_INFO, ncGET_INFO), ncOK);
    EXPECT_THAT((std::array{info.type, info.length}), ElementsAre(6, 2));
    EXPECT_EQ(ask(nullptr, ncPAR_ID_INFO, ncGET_INFO), Status{10729});
    EXPECT_EQ(ask(&info, ncPAR_ID_INFO, ncSAVE), Status{10723});
    EXPECT_EQ(ask(&info, ncLIMITS, ncINIT), Status{10722});

    u8 taskClass = 0;
    EXPECT_EQ(ask(&taskClass, ncTASK_CLASS, ncGET_TASK_CLASS, 3), ncOK);
    EXPECT_EQ(taskClass, 3);
    machine.controller().call(
        [&] { EXPECT_EQ(man::McNcaction_pParStruct(&list, &taskClass, nullptr, ncTASK_CLASS, 1, 0), Status{10730}); });

    int calls[2]{};
    TaskClassHook* const count = [](i8, void* counter) { ++*static_cast<int*>(counter); };
    for (int& counter : calls) {
        TaskClassFunctionRequest request{.task_class = 9, .function = count};
        EXPECT_EQ(ask(&request, ncTASK_CLASS, ncINSTALL_FUNCTION), Status{10728});
        request.task_class = slowClass;
        EXPECT_EQ(ask(&request, ncTASK_CLASS, ncINSTALL_FUNCTION), Status{10730});
        request.argument = &counter;
        EXPECT_EQ(ask(&request, ncTASK_CLASS, ncINSTALL_FUNCTION), ncOK);
        machine.runCycles(20);
        EXPECT_EQ(request.status, 0);
    }
    EXPECT_THAT(calls, ElementsAre(Gt(0), 0));
}

} // namespace
} // namespace vrd7::host
