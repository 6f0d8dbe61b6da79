// The status word that each drive channel sends in every cycle, and how it shows in the axis records.
#pragma once

#include "nc_manager/objects/records.h"

namespace vrd7::man {

// The bits that concern the channel's hardware, and so its real axis.
namespace status_bit {
inline constexpr u32 ref_switch = 1u << 0;
inline constexpr u32 pos_hw_limit = 1u << 1;
inline constexpr u32 neg_hw_limit = 1u << 2;
inline constexpr u32 trigger1 = 1u << 3;
inline constexpr u32 trigger2 = 1u << 4;
inline constexpr u32 enable = 1u << 5;
inline constexpr u32 trace_triggered = 1u << 6;
inline constexpr u32 controller_on = 1u << 8;
inline constexpr u32 homed = 1u << 9;
inline constexpr u32 monitor = 1u << 18;
inline constexpr u32 controller_ready = 1u << 19;
inline constexpr u32 synchronous = 1u << 20;
inline constexpr u32 simulation = 1u << 25;
inline constexpr u32 bit26 = 1u << 26; // for the MC library, which shows it as it stands
} // namespace status_bit

// The bits that the real and the virtual axis each have.
struct axis_status_bits {
    u32 in_position;
    u32 moving;
    u32 stopping;
    u32 sequence_done;
    u32 error;
    u32 warning;

    constexpr u32 error_or_warning() const { return error | warning; }
};

inline constexpr axis_status_bits real_axis_bits{1u << 10, 1u << 11, 1u << 12, 1u << 13, 1u << 16, 1u << 17};
inline constexpr axis_status_bits virtual_axis_bits{1u << 22, 1u << 23, 1u << 24, 1u << 7, 1u << 14, 1u << 15};

inline const axis_status_bits& status_bits_of(const nc_obj& axis)
{
    return axis.is_real_axis() ? real_axis_bits : virtual_axis_bits;
}

// Whether the inputs of this NC cycle came with a new frame from the drive.
enum class frame_age : u8 { fresh, stale };

// Shows the channel's status word in the records of both axes. Under `cs_glvar`, after the channel's commands have made
// their step.
void decode_drive_status(nc_mod& mod, unsigned channel, frame_age age);

} // namespace vrd7::man
