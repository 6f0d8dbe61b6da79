// What the drive's holding brake understands.
#pragma once

#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/list_transaction.h"

#include <vrd7/brake.h>

namespace vrd7::mc {

// The values of the brake's command parameter.
enum class BrakeCode : u16 {
    startTest = 1,
    apply = 258,
    release = 259,
};

constexpr u16 brakeCommandCode(BrakeCommand command)
{
    return raw(command == BrakeCommand::apply ? BrakeCode::apply : BrakeCode::release);
}

// The bits of the brake's status parameter.
namespace brakeStatus {
inline constexpr u16 released = 0x4;
inline constexpr u16 testRuns = 0x8;
inline constexpr u16 testFailed = 0x10;
} // namespace brakeStatus

} // namespace vrd7::mc
