// What the tests of the shift blocks share: a slave geared 3:2 to its master on another drive, ten drive units a unit.
#pragma once

#include "mc_library/core/resources/drive_fb.h"
#include "tests/mc_library/coupling/fixture.h"

namespace vrd7::host {

// Fast enough that a shift of a few units takes a few cycles.
inline MC_QV_Shift_typ shiftBy(VRD7AXIS_typ& axis, f32 value, u16 mode = shiftInTime)
{
    return {.Axis = &axis, .ShiftValue = value, .Velocity = 1000, .Acceleration = 100000, .ShiftMode = mode};
}

struct ShiftRig : Rig {
    using Rig::Rig;

    MC_GearIn_typ& couple()
    {
        auto& coupling = machine.block(MC_GearIn, gear());
        EXPECT_EQ(machine.execute(coupling), done);
        return coupling;
    }

    // How far the slave stands from where the gear alone puts it, in drive units.
    i32 slaveOffset() const { return slave.monitor.position - master.monitor.position * 3 / 2; }

    template <typename Instance>
    Outcome enable(Instance& block)
    {
        block.Enable = true;
        machine.runUntil([&block] { return block.Valid || block.Error; }, 1s);
        return outcomeOf(block);
    }

    // A rising edge of StartShift, held until the generator stands at its target.
    template <typename Instance>
    bool shift(Instance& block)
    {
        block.StartShift = false;
        machine.runCycles(1);
        block.StartShift = true;
        return machine.runUntil([&block] { return (block.ShiftDone && block.ShiftStarted) || block.Error; }, 2s) &&
               !block.Error;
    }

    // Lets Enable fall and waits until the block has stopped the generator.
    template <typename Instance>
    Outcome disable(Instance& block)
    {
        block.Enable = false;
        machine.runCycles(1);
        machine.runUntil([&block] { return !block.Busy; }, 1s);
        return outcomeOf(block);
    }

    // The slave's instance of a drive function block that a block of this id has claimed.
    ParId instanceOf(FbId owner, mc::ZknType type, ParId parameter)
    {
        const mc::ZknSlots slots = mc::ZknFind(recordOf(slave), {owner}, type);
        EXPECT_TRUE(slots.found);
        return instanceParId(parameter, slots.first);
    }

    ParId generator(ParId parameter, FbId owner = FbId::qvOffset)
    {
        return instanceOf(owner, mc::ZknType::mpgen, parameter);
    }

    // The last value of a ParID that the slave's drive was sent.
    std::optional<f64> lastWrite(ParId id) const
    {
        const std::vector<Write> all = drive.writesOf(id);
        return all.empty() ? std::nullopt : std::optional{all.back().number()};
    }
};

struct ShiftTest : testing::Test, ShiftRig {};

} // namespace vrd7::host
