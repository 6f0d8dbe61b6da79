// What all function blocks have in common. A block is an instance record and a function: set the inputs, call the
// function once in every task cycle, read the outputs.
//
//     static VRD7AXIS_typ conveyor;
//     static MC_Power_typ power{.Axis = &conveyor, .Enable = true};
//     MC_Power(&power);
//
// A fresh instance is all zero. Instances, axes and the data they point at lie below 4 GiB, as static variables do.
//
// A block with `Execute` takes its inputs at the rising edge and works to its end even if Execute falls. `Done`,
// `CommandAborted` and `Error` then stay for as long as Execute does, and for at least one call. A block with `Enable`
// works while that is set. An error is also entered into the axis' error records, where MC_ReadAxisError finds it.
//
// Any block with an axis can report
//   invalidAxis, axisStructureInvalid  the reference is no axis that the NC manager has bound for the library
//   axisChanged                        the reference was changed while the block worked
//   libraryInitFailed                  the library or the axis could not be initialised
//   communicationLost                  the drive has left the network
//
// Positions and distances are in the axis' user units, velocities in units/s and accelerations in units/s^2.
#pragma once

#include "shared/axis.h"

namespace vrd7 {

// The role of a member of an instance. The order of the members is fixed by the interface, so the roles are mixed;
// <vrd7/layouts.def> gives the offset of every member and the size of every record.
template <typename T>
using In = T; // set by the program
template <typename T>
using Out = T; // set by the block
template <typename T>
using Private = T; // the block's memory between calls: leave it alone

using AxisRef = Addr32<VRD7AXIS_typ>;

// The proof that an instance holds one of the library's locks.
enum class Ticket : u8 { none };

// An error record as blocks show it, with the kind of message that its number makes it.
struct ErrorRecord {
    err_rec record;
    ErrorClass type;
    u8 reserved[3];
};

} // namespace vrd7
