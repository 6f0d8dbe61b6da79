// The NC test takes an axis over and gives it back.
//
// In copy mode the manager then works on a copy of the axis record, which `nc_test.record` names. The program's
// variable stands still, showing "switching", and the actions of the motion libraries are answered with busy. In
// direct mode the tool shares the variable with the program, and each change of state merely takes four seconds.
#pragma once

#include "nc_manager/objects/records.h"
#include "shared/hand_over.h"

namespace vrd7::man {

inline bool is_taken_over(const nc_obj& axis)
{
    return (observe(axis.obj_flags) & nc_obj::takenByNcTest) != 0;
}

struct exclusive_step {
    bool action_may_follow = true;              // in this pass
    record_switch wanted = record_switch::none; // for the caller to request, once it has done with the record
};

// Takes the command of an axis as far as it goes without waiting. The axis must not be awaiting a switch.
exclusive_step step_exclusive_command(nc_link_work& work, nc_obj& axis);

} // namespace vrd7::man
