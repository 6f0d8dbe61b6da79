// The PLCopen parameters by number: where a read finds each, which drive parameter holds it, how a write reaches it,
// and which values of the axis record mirror it in drive units. The parameter blocks and the refresh after an init of
// the limits or the basis movements work from this one table.
#pragma once

#include "mc_library/core/axis/axis_view.h"

namespace vrd7::mc {

// The numbers by which programs name the parameters.
enum class PlcopenNumber : i16 {
    commandedPosition = 1,
    swLimitPos = 2,
    swLimitNeg = 3,
    enableLimitPos = 4,
    enableLimitNeg = 5,
    enablePosLagMonitoring = 6,
    maxPositionLag = 7,
    maxVelocitySystem = 8,
    maxVelocityAppl = 9,
    actualVelocity = 10,
    commandedVelocity = 11,
    maxAccelerationSystem = 12,
    maxAccelerationAppl = 13,
    maxDecelerationSystem = 14,
    maxDecelerationAppl = 15,
    maxJerk = 16,
    velocityOverride = 1000,
    basisSpeedPos = 1001,
    basisSpeedNeg = 1002,
    basisAccelPos = 1003,
    basisDecelPos = 1004,
    basisAccelNeg = 1005,
    basisDecelNeg = 1006,
    units = 1007,
    period = 1008,
    shortestWayWindow = 1009,
    positionInterpolation = 1010,
    speedInterpolation = 1011,
    dynOption = 1012,
    stopIndex = 1013,
    ignoreSwEnds = 1014,
    driveAccelTorque = 1015,
    halfEncoderRange = 1016,
    driveCycle = 1017,
    cyclicDataPeriod = 1018,
    configUnits = 1019,
    configPeriod = 1020,
};

enum class PlcopenType : u8 { real, boolean };

// Where a read finds the value.
enum class ReadFrom : u8 {
    record,         // the library's records
    realAxisRecord, // the same, but only a real axis has the value
    network,        // the same, once the drive is on the network; a drive on CAN has none
    drive,          // the drive, once per enabling of the reader
};

// How a write reaches its place.
enum class WriteAs : u8 {
    none,         // not writable
    position,     // the entry gets the rounded position
    rate,         // each entry gets Value × units
    joltTime,     // the entry gets the time in which the acceleration of parameter 13 reaches Value
    ignoreSwEnds, // the entry gets the rounded byte
    override,     // no drive traffic: the record and the axis record's override word
    library,      // no drive traffic: the record, after the test of `store`
};

// Which refresh takes a mirrored value anew from the axis record.
enum class MirrorGroup : u8 { none, limits, basisMove };

// A value that the axis record holds in drive units, and the PLCopen values that follow it.
struct Mirror {
    MirrorGroup group = MirrorGroup::none;
    f32& (*value)(PlcopenParameters&) = nullptr;
    f32& (*system)(PlcopenParameters&) = nullptr; // the system limit that a write of the value sets too
    f32& (*rate)(VRD7AXIS_typ&) = nullptr;        // a positive rate, or the only one
    f32& (*negative)(VRD7AXIS_typ&) = nullptr;    // that a write sets together with it
    i32& (*position)(VRD7AXIS_typ&) = nullptr;
    f32& (*shadow)(McObj&) = nullptr; // what the move engine last sent: the manager updates it with the write
};

struct PlcopenParameter {
    PlcopenNumber number;
    PlcopenType type = PlcopenType::real;
    ReadFrom read = ReadFrom::record;
    f32 (*value)(const McObj&) = nullptr; // what a read shows, a BOOL as 0 or 1; of a drive read, the answer
    ParId McParIdTab::*entry = nullptr;   // an axis kind that has no such drive parameter has no such PLCopen one
    WriteAs write = WriteAs::none;
    ParId McParIdTab::*negative = nullptr; // the drive parameter of the negative direction, which a write sets too
    // Of a library parameter: false when the value is out of range; nothing is stored then.
    bool (*store)(AxisView, f32 value) = nullptr;
    Mirror mirror = {};

    bool exists(AxisView axis) const { return entry == nullptr || axis.parIds().*entry != ParId::none; }
};

// Null for a number that is not in the table.
const PlcopenParameter* findPlcopenParameter(i16 number);

// The rows of the table.
std::span<const PlcopenParameter> plcopenParameters();

// The rounded value of the library's byte parameters, (Value + 0.5) cut toward zero; nothing when it is no byte.
std::optional<u8> roundedByte(f32 value);

} // namespace vrd7::mc
