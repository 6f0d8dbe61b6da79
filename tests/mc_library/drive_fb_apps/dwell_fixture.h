// The dwell cam couplings on a master of node 1 and a slave of node 2, ten drive units a unit.
#pragma once

#include "tests/mc_library/coupling/fixture.h"

namespace vrd7::host {

using testing::Contains;
using testing::Field;
using testing::Not;

// The first instances of a type that a channel gives out are its last slots.
constexpr u16 slot(u16 ofTypeParId, u8 fromTop)
{
    return static_cast<u16>(ofTypeParId + 7 - fromTop);
}

struct DwellTest : CouplingTest {
    using CouplingTest::CouplingTest;

    // Enabled, until the block has the slave or fails.
    template <typename Instance>
    Instance& enable(void (*function)(Instance*), const Instance& inputs)
    {
        auto& block = machine.block(function, inputs);
        enable(block);
        return block;
    }

    template <typename Instance>
    void enable(Instance& block)
    {
        block.Enable = true;
        machine.runUntil([&block] { return block.Active || block.Error || block.CommandAborted; }, 2s);
    }

    // Lets Enable fall, and waits until the block is idle.
    template <typename Instance>
    Outcome disable(Instance& block)
    {
        block.Enable = false;
        machine.runUntil([&block] { return !block.Busy; }, 5s);
        return outcomeOf(block);
    }

    // The writes from the first of one ParID up to the first of another.
    std::vector<Write> writesBetween(u16 first, u16 end) const
    {
        std::vector<Write> all = writesFrom(first);
        return {all.begin(), std::ranges::find(all, ParId{end}, &Write::parId)};
    }

    // Runs until the block shows an error, and tells whether the slave stood by then.
    template <typename Instance>
    bool stoodBeforeError(const Instance& block)
    {
        bool moving = true;
        machine.runUntil(
            [&] {
                moving = slaveModel.isMoving();
                return block.Error;
            },
            5s);
        return block.Error && !moving;
    }

    // Moves the slave so that a halt has something to stop.
    void runSlave()
    {
        auto& move = machine.block(MC_MoveVelocity, moveAt(slave, 10));
        machine.execute(move);
        machine.release(move);
    }
};

} // namespace vrd7::host
