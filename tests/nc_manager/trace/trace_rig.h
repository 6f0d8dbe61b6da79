// Three booted drives, the user's trace object and a file device, and the checks that nothing is left behind.
#pragma once

#include "shared/multi_ax_trace.h"
#include "shared/text.h"
#include "tests/support/manager_access.h"
#include "tests/support/manager_view.h"
#include "tests/support/test_machine.h"

#include <filesystem>
#include <fstream>

namespace vrd7::host {

// Boots a simulated machine of three drives and gives tests one trace object with which to record,
// save and load. A test fills trace.config and trace.data_object, sends a command through the
// machine, and lets it run until the command slot is free, the trace has ended, or done or error
// shows. The members depend on each other in the order of their declaration, so they must not be
// reordered. The destructor then checks that no error record, active trace, taken slot, open file
// or extra memory block remains.
class TraceTest : public testing::Test {
protected:
    ~TraceTest() override
    {
        // A test that provokes errors must take them itself, through takeErrors or outcome, or it
        // fails here.
        EXPECT_THAT(takeErrors(), testing::IsEmpty());
        EXPECT_EQ(list.mutrc.active, man::active_trace::none);
        for (const man::nc_obj& object : list.objects())
            EXPECT_FALSE(object.cmd.taken) << "node " << +object.mod().node_nr << ", type " << object.obj_type;
        EXPECT_EQ(controller.openFileCount(), 0U);
        EXPECT_EQ(controller.allocatedBlockCount(), blocksAtStart_);
    }

    // A tenth of a second at the bus cycle, started at once.
    void configure(const std::vector<TracePoint>& points)
    {
        trace.config = {.recording_time = 0.1F, .sampling_time = 0.002F};
        // The points go in after the assignment above, which replaces the whole configuration and
        // so clears points, trigger and delay of an earlier call.
        std::copy(points.begin(), points.end(), trace.config.points);
    }

    void aimAt(TraceTarget target, std::string_view name, TraceFormat format = TraceFormat::binary)
    {
        trace.data_object.target = target;
        trace.data_object.format = format;
        copyText(trace.data_object.name, name);
        copyText(trace.data_object.device, "Disk");
    }

    // Runs until the command has given its slot back.
    void command(u16 action, u16 subject = ncPARAMETER_TRACE) { commandOn(trace, action, subject); }
    void commandOn(ncMULTI_AX_TRACE& record, u16 action, u16 subject = ncPARAMETER_TRACE)
    {
        EXPECT_EQ(machine.action(&record, subject, action), ncOK);
        const auto& object = objectOf(record);
        // A free slot means only that the command is over. The trace it started may still run,
        // which is what awaitEnd waits for.
        EXPECT_TRUE(machine.runUntil([&] { return !object.cmd.taken; })) << "the command does not end";
    }

    void awaitEnd()
    {
        EXPECT_TRUE(machine.runUntil([&] { return list.mutrc.active == man::active_trace::none; }))
            << "the trace does not end";
    }

    // Runs until the data object shows done or error, and gives the one error record that stands there by then.
    err_rec outcome()
    {
        const TraceDataObject& shown = trace.data_object;
        EXPECT_TRUE(machine.runUntil([&] { return shown.done != 0 || shown.error != 0; })) << "neither done nor error";
        const err_rec first = trace.message.shown;
        EXPECT_EQ(shown.error != 0, first.number != Error::none);
        // The wait ends when either flag is set, so this fails if both show 1.
        EXPECT_NE(shown.done, shown.error);
        EXPECT_LE(takeErrors().size(), 1U);
        return first;
    }

    err_rec outcomeOf(u16 action, u16 subject = ncPARAMETER_TRACE)
    {
        EXPECT_EQ(machine.action(&trace, subject, action), ncOK);
        return outcome();
    }

    std::vector<err_rec> takeErrors() { return machine.takeErrorRecords(&trace, trace.message); }

    std::string file(const std::string& name) const
    {
        std::ifstream stream{directory / name, std::ios::binary};
        // A file that cannot be opened reads as an empty string, so compare with content that is
        // not empty.
        return {std::istreambuf_iterator<char>{stream}, {}};
    }

    static err_rec errorOf(Error number, u32 info = 0) { return {ParId::none, number, info}; }
    static constexpr err_rec done{};

    TestMachine machine{description()};
    Controller& controller = machine.controller();
    // Booting is an initialiser because the trace object and the axis references below are fetched
    // from the running system.
    const bool booted = machine.boot();
    man::nc_list& list = managerList();
    ncMULTI_AX_TRACE& trace = *allocate(alloc::multiAxisTrace).as<ncMULTI_AX_TRACE>();
    VRD7AXIS_typ& feed = machine.axis("Feed");
    VRD7AXIS_typ& master = machine.axis("Master");
    VRD7AXIS_typ& knife = machine.axis("Knife");
    VRD7AXIS_typ& lift = machine.axis("Lift");
    VRD7AXIS_typ& winder = machine.axis("Winder");
    const std::filesystem::path directory = controller.addFileDevice("Disk");

private:
    static MachineDescription description()
    {
        MachineDescription described{
            .drives = {{.node = 1, .axes = {{.name = "Feed"}, {.name = "Master", .type = ncV_AXIS}}},
                       {.node = 2, .axes = {{.name = "Knife"}, {.name = "Lift", .channel = 1}}},
                       {.node = 3, .axes = {{.name = "Winder"}}}}};
        described.controller.library = false;
        return described;
    }

    // Declared last, so that the blocks taken by booting and by the trace object belong to the
    // baseline.
    const std::size_t blocksAtStart_ = controller.allocatedBlockCount();
};

} // namespace vrd7::host
