/*
 * Boots a simulated controller with simulated drives and checks the manager's background and
 * cyclic work: basis initialisation, cycle hook, reservation, and functions and cyclic data
 * assigned to a task class. A test adjusts the machine description, injected failures or the
 * shared ncList() data, then advances simulated time with runFor() or runCycles() and reads
 * counters, flags and messages. What must be in place during the initialisation is set between
 * start() and boot(). Hooks and installed functions get only a bare pointer to their data, so that
 * data must outlive the cycles that use it.
 */
#include "platform/kernel.h"
#include "tests/support/manager_access.h"
#include "tests/support/test_machine.h"

namespace vrd7::host {
namespace {

using namespace std::chrono_literals;
using testing::Contains;
using testing::IsEmpty;

// The tests take the MC library's place.
MachineDescription withoutLibrary(const std::vector<AxisDescription>& axes = {{.name = "Axis"}})
{
    // All axes given share one drive, so two entries need different channels, as in the test with
    // "Initialised" and "Intact".
    MachineDescription description{.drives = {{.axes = axes}}};
    description.controller.library = false;
    return description;
}

using TaskClassCalls = std::vector<int>;

// Serves both as an installed function and as the library's hook. The size of the vector gives the
// number of calls, its values the class that made them.
void noteCall(i8 taskClass, void* calls)
{
    static_cast<TaskClassCalls*>(calls)->push_back(taskClass);
}

// The flag is read on each call, so the function can be installed and run harmlessly first and be
// made to wait later.
void waitWhenAsked(i8, void* asked)
{
    // A sleep of 0 µs is enough: the call itself counts as waiting, not the time spent.
    if (*static_cast<bool*>(asked))
        RtkSleepTaskUsec(0);
}

// While every write to the FIFO fails, the drive sees no traffic at all. Nothing is requested
// again after the failures are cleared, so boot() succeeds only if the manager keeps trying by
// itself.
TEST(ManagerState, TheBasisInitialisationIsPostedUntilTheFifoTakesIt)
{
    TestMachine machine{withoutLibrary()};
    machine.controller().fail("RtkWriteFifo");
    machine.runFor(5s);
    EXPECT_THAT(machine.drive().log(), IsEmpty());

    machine.controller().clearFailures();
    EXPECT_TRUE(machine.boot());
    const NetGlobalNetwork& network = machine.netGlobal().network;
    EXPECT_EQ(std::tuple(network.requested, network.phase, network.init), std::tuple(1, 90, 1));
}

TEST(ManagerState, WithoutARequestAtStartUpItWaitsForTheAction)
{
    MachineDescription description = withoutLibrary();
    // With this setting the request flag stays 0 and the drive sees no traffic for five seconds,
    // which leaves the action below as the only trigger.
    description.settings.basisInit = 3;
    TestMachine machine{description};
    machine.runFor(5s);
    EXPECT_THAT(machine.drive().log(), IsEmpty());
    EXPECT_EQ(machine.netGlobal().network.requested, 0);

    ASSERT_EQ(machine.action(&machine.netGlobal(), ncNETWORK_CONTROL, ncINIT), ncOK);
    EXPECT_TRUE(machine.boot());
}

TEST(ManagerState, AVariableThatWasOverwrittenAfterTheBindingIsReported)
{
    TestMachine machine{withoutLibrary({{.name = "Initialised"}, {.name = "Intact", .channel = 1}})};
    machine.start();
    // Wipes the whole variable, including what start() has bound to it. The second axis stays
    // untouched and shows that the error goes only to the damaged one.
    machine.axis("Initialised") = {};
    machine.boot();

    EXPECT_EQ(machine.axis("Initialised").message.shown.number, Error{32240});
    EXPECT_EQ(machine.axis("Intact").message.error_count, 0);
}

TEST(NcCycle, CallsTheBeginHookInEveryCycleAlsoDuringTheBasisInitialisation)
{
    TestMachine machine{withoutLibrary()};
    machine.start();
    int calls = 0;
    // The argument goes in before the hook, so that the hook is never installed with a null or
    // foreign pointer.
    ncList().begin_hook_arg = &calls;
    ncList().begin_hook = +[](void* count) { ++*static_cast<int*>(count); };
    const Duration start = machine.controller().now();
    ASSERT_TRUE(machine.boot());
    // A cycle takes 2 ms, so a boot of 1 s would mean 500 calls. The tolerance of 1 covers a cycle
    // that falls on either edge of the measured time.
    EXPECT_NEAR(calls, (machine.controller().now() - start) / 2ms, 1);

    // The hook is looked up anew in each cycle, so clearing the pointer takes effect without a
    // restart.
    ncList().begin_hook = nullptr;
    calls = 0;
    machine.runCycles(3);
    EXPECT_EQ(calls, 0);
}

TEST(IdleTask, ReservesAnObjectAgainstTheLibraryAndReleasesIt)
{
    TestMachine machine{withoutLibrary()};
    ASSERT_TRUE(machine.boot());
    VRD7AXIS_typ& axis = machine.axis("Axis");
    // The action only accepts the request; the object flags are checked one cycle later. Releasing
    // must bring them back to exactly 0.
    for (const auto& [action, flags] : {std::pair{ncSWITCH_ON, 0x80}, std::pair{ncSWITCH_OFF, 0}}) {
        ASSERT_EQ(machine.action(&axis, ncRESERVATION, action), ncOK);
        machine.runCycles(1);
        EXPECT_EQ(axis.header.nc_obj->obj_flags, flags);
    }
}

// Runs each test twice. With the parameter true, a function beyond the manager's own class runs in
// a kernel task of its own, otherwise as a dynamic program.
class TaskClassFunction : public testing::TestWithParam<bool> {
protected:
    TaskClassFunction()
    {
        // One missing function is enough to select kernel tasks, but it has to be hidden before
        // boot().
        if (GetParam())
            machine.controller().hide("_cypDeleteDynamicProg");
        machine.boot();
    }

