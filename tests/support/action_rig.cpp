/*
 * Sets up a booted machine for tests of single NC actions and drives each action to its end. Every
 * action goes through perform(), which submits it and then settles, so the next step finds no
 * command pending. The drive's log is cleared after the setup steps, so that writtenIds() reports
 * what the test itself caused.
 */
#include "tests/support/action_rig.h"

#include "nc_manager/commands/queue.h"

namespace vrd7::host {
namespace {

MachineDescription withoutLibrary()
{
    MachineDescription description{.drives = {{.axes = {{.name = "Real"}, {.name = "Virtual", .type = ncV_AXIS}}}}};
    description.controller.library = false;
    return description;
}

} // namespace

TestList::TestList(const std::vector<Write>& writes, u16 flags)
{
    // The list holds at most 16 writes, the size of entries.
    ParListEntry* entry = entries;
    for (const Write& write : writes) {
        entry->par_id = write.parId;
        entry->length = copyBytes(entry->value, write.data);
        ++entry;
    }
    header.entries = entries;
    // The length counts bytes, not entries: three writes give 3 * sizeof(ParListEntry).
    header.length = writes.size() * sizeof(ParListEntry);
    header.flags = flags;
}

ActionRig::ActionRig(ListRoad road) : machine{onRoad(road, withoutLibrary())}
{
    EXPECT_TRUE(machine.boot());
    // Proves that the description really led the manager to the wanted road; otherwise a test
    // would pass on the wrong one.
    EXPECT_EQ(objectOf(axis).mod().plk.net_cyc.active, road != ListRoad::roundTrips);
    // The first action on a drive also switches its live-sign supervision on; have that out of the way.
    perform(virtualAxis, ncCONTROLLER, ncSWITCH_OFF);
    drive.clearLog();
}

void ActionRig::settle()
{
    const man::nc_mod& mod = objectOf(axis).mod();
    // One cycle runs even if nothing is pending.
    machine.runCycles(1);
    EXPECT_TRUE(machine.runUntil([&] { return !man::commands_pending(mod); })) << "a command does not end";
}

void ActionRig::perform(VRD7AXIS_typ& record, u16 subject, u16 action)
{
    EXPECT_EQ(machine.action(&record, subject, action), ncOK) << "(" << subject << ", " << action << ")";
    settle();
}

void ActionRig::performList(ParListHeader& header, u16 action)
{
    // The record keeps only the header's address, so the header must live until perform() has
    // settled.
    axis.service.data_address = &header;
    perform(axis, ncPARAMETER_LIST, action);
}

void ActionRig::makeReady()
{
    for (VRD7AXIS_typ* record : {&axis, &virtualAxis}) {
        perform(*record, ncGLOBAL, ncINIT);
        perform(*record, ncCONTROLLER, ncSWITCH_ON);
    }
    drive.clearLog();
}

std::vector<int> ActionRig::writtenIds() const
{
    std::vector<int> ids;
    for (const Write& write : drive.writes())
        ids.push_back(toNumber(write.parId));
    return ids;
}

} // namespace vrd7::host
