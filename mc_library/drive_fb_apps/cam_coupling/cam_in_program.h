// The cam automat's program of the extended cam coupling, in four states: 0 waits for the start, 1 leads into the cam
// by a compensation or an entry cam, 2 runs the cam, 3 leads out by a compensation or an exit cam. What the modes
// change:
//
//   mode         0    2    4    6    7    11
//   starts in    0    0    0    0    2    2      (7 and 11 at the master's place within the cam)
//   leads in     -    1    -    1    -    -
//   leads out    -    -    3    3    -    3
#pragma once

#include "mc_library/drive_fb_apps/cam_coupling/cam_in_network.h"
#include "mc_library/sync_motion/automat/automat_list.h"

#include <algorithm>

namespace vrd7::mc {

namespace camIn {

inline constexpr u8 waiting = 0;
inline constexpr u8 leadIn = 1;
inline constexpr u8 cam = 2;
inline constexpr u8 leadOut = 3;

inline constexpr u16 modes[] = {0, 2, 4, 6, 7, 11};

constexpr bool isMode(u16 mode)
{
    return std::ranges::find(modes, mode) != std::end(modes);
}
constexpr bool startsInCam(u16 mode)
{
    return mode == 7 || mode == 11;
}
constexpr bool leadsIn(u16 mode)
{
    return mode == 2 || mode == 6;
}
constexpr bool leadsOut(u16 mode)
{
    return mode == 4 || mode == 6 || mode == 11;
}

} // namespace camIn

// The drive's cam data index: a profile of the cam table, or none.
inline constexpr u16 camInLine = 0xFFFF;
inline constexpr u16 camInCompensationOnly = 0xFFFE;

// The program takes no axis: the start follows in a list of its own, and wants the slave at rest or cammed.
inline constexpr AutomatUse camInAutomat{.states = 4, .functionMode = 2, .endsLastRun = false, .takesAxis = false};

struct CamInCam {
    u16 index;
    i32 masterFactor;
    i32 slaveFactor;
};

// All in drive units.
struct CamInProgram {
    u16 mode;
    CamInCam main;
    std::optional<CamInCam> entry;
    std::optional<CamInCam> exit;
    i32 leadInMasterDistance;
    i32 leadInSlaveDistance;
    i32 leadInCamPosition;
    i32 leadOutMasterDistance;
    i32 leadOutSlaveDistance;
    i32 start;  // of the first cam cycle, or of the way into it
    i32 length; // the cam's master length, the start interval
    f32 maxMasterSpeed;
};

// Behind beginProgram() and follow(): the common part, the four states and the reset of the signals.
void addCamInProgram(AutomatList& list, const CamInProgram& program);

// What an update changes in a running coupling, between the lock entries; `idle` is the automat's last read status
// of 0, and the two distances are those of the network. False, and nothing is to be sent: the drive has it all. A
// coupling whose network arms its exit always has something to send.
bool addCamInUpdate(AutomatList& list, const CamInProgram& program, bool idle, const CamInNetwork& network,
                    const CamInNetworkValues& values);

// The commands, one to a list. `exitByNetwork`: an exit position above 0 and no exit cam, so that in the modes that
// lead out the network sets the exit signal there.
void addCamInExit(AutomatList& list, u16 mode, bool exitByNetwork, const CamInNetwork& network);
void addCamInRestart(AutomatList& list);
// `distance`: the master's place within the cam at the start; `coupled`: the automat leads the slave already, and
// takes the signals without a new start.
void addCamInStart(AutomatList& list, u16 mode, i32 distance, bool exitByNetwork, bool coupled,
                   const CamInNetwork& network);

} // namespace vrd7::mc