    // The request's status once it is served.
    u16 install(u8 taskClass, TaskClassCalls& calls) { return install(taskClass, noteCall, &calls); }

    // Submits the request in the controller's context and runs the machine until the status is no
    // longer pending. The request lives in this stack frame, so returning earlier would leave the
    // manager with a dangling pointer. A refused class shows up in the status, not in the result
    // of the submission.
    u16 install(u8 taskClass, void (*function)(i8, void*), void* argument)
    {
        TaskClassFunctionRequest request{.task_class = taskClass, .function = function, .argument = argument};
        auto* const submit = allocate(alloc::parStructAction).as<ParStructActionFunction>();
        machine.controller().call(
            [&] { EXPECT_EQ(submit(&ncList(), &request, &error, ncTASK_CLASS, ncINSTALL_FUNCTION, 0), ncOK); });
        machine.runUntil([&] { return request.status != TaskClassFunctionRequest::pending; });
        return request.status;
    }

    TestMachine machine{withoutLibrary()};
    // Has to follow machine, because members are initialised in the order of their declaration and
    // this one is made from it.
    err_rec& error = machine.controller().make<err_rec>();
};

INSTANTIATE_TEST_SUITE_P(AsKernelTask, TaskClassFunction, testing::Bool());

TEST_P(TaskClassFunction, EachTaskClassCallsItsFirstFunctionUntilTheExit)
{
    TaskClassCalls inNcTask, inSecond, latecomer;
    EXPECT_EQ(install(1, inNcTask), 0);
    EXPECT_EQ(install(2, inSecond), 0);
    EXPECT_EQ(install(2, latecomer), 0);
    EXPECT_EQ(ncList().task_classes[2].tc_cycle_us, 10000u);
    EXPECT_EQ(kernelHas("Vrd7McCycTC2"), GetParam());
    machine.runCycles(1);

    // Drops the calls made while the other installations were being served, so that the counts
    // below cover 20 ms exactly.
    inNcTask.clear();
    inSecond.clear();
    machine.runFor(20ms);
    machine.controller().unload();
    machine.runFor(20ms);
    // In 20 ms a class of 2 ms makes 10 calls and one of 10 ms makes 2. The 20 ms after the unload
    // add none. The second function of class 2 was accepted with status 0, yet is never called.
    EXPECT_EQ(inNcTask, TaskClassCalls(10, 1));
    EXPECT_EQ(inSecond, TaskClassCalls(2, 2));
    EXPECT_THAT(latecomer, IsEmpty());
}

TEST_P(TaskClassFunction, AFailedInstallationIsReportedAndCanBeRepeated)
{
    TaskClassCalls calls;
    EXPECT_EQ(install(7, calls), 1) << "the controller has no such class";
    EXPECT_EQ(error.number, Error{32506});

    // Each variant fails in a step that only it takes, but both report the same error. The failure
    // happens once, so the repetition succeeds.
    machine.controller().fail(GetParam() ? "RtkSetTaskPriority" : "_cypCreateDynamicProgEx", {.times = 1});
    EXPECT_EQ(install(2, calls), 1);
    EXPECT_EQ(error.number, Error{32496});
    EXPECT_EQ(install(2, calls), 0);
}

// A function runs in the work of a cycle, which waits only for the next cycle: a function that waits stops the program.
TEST_P(TaskClassFunction, AFunctionThatWaitsStopsTheProgram)
{
    bool waitsInNcTask = false, waitsInSecond = false;
    EXPECT_EQ(install(1, waitWhenAsked, &waitsInNcTask), 0);
    EXPECT_EQ(install(2, waitWhenAsked, &waitsInSecond), 0);
    machine.runFor(50ms);

    const std::string waits = " must not wait, but calls RtkSleepTaskUsec";
    const bool asKernelTask = GetParam();
    waitsInNcTask = true;
    // The statement of a death test runs in a child process, so the machine in this process does
    // not advance and can be used again below.
    EXPECT_DEATH(machine.runCycles(1), (asKernelTask ? "Vrd7CyclicTC1 in its cycle" : "a program") +
                                           std::string{" of task class Cyclic #1"} + waits);
    // Class 1 runs more often than class 2. If its flag stayed set, it would stop the program
    // first and the message would name the wrong class.
    waitsInNcTask = false;
    waitsInSecond = true;
    EXPECT_DEATH(machine.runFor(20ms), (asKernelTask ? "Vrd7McCycTC2 in its cycle" : "a program") +
                                           std::string{" of task class Cyclic #2"} + waits);
}

// A channel whose cyclic data belong to a library, with the task classes that its two axes ask for.
struct CyclicDataChannel {
    CyclicDataChannel(const char* ofReal, const char* ofVirtual)
        : machine{withoutLibrary({{.name = "Real", .attributes = asking(ofReal)},
                                  {.name = "Virtual", .type = ncV_AXIS, .attributes = asking(ofVirtual)}})}
    {
        machine.start();
        ncList().tc_hook_arg = &calls;
        ncList().tc_hook = noteCall;
        data().cyc_owner_mc = 1;
        machine.boot();
        calls.clear();
        machine.runFor(40ms);
    }

