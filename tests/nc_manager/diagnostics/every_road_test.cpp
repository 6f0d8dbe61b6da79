// Trace, diagnostics and NC test in a machine with POWERLINK, ZWI and simulated drives, while the MC library runs.
#include "shared/multi_ax_trace.h"
#include "shared/text.h"
#include "tests/nc_manager/diagnostics/client.h"
#include "tests/nc_manager/nc_link/nc_test_client.h"
#include "tests/nc_manager/zwi/fixture.h"
#include "tests/support/list_roads.h"

#include <vrd7/move.h>

namespace vrd7::host {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Runs each test once for every list road, with one ready axis for each name in everyRoad. Tests
// rely on that order, for instance axes[2] as a ZWI drive.
class SeeingInside : public TestWithParam<ListRoad> {
protected:
    SeeingInside()
    {
        for (const char* name : everyRoad)
            axes.push_back(&machine.readyAxis(name));
    }

    // The bus runs with the NC task, or faster than any task class.
    static MachineDescription description()
    {
        MachineDescription mixed = onRoad(GetParam(), mixedMachine());
        mixed.buses.front().cycle = GetParam() == ListRoad::microsecondTask ? 500us : 2000us;
        return mixed;
    }

    // At 1000 drive units a second.
    MC_MoveAbsolute_typ& moveBlock(VRD7AXIS_typ* axis, f32 position)
    {
        // One unit is ten drive units, so position 10 ends at 100 in the drive. Execute is left to
        // the caller.
        return machine.block(
            MC_MoveAbsolute,
            {.Axis = axis, .Position = position, .Velocity = 100, .Acceleration = 1e4F, .Deceleration = 1e4F});
    }

