// The numbers of a coupling that the slave drive's cam automat runs with a network of the drive's own function blocks:
// the scaling of the master-side values, the cam's master length, the start grid, and the phase that the network
// packs into one word. Pure: no axis and no drive.
#pragma once

#include "mc_library/core/resources/packed_word.h"
#include "shared/convert.h"

#include <cstdint>

namespace vrd7::mc {

// How master-side values come into drive units: by the master axis' unit factor and half its increment, or by 1 and
// 0.5 for a master parameter, which counts in its raw value.
struct MasterScale {
    f32 factor = 1.0F;
    f32 half = 0.5F;

    // Half an increment added whatever the sign, then cut toward zero; nothing for NaN or beyond 32 bits.
    std::optional<i32> biased(f32 value) const { return truncated<i32>((value + half) * factor); }
    // Half away from zero.
    std::optional<i32> rounded(f32 value) const
    {
        return truncated<i32>((value >= 0.0F ? value + half : value - half) * factor);
    }
    // Scaled only, for an instance that compares in real numbers.
    f32 scaled(f32 value) const { return value * factor; }
};

// The cam table id that stands for no cam profile: the automat then runs a line, whose master period is 1.
inline constexpr u8 noCamProfile = 253;

// The master period of a cam times its master factor; nothing when that is not within 1 to 2^31 - 1, as a start grid
// needs a length that a drive position can hold.
constexpr std::optional<i32> camMasterLength(u32 period, i32 factor)
{
    const i64 length = i64{period} * factor;
    if (length < 1 || length > INT32_MAX)
        return std::nullopt;
    return static_cast<i32>(length);
}

// `point`, or when the master has passed it the first of point + length, point + 2 length, ... above the master; cut
// to 32 bits as drive positions are. The length is above 0.
constexpr i32 startAbove(i64 point, i32 length, i32 master)
{
    if (master <= point)
        return static_cast<i32>(point);
    const i64 lengths = (master - point) / length + 1;
    return static_cast<i32>(point + lengths * length);
}

// How far the master at a start is into the cam whose grid begins at `start`: from 0 up to below the length.
constexpr i32 distanceIntoCam(i32 master, i32 start, i32 length)
{
    const i64 rest = (i64{master} - start) % length;
    return static_cast<i32>(rest < 0 ? rest + length : rest);
}

// The fields of the automat's status that the network's BIT instance packs into one word.
inline constexpr PackedField camTypeField{1, 0};
inline constexpr PackedField statusField{3, 6};
inline constexpr PackedField stateField{255, 8};

// What the word says: the cam type (1 while the state compensates), the automat's status and its state.
struct AutomatPhase {
    static constexpr u8 standby = 1;
    static constexpr u8 running = 3;

    u8 camType = 0;
    u8 status = 0;
    u8 state = 0;

    static constexpr AutomatPhase of(u16 word)
    {
        return {camTypeField.of(word), statusField.of(word), stateField.of(word)};
    }
};

// The phase of a coupling of four states: 0 waits, 1 leads in by a compensation or an entry cam, 2 runs the cam, 3
// leads out.
struct CamPhase {
    bool standby = false;
    bool inLeadIn = false;
    bool inCam = false;
    bool inLeadOut = false;

    bool inSync() const { return inLeadIn || inCam || inLeadOut; }
    bool operator==(const CamPhase&) const = default;
};

// A lead-in compensation already runs the cam within it, so that state then counts as the cam too.
constexpr CamPhase camPhaseOf(AutomatPhase phase, bool hasEntryCam)
{
    constexpr u8 leadIn = 1;
    constexpr u8 cam = 2;
    constexpr u8 leadOut = 3;
    const bool running = phase.status == AutomatPhase::running;
    const bool compensates = phase.camType == 1;
    const bool inEntry = running && phase.state == leadIn;
    const bool inMain = running && phase.state == cam && !compensates;
    return {.standby = phase.status == AutomatPhase::standby,
            .inLeadIn = inEntry && compensates != hasEntryCam,
            .inCam = inMain || (inEntry && !compensates && !hasEntryCam),
            .inLeadOut = running && phase.state == leadOut};
}

} // namespace vrd7::mc
