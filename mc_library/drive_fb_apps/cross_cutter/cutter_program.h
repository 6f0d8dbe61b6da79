// The programme of the cross cutter in the slave's cam automat. Each state couples the knife to the material through
// the cam of the cut (its synchronous phase) behind a compensation that brings the knife round to it:
//
//   0 waiting      at once, at the start position, or as the automat holds it      to 1
//   1 first cut    the compensation of the start                                    to 2
//   2 cut          over the cycle length and one slave period                       to 5, and 5 to 2
//   5 cut          the same, with a slave shift                                     to 2
//   6 correction   over the correction, the slave standing                          to 2, or to 5 at a slave shift
//   3 idle         from a cut: half a slave period                                  to 4, or to 1 to cut again
//   4 idle         the slave stands for a cycle length                              to 4, or to 1 to cut again
// The fourth signal leaves a cut for the idle states and an idle state for the cuts, the second goes to state 6.
#pragma once

#include "mc_library/drive_fb_apps/cross_cutter/cutter_network.h"
#include "mc_library/sync_motion/automat/automat_list.h"

namespace vrd7::mc {

namespace cutter {

constexpr u8 waiting = 0;
constexpr u8 firstCut = 1;
constexpr u8 cut = 2;
constexpr u8 toIdle = 3;
constexpr u8 idle = 4;
constexpr u8 shiftedCut = 5;
constexpr u8 correction = 6;

constexpr AutomatUse automat{.states = 7, .functionMode = 2, .endsLastRun = false};

// The low 15 bits of StartMode.
constexpr u16 startAtOnce = 0;
constexpr u16 startAtPosition = 256;
constexpr u16 startAsHeld = 273; // with the restart command, and state 0's event as the automat holds it

// The cam index of the line, as the input names it.
constexpr u8 lineCam = 253;

} // namespace cutter

// What the block's set-up values make of the programme, in drive units.
struct CutterProgram {
    u16 startMode; // the low 15 bits
    bool running;  // the automat runs under the block
    bool cutting;  // CutEnable, as the block has taken it
    bool correctsThroughState6;
    u8 camIndex; // 1 to 14, or the line
    i32 syncFactor;
    i32 syncSlaveLength;
    i32 startCompensation;
    i32 firstSlaveDistance;
    i32 cycleLength;
    i32 correctedCycleLength;
    i32 correction;
    i32 halfPeriod;
    i32 period;
    i32 pendingShift;
    i32 masterStart;
    u32 startInterval;
    f32 masterMaxSpeed; // as the automat is told
};

// The programme list, after its online-change lock while the automat runs. Before that, a list that sets the
// programme up takes the automat over and the shifts' targets back, which beginProgram() does. False: the pools were
// busy, and the list must be built again in the next call.
bool addCutterProgram(AutomatList& list, FbId id, const CutterProgram& program, ParId master,
                      const CutterNetwork& network);

// What a change of CutEnable sends: a signal while the automat runs (or takes back the signal not yet acted on), else
// the start when the cutter is to cut. `signalledIn` is the state in which the signal went out, none = 222; the
// block keeps the value that this gives once the list has been sent. False: there is nothing to send.
inline constexpr u8 noSignalState = 222;
bool addCutEnableChange(AutomatList& list, const CutterProgram& program, u8 actualState, u8& signalledIn);

} // namespace vrd7::mc
