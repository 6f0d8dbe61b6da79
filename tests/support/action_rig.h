// The fixture for tests of plain NC actions: a booted drive with a real and a virtual axis, and no MC library that
// would send actions of its own.
#pragma once

#include "shared/par_list.h"
#include "tests/support/list_roads.h"
#include "tests/support/manager_view.h"
#include "tests/support/test_machine.h"

namespace vrd7::host {

// Task classes to submit from.
inline constexpr u32 ncClass = 1;
inline constexpr u32 slowClass = 2;

// A caller's parameter list with entries of the MC library's format.
struct TestList {
    ParListHeader header{.format = ParListFormat::plain};
    ParListEntry entries[16]{};

    TestList(const std::vector<Write>& writes, u16 flags = 0);
    TestList(const TestList&) = delete;
};

class ActionRig {
public:
    explicit ActionRig(ListRoad road = ListRoad::roundTrips);

    TestMachine machine;
    Drive& drive = machine.drive();
    VRD7AXIS_typ& axis = machine.axis("Real");
    VRD7AXIS_typ& virtualAxis = machine.axis("Virtual");

    // Lets the commands behave as they do for a motion library.
    void pretendLibrary() { objectOf(axis).mod().mc_lib_mode = man::motion_library::mc; }

    // Runs until no command is queued on the drive.
    void settle();
    // Submits an action until it is accepted, and settles.
    void perform(VRD7AXIS_typ& record, u16 subject, u16 action);
    void performList(ParListHeader& header, u16 action = ncINIT);
    // Initialises both axes and switches them on.
    void makeReady();

    // The numbers of the ParIDs written since the drive's log was cleared.
    std::vector<int> writtenIds() const;
};

class ActionTest : public testing::Test, public ActionRig {};

class ActionTestOnRoads : public testing::TestWithParam<ListRoad>, public ActionRig {
protected:
    ActionTestOnRoads() : ActionRig{GetParam()} {}
};

} // namespace vrd7::host
