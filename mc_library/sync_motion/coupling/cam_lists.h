// The three lists of MC_CamIn. Its automat waits for the master in state 0 and repeats the cam in state 1. States 2 and
// 3 are for a cam that replaces it for a last pass: 2 runs it forwards, and 3 when the master backs out of 2.
#pragma once

#include "mc_library/sync_motion/automat/automat_list.h"
#include "mc_library/sync_motion/coupling/master.h"

#include <vrd7/coupling.h>

namespace vrd7::mc {

enum CamState : u8 { camWaiting, camRepeating, camLastPass, camBeforeLastPass };

inline constexpr AutomatUse camAutomat{.states = 4, .functionMode = 1};

// Moves the slave to where the cam begins.
void addCamPositioning(ListBuilder& list, const MC_CamIn_typ& cam, AxisView slave);

// All that follows the take-over and the master source, the start last.
void addCamProgram(AutomatList& list, const MC_CamIn_typ& cam, MasterView master, AxisView slave);

// Puts the instance's cam into the running automat, from the end of the present pass on.
void addCamChange(AutomatList& list, const MC_CamIn_typ& cam);

} // namespace vrd7::mc
