// The program of the cam transition coupling in the slave's cam automat. The slave waits in state 0 for the start,
// leads in (1), runs the cam (2), compensates between cycles (5), leads out at an exit (3) and waits out the rest of
// the master interval (4), then takes the next start in state 6:
//
//   0 waiting     the start: to 6 with a lead-in, else to 1      the start position, or an exit: stay
//   6 line        at its end, to 1
//   1 lead-in     an exit: to 3 with a lead-out, else to 0       at its end: to 2, or 7 with a follow-up distance
//   2 cam         an exit: likewise                              the signal: to 5
//   5 compensate  an exit: likewise                              at its end: to 2
//   3 lead-out    at an exit of the network, to 4, or to the next start when the distances fill whole intervals
//   4 line        over the master interval, then to 6
#pragma once

#include "mc_library/drive_fb_apps/cam_transition/transition_network.h"
#include "mc_library/sync_motion/automat/automat_list.h"

namespace vrd7::mc {

// What the inputs make of the program, in drive increments.
struct TransitionProgram {
    u8 options;   // bit 0: compensate between cycles; bit 1: lead in; bit 2: lead out
    u16 camIndex; // of the cam table, or the line
    i32 masterFactor;
    i32 slaveFactor;
    i64 camPeriod;      // the master period of the cam
    i32 masterInterval; // at least 1
    i32 leadInCamPosition;
    i32 leadInMaster;
    i32 leadInSlave;
    i32 leadOutMaster;
    i32 leadOutSlave;
    i32 cycleMaster; // the compensation between cycles
    i32 cycleSlave;
    i32 appliedCycleMaster; // the compensation in force before an update
    i32 appliedCycleSlave;
    i32 followUpSlave;

    bool compensatesCycles() const { return (options & 1U) != 0; }
    bool leadsIn() const { return (options & 2U) != 0; }
    bool leadsOut() const { return (options & 4U) != 0; }
};

// The common part's values that come from the master.
struct TransitionStart {
    i32 position;
    u32 interval;
    f32 maxMasterSpeed;
};

namespace transition {

// The states of the program.
constexpr u8 waiting = 0;
constexpr u8 leadIn = 1;
constexpr u8 inCam = 2;
constexpr u8 leadOut = 3;
constexpr u8 restOfInterval = 4;
constexpr u8 compensating = 5;
constexpr u8 nextStart = 6;
constexpr u8 followUp = 7; // not programmed: a positive follow-up distance leads there

constexpr AutomatUse automat{.states = 7, .functionMode = 2};

} // namespace transition

// After beginProgram() and follow(): the common part, then every state. The start command is the block's.
void addTransitionProgram(AutomatList& list, const TransitionProgram& program, const TransitionStart& start,
                          const TransitionNetwork& network);

// An update of the running program under the parameter lock. False: nothing changed, and nothing was added.
bool addTransitionUpdate(AutomatList& list, const TransitionProgram& program);

// A new master factor, as mode 1 follows the master's speed. False: nothing changed, and nothing was added.
bool addTransitionFactors(AutomatList& list, const TransitionProgram& program);

} // namespace vrd7::mc
