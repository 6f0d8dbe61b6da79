// The cam automat of a drive: a state machine in which each state couples the slave to a master through a cam, and up
// to five events a state lead to another. A program describes a whole automat by an AutData.
#pragma once

#include <vrd7/block.h>

namespace vrd7 {

inline constexpr u8 autStateCount = 15;
inline constexpr u8 autEventCount = 5;
inline constexpr u8 autRelativeStartCount = 4;

// As a next state it ends the automat; as the actual state it says that none runs.
inline constexpr u8 autEnd = 255;

// The cam indexes that name no entry of the cam table.
inline constexpr u16 autLinearCam = 0xFFFF; // a straight line: the slave factor per master factor
inline constexpr u16 autNoCam = 0xFFFE;     // the state is nothing but its compensation

// The drive has more values of these three than are named here.

enum class AutEventType : u8 {
    none = 0,
    startPosition = 10,    // the master has reached its start position, or a multiple of the interval beyond
    stateEnd = 12,         // at once in state 0
    stateEndBackward = 13, // the master leaves the state through its beginning
    parameter1 = 15,       // the first of the parameters that are named as event sources
    signal1 = 91,
    signal2 = 92,
    signal3 = 93,
    signal4 = 94,
};

// When the transition follows its event.
enum class AutEventAttribute : u8 { atOnce = 0, atStateEnd = 12 };

// The transition curve with which a state begins.
enum class AutCompensation : u8 {
    none = 0,
    overDistances = 30, // the slave covers its compensation distance while the master covers its own
    toSpeed = 39,       // the slave ramps to the state's ratio of the master's speed
};

struct AutEventData {
    AutEventType Type;
    AutEventAttribute Attribute;
    i32 Action; // bit 0: values that were changed under the parameter lock take effect with this transition
    u8 NextState;
};

// Master values are in the master's units, or in those of the parameter where a MasterParID applies. Slave values are
// in the slave's units.
struct AutStateData {
    u8 Skip;      // 1: the state is not written
    u16 CamIndex; // 0: the state is not used
    i32 MasterFactor;
    i32 SlaveFactor;
    AutCompensation CompMode;
    f32 CompMasterDistance;
    f32 CompSlaveDistance;
    u16 RepeatCountInit;
    u16 RepeatCount;
    f32 EntryDistance; // of the master within the cam
    u16 UseLimits;     // not 0: the next eight limit the compensation
    f32 MinMasterDistance;
    f32 MinSlaveDistance;
    f32 MaxSlaveDistance;
    f32 MinSlaveSpeed;
    f32 MaxSlaveSpeed;
    f32 MaxSlaveAccel1;
    f32 MaxSlaveAccel2;
    f32 JoltTime;      // s
    ParId MasterParID; // the state's own master
    AutEventData Event[autEventCount];
};

struct AutData {
    static constexpr u8 wholeStartPosition = 0x80; // in StartMode: StartPositionWhole counts

    AxisRef Master;
    f32 StartPosition;
    i32 StartPositionWhole; // in the master's drive units
    f32 StartInterval;
    f32 reserved; // must be 0
    f32 RelativeStartPosition[autRelativeStartCount];
    u8 StartState;
    f32 StartDistance; // of the master within the cam of the start state
    u8 StartMode;
    f32 MaxMasterSpeed;
    ParId MasterParID; // none: the master is the position of `Master`
    ParId AdditiveMasterParID;
    ParId AdditiveSlaveParID;
    ParId SlaveFactorParID;
    ParId EventParID[4];
    ParId SlaveLatchParID;
    AutStateData State[autStateCount];
};

} // namespace vrd7