    static Attributes asking(const char* taskClass)
    {
        // A null pointer leaves the attribute out altogether, which differs from giving it an
        // empty value.
        return taskClass != nullptr ? Attributes{{"PLCopen_CyclicData_TaskClass", taskClass}} : Attributes{};
    }

    CycDataChan& data() { return ncList().p_mod->cyc_data[0]; }

    // Declared before machine and therefore destroyed after it, so the hook's pointer stays valid
    // as long as the machine exists.
    TaskClassCalls calls;
    TestMachine machine;
};

TEST(CyclicDataTaskClass, AnotherClassThanTheManagersGetsATaskThatCallsTheLibrary)
{
    const struct {
        const char* ofReal;
        const char* ofVirtual;
        int taskClass;
        // In 40 ms class 2 with its 10 ms makes 4 calls and class 3 makes 2. No choice and "1"
        // both end as class 0, without a task or a call.
        int callsIn40ms;
    } cases[] = {{nullptr, nullptr, 0, 0}, {"1", nullptr, 0, 0}, {"2", "2", 2, 4}, {nullptr, "3", 3, 2}};
    for (const auto& test : cases) {
        CyclicDataChannel channel{test.ofReal, test.ofVirtual};
        EXPECT_EQ(channel.data().user_input.task_class, test.taskClass);
        EXPECT_EQ(channel.calls, TaskClassCalls(test.callsIn40ms, test.taskClass));
        const std::string notice = "Vrd7McCycTC" + std::to_string(test.taskClass) + ": PLCopen_CyclicData activated";
        // The comparison serves as a count: the notice appears once for a class of its own and not
        // at all for class 0.
        EXPECT_THAT(channel.machine.logbookTexts(), Contains(notice).Times(test.taskClass != 0));
    }
}

TEST(CyclicDataTaskClass, AnInvalidChoiceKeepsTheDriveDown)
{
    const struct {
        const char* ofReal;
        const char* ofVirtual;
        u16 error;
        // Two axes of one channel must not disagree, hence the error for "2" and "3". The value
        // 258 is 256 + 2 and would pass as class 2 if it were cut to 8 bits before the range
        // check.
        u32 info;
    } cases[] = {{"2", "3", 32499, 1}, {"4", nullptr, 32498, 3}, {"-1", nullptr, 32498, 3}, {nullptr, "258", 32498, 3}};
    for (const auto& test : cases) {
        CyclicDataChannel channel{test.ofReal, test.ofVirtual};
        // The message appears at the real axis even when the virtual one made the invalid choice.
        EXPECT_EQ(channel.machine.axis("Real").message.shown, (err_rec{ParId::none, Error{test.error}, test.info}));
        EXPECT_EQ(channel.machine.axis("Real").network.init, 0);
        EXPECT_THAT(channel.calls, IsEmpty());
    }
}

} // namespace
} // namespace vrd7::host