    McMachine machine{description()};
    std::vector<VRD7AXIS_typ*> axes;
};

TEST_P(SeeingInside, AnyDriveTriggersTheTraceOfAll)
{
    ncMULTI_AX_TRACE& trace = *allocate(alloc::multiAxisTrace).as<ncMULTI_AX_TRACE>();
    copyText(trace.data_object.name, "data");
    // 0.02 s at 0.002 s a sample gives 10 samples for each point.
    trace.config = {.recording_time = 0.02F, .sampling_time = 0.002F};
    for (std::size_t i = 0; i < axes.size(); ++i)
        trace.config.points[i] = {axes[i], ParId::setPosition};
    // A block is 60 bytes of header and ten samples of 4 bytes, 100 in all. The first starts at
    // byte 240, so the fourth, number 3, starts at 540.
    constexpr std::size_t blockLength = 60 + 10 * 4;
    constexpr std::size_t firstBlock = 5 * 48;

    f32 from = 0;
    for (VRD7AXIS_typ* watcher : axes) {
        SCOPED_TRACE(watcher->header.name);
        // Halfway through the coming move in drive units: 500 on the way from 0 to 1000, then 1500
        // on the way from 1000 to 2000. Each round therefore crosses its threshold once.
        const f32 threshold = 10 * from + 500;
        trace.config.trigger = {.object = watcher, .par_id = ParId::setPosition, .event = 40, .threshold = threshold};
        ASSERT_EQ(machine.action(&trace, ncPARAMETER_TRACE, ncSTART_AND_UPLOAD), ncOK);
        // The axes may start only when the recording runs, or the crossing could be missed.
        ASSERT_TRUE(machine.runUntil([&] { return trace.status == traceStatus::recording; }));
        from += 100;
        for (VRD7AXIS_typ* axis : axes)
            moveBlock(axis, from).Execute = true;
        // 100 units at 100 a second take about one second, so the move ends well within this time
        // and the next round starts from rest.
        machine.runFor(2s);
        ASSERT_EQ(trace.data_object.done, 1) << PrintToString(trace.message.shown);

        // The trigger drive's block is the last.
        const Bytes image = machine.controller().moduleData("data");
        ASSERT_GE(image.size(), firstBlock + axes.size() * blockLength);
        // The name field starts at byte 192, the fifth piece of 48 bytes.
        EXPECT_EQ(textOf(asText(image.subspan(4 * 48, 48))), watcher->header.name);
        const auto wordOf = [&](std::size_t block, std::size_t offset) {
            return load<i32>(image.subspan(firstBlock + block * blockLength + offset));
        };
        // The trigger drive's first sample lies at the threshold; at 1000 drive units a second, 3
        // units are one and a half samples.
        EXPECT_NEAR(wordOf(3, 60), threshold, 3);
        for (std::size_t block = 0; block < axes.size(); ++block) {
            EXPECT_EQ(wordOf(block, 0), 10);
            // Compares the start times of the recordings: a drive may begin less than one sampling
            // interval before the trigger drive, or up to 12 ms after it.
            EXPECT_THAT(wordOf(block, 12) - wordOf(3, 12), AllOf(Gt(-2000), Le(12'000)))
                << "microseconds late; each recorder samples on a grid of its own";
            // Ten samples span nine intervals: 9 * 2 ms at 1000 drive units a second is 18.
            EXPECT_NEAR(wordOf(block, 60 + 9 * 4) - wordOf(block, 60), 18, 1);
        }
    }
    EXPECT_THAT(machine.takeErrorRecords(&trace, trace.message), IsEmpty());
}

TEST_P(SeeingInside, TheServiceTellsOfEveryKindOfDrive)
{
    // Moves one axis away from zero, to 70 drive units, so that positions assigned to the wrong
    // axis would show.
    ASSERT_EQ(machine.execute(moveBlock(axes[2], 7)), done);
    DiagnosticsClient client{machine};
    const Element list = client.ask(XtvAction::createObjectList).first();
    ASSERT_THAT(list.column("Name"), ElementsAreArray(everyRoad));
    // The simulated drive, last in the list, reports the POWERLINK interface and is told apart by
    // its hardware name.
    EXPECT_THAT(list.column("InterfaceType"), ElementsAre("POWERLINK", "ZWI", "ZWI", "POWERLINK"));
    EXPECT_THAT(list.column("HwNameDrive"),
                ElementsAre(Not(StartsWith("VORDAN")), "VORDAN ZWI", "VORDAN ZWI", "VORDAN Simulation"));

    std::vector<std::string> positions;
    for (const Element& axis : client.ask(XtvAction::axisInfo).xml.children)
        positions.push_back(axis.children.at(0)["Position"]);
    EXPECT_THAT(positions, ElementsAre("0", "0", "70", "0"));
    EXPECT_THAT(client.ask(XtvAction::errorList).xml.column("Name"), ElementsAreArray(everyRoad));
    EXPECT_EQ(client.ask(XtvAction::saveNetTrace).error, Error::none);
}

TEST_P(SeeingInside, TheToolTakesAnyAxisAndStopsItWhenItGivesItBack)
{
    NcTestClient tool{machine};
    for (VRD7AXIS_typ* axis : axes) {
        SCOPED_TRACE(axis->header.name);
        const DriveAxis& motor = machine.driveAxis(axis->header.name);
        auto& move = moveBlock(axis, 10);
        ASSERT_EQ(machine.execute(move), done);

        VRD7AXIS_typ& copy = tool.takeOver(*axis);
        copy.basis_move.dynamics.speed_pos = copy.basis_move.dynamics.speed_neg = 3000;
        ASSERT_EQ(tool.command(copy.nc_test, ncMOVE_POSITIVE, ncINIT_START), ncOK);
        // The application's move is started while the tool has the axis. It has to wait as busy,
        // and the tool's own movement goes on.
        move.Position = -5;
        EXPECT_EQ(machine.execute(move, 500ms), busy);
        EXPECT_GT(copy.monitor.position, 100);
        // While the tool has the axis, its movement shows in the tool's copy only; the
        // application's structure keeps the position from before.
        EXPECT_EQ(axis->monitor.position, 100);

        ASSERT_TRUE(tool.giveBack(*axis));
        // Giving the axis back aborts the waiting move and stops the motor, so the application has
        // to start its move again.
        EXPECT_EQ(machine.await(move), aborted);
        EXPECT_FALSE(motor.isMoving());
        // The tool has driven the axis far out, up to some 1600 drive units at 3000 a second. The
        // way back to -50 takes more than a second, so after 200 ms the motor still runs at full
        // speed.
        EXPECT_EQ(machine.execute(move, 200ms), busy);
        EXPECT_EQ(motor.speed(), -1000) << "the block's own speed, not the tool's";
        EXPECT_EQ(machine.await(move), done);
        EXPECT_EQ(motor.position(), -50);
        EXPECT_THAT(heldLocks(*axis), IsEmpty());
        EXPECT_THAT(machine.takeErrors(*axis), IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(, SeeingInside, everyListRoad(), PrintToStringParamName());

} // namespace
} // namespace vrd7::host
