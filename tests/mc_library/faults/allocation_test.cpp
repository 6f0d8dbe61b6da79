// Once a machine runs, only the idle task takes or returns memory: no block does, and no task with a deadline.
#include "host/kx/heap_calls.h"
#include "host/project/error_text_module.h"
#include "platform/memory.h"
#include "tests/mc_library/faults/promises.h"
#include "tests/mc_library/faults/scenario.h"
#include "tests/support/list_roads.h"

#include <vrd7/axis_status.h>

namespace vrd7::host {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// Takes one command from its trigger to done and back to rest, so that a block's start, work and
// wind-down all fall between the two looks at the heap calls.
void runCommand(Stage& stage, const Command& command)
{
    command.prepare();
    *command.trigger = true;
    // The stimulus is part of the condition, so it is given anew at each check, before the outcome
    // is read.
    const auto isDone = [&command] {
        command.stimulate();
        return command.outcome() == done;
    };
    EXPECT_TRUE(stage.machine.runUntil(isDone));
    *command.trigger = false;
    stage.machine.runFor(20ms);
}

// An error whose text is fetched, a fault, and a drive that boots again.
void runMishaps(Stage& stage)
{
    auto& text = stage.machine.controller().make<std::array<char, 320>>();
    stage.block(MC_ReadAxisError, {{}, text.data(), sizeof text, "texts"}).Enable = true;
    // A negative factor is invalid input. The text for that error comes from the module "texts",
    // which the caller must have installed before the machine starts.
    stage.block(MC_SetOverride, {.VelFactor = -1}).Enable = true;
    stage.machine.runFor(100ms);
    EXPECT_THAT(text.data(), HasSubstr("Falscher Wert"));
    stage.model.raiseFault();
    stage.machine.runFor(100ms);
    stage.drive.powerCycle();
    stage.machine.runFor(100ms);
    recover(stage.machine, "Axis");
}

// The NC task class, or another that also has the axis' cyclic data and its own task of the manager.
MachineDescription inTaskClass(MachineDescription description, u32 taskClass)
{
    // Class 0 leaves the description as it is; class 2 replaces all attributes of the first axis
    // with the one that names "2".
    if (taskClass != 0)
        description.drives.front().axes.front().attributes = {
            {"PLCopen_CyclicData_TaskClass", std::to_string(taskClass)}};
    return description;
}

using RunningMachine = TestWithParam<std::tuple<ListRoad, u32>>;

TEST_P(RunningMachine, AllocatesInTheIdleTaskAlone)
{
    const auto [road, taskClass] = GetParam();
    for (const Scenario& scenario : allScenarios()) {
        SCOPED_TRACE(scenario.name);
        McMachine machine{onRoad(road, inTaskClass(machineFor(scenario), taskClass))};
        const ErrorTextDescription texts{.name = "texts", .errors = {{Error::invalidInput, {"Falscher Wert"}}}};
        machine.controller().install(buildModuleImage(errorTextModuleOf(texts)));
        machine.start();
        // Taking the calls also clears them: an entry of the host left over from here would fail
        // the check after the mishaps.
        EXPECT_THAT(takeHeapCalls(), Contains(Key("host")));

        const char* master = scenario.traits.hasMaster ? "Master" : "Axis";
        Stage stage{machine, "Axis", master, scenario.traits.needsDataPoint != nullptr ? 0 : taskClass};
        const Command command = scenario.setUp(stage);
        machine.readyAxis("Axis");
        machine.readyAxis(master);
        runCommand(stage, command);
        runMishaps(stage);
        // No calls at all would pass too, since Each asks only about entries that exist.
        EXPECT_THAT(takeHeapCalls(), Each(Key("Vrd7NcIdleTask")));
        // The notice, for class 2 "Vrd7McCycTC2: PLCopen_CyclicData activated", shows that the
        // attribute took effect and the run did not merely repeat class 0.
        if (taskClass != 0) {
            const std::string notice = "Vrd7McCycTC" + std::to_string(taskClass) + ": PLCopen_CyclicData activated";
            EXPECT_THAT(machine.logbookTexts(), Contains(notice));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, RunningMachine, Combine(everyListRoad(), Values(0U, 2U)), [](const auto& each) {
    return PrintToString(std::get<0>(each.param)) + "_InClass" + std::to_string(std::get<1>(each.param));
});

TEST(HeapCalls, OfAProgramAreCountedAgainstItsTaskClass)
{
    McMachine machine;
    machine.boot();
    // Drops whatever booting has counted, since the match at the end is exact.
    takeHeapCalls();
    machine.controller().addProgram(2, [] {
        void* block = nullptr;
        TMP_alloc(8, &block);
        TMP_free(8, block);
    });
    machine.controller().runCycles(1, 2);
    // One TMP_alloc and one TMP_free in a single cycle make 2, and ElementsAre fails if another
    // task has an entry as well.
    EXPECT_THAT(takeHeapCalls(), ElementsAre(Pair("Cyclic #2", 2)));
}

} // namespace
} // namespace vrd7::host
