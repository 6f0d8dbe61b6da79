// What every function block promises, over the table of all blocks.
#include "tests/mc_library/contract/block_row.h"

#include <dlfcn.h>

namespace vrd7::host {
namespace {

using testing::Contains;
using testing::Each;
using testing::IsEmpty;

// Holds the registry that the row files fill before main, and runs its blocks through common
// tests. It stores functions instead of rows, and allBlocks calls them anew for each test.
// expectRefusal calls a block by hand with a bad axis reference; afterEachStart starts it on a
// good one and then lets the controller call it in every cycle. The traits of a row drop the
// expectations that do not apply to its block.
std::vector<std::vector<BlockRow> (*)()>& families()
{
    // Built at the first call, so that addBlocks works in whatever order the files' constants are
    // initialized.
    static std::vector<std::vector<BlockRow> (*)()> all;
    return all;
}

std::vector<BlockRow> allBlocks()
{
    std::vector<BlockRow> rows;
    for (const auto family : families())
        std::ranges::copy(family(), std::back_inserter(rows));
    return rows;
}

// Cuts the three characters "FB_" off each text; sizeof counts the terminating zero too, hence the
// 1. "FB_MC_Power" would become "MC_Power", the form dlsym looks for.
const std::map<FbId, std::string> blockNames = {
#define VRD7_FB(id, name, text) {FbId::name, std::string{text}.substr(sizeof "FB_" - 1)},
#include "shared/fb_ids.def"
#undef VRD7_FB
};

MachineDescription threeAxes()
{
    return drivesWithAxes({{.name = "Axis"}, {.name = "Other"}, {.name = "Master"}});
}

// Makes exactly one call and runs no machine cycle, so a refusal has to show in the call that
// caused it.
Outcome call(McMachine& machine, const AnyBlock& block, bool trigger)
{
    *block.trigger = trigger;
    machine.controller().callAs(machine.ncTaskClass(), block.call);
    return block.outcome();
}

// The error stays for as long as the trigger does, and not beyond.
void expectRefusal(McMachine& machine, const BlockRow& row, AxisRef reference, Error error)
{
    const AnyBlock block = row.make(machine);
    if (block.axis == nullptr)
        return;
    *block.axis = reference;
    EXPECT_EQ(call(machine, block, true), error);
    EXPECT_EQ(call(machine, block, true), error);
    // Such a block keeps its error for one call after the trigger has fallen, and goes idle in the
    // next.
    if (row.traits.showsResultOnceMore) {
        EXPECT_EQ(call(machine, block, false), error);
    }
    EXPECT_EQ(call(machine, block, false), idle);
}

TEST(AllBlocks, HaveARow)
{
    const std::vector<BlockRow> rows = allBlocks();
    for (const auto& [id, name] : blockNames) {
        const bool exported = dlsym(RTLD_DEFAULT, name.c_str()) != nullptr;
        // A count catches a block listed twice as well as a missing one. An id whose function is
        // not in the process must have no row.
        EXPECT_EQ(std::ranges::count(rows, id, &BlockRow::id), exported ? 1 : 0) << name;
    }
}

TEST(AllBlocks, DoNothingWhenFresh)
{
    McMachine machine{threeAxes()};
    machine.readyAxis();
    for (const BlockRow& row : allBlocks()) {
        const AnyBlock block = row.makeFresh(machine);
        machine.controller().callAs(machine.ncTaskClass(), block.call);
        // Compares all bytes of the block, so an output or internal field that a call without
        // trigger touches is noticed.
        EXPECT_THAT(ByteVector(block.bytes.begin(), block.bytes.end()), Each(0)) << blockNames.at(row.id);
    }
    machine.runCycles(5);
    EXPECT_THAT(machine.drive().writes(), IsEmpty());
}

TEST(AllBlocks, RefuseWhatIsNoAxis)
{
    McMachine machine{threeAxes()};
    machine.readyAxis("Master");
    // Has the contents of a ready axis but another address, and must be refused for that. The
    // zeroed variable below fails earlier, by its structure.
    VRD7AXIS_typ copy = machine.readyAxis();
    VRD7AXIS_typ unbound{};
    for (const BlockRow& row : allBlocks()) {
        SCOPED_TRACE(blockNames.at(row.id));
        if (row.traits.needsAxis)
            expectRefusal(machine, row, nullptr, Error::invalidAxis);
        expectRefusal(machine, row, &copy, Error::invalidAxis);
        expectRefusal(machine, row, &unbound, Error::axisStructureInvalid);
        if (!row.traits.takesManager)
            expectRefusal(machine, row, AxisRef::fromBits(0xFFFFFFFF), Error::invalidAxis);
    }
}

TEST(AllBlocks, ReportALibraryThatHasNotStarted)
{
    MachineDescription description = threeAxes();
    description.controller.manager = false;
    McMachine machine{description};
    // Even the genuine axis variable is refused here, so the test starts the machine without
    // waiting for a ready axis.
    machine.start();
    for (const BlockRow& row : allBlocks()) {
        SCOPED_TRACE(blockNames.at(row.id));
        expectRefusal(machine, row, &machine.axis("Axis"), Error::libraryInitFailed);
    }
}

// Starts each block on a ready axis, lets the program spoil the axis, and hands the block to the check.
void afterEachStart(const std::function<void(McMachine&, const BlockRow&, const AnyBlock&)>& check)
{
    for (const BlockRow& row : allBlocks()) {
        SCOPED_TRACE(blockNames.at(row.id));
        // A new machine for each block keeps locks, error records and state words from reaching
        // the next one.
        McMachine machine{threeAxes()};
        const AnyBlock block = row.make(machine);
        if (block.axis == nullptr)
            continue;
        machine.readyAxis("Master");
        VRD7AXIS_typ& axis = machine.readyAxis();
        if (row.traits.prepare)
            row.traits.prepare(machine, axis);
        *block.axis = &axis;
        const Outcome started = call(machine, block, true);
        if (row.traits.refusesAtOnce)
            EXPECT_EQ(started.kind, Outcome::failed);
        else
            EXPECT_TRUE(started == busy || started == done) << testing::PrintToString(started);
        // The first call was made by hand; from here on runCycles calls the block.
        machine.controller().addProgram(machine.ncTaskClass(), block.call);
        check(machine, row, block);
    }
}

TEST(AllBlocks, NoticeAChangedAxisAndLeaveNoLockBehind)
{
    afterEachStart([](McMachine& machine, const BlockRow& row, const AnyBlock& block) {
        VRD7AXIS_typ& axis = machine.axis("Axis");
        *block.axis = &machine.axis("Other");
        machine.runCycles(100);
        if (row.traits.noticesChangedAxis) {
            EXPECT_EQ(block.outcome(), Error::axisChanged);
            // The record belongs to the axis the block was started on, not to the one it was moved
            // to.
            EXPECT_THAT(machine.takeErrorRecords(axis), Contains(err_rec{{}, Error::axisChanged, raw(row.id)}));
        }
        *block.axis = nullptr;
        *block.trigger = false;
        // With neither axis nor trigger, the block has these cycles to finish and give back its
        // locks, on the master as well.
        machine.runCycles(200);
        EXPECT_THAT(heldLocks(axis), IsEmpty());
        EXPECT_THAT(heldLocks(machine.axis("Master")), IsEmpty());
    });
}

TEST(AllBlocks, SurviveAnAxisVariableThatIsOverwritten)
{
    afterEachStart([](McMachine& machine, const BlockRow&, const AnyBlock& block) {
        // The block's reference stays the same here; only the variable behind it loses its object.
        machine.axis("Axis").header.nc_obj = nullptr;
        machine.runCycles(20);
        EXPECT_EQ(block.outcome(), Error::axisStructureInvalid);
    });
}

} // namespace

// Returns true merely so that a constant can be initialized by the call.
bool addBlocks(std::vector<BlockRow> (*rows)())
{
    families().push_back(rows);
    return true;
}

} // namespace vrd7::host
