// What the gear blocks share. Their automat waits in state 0, brings the slave to the ratio in state 1 and keeps it
// there in state 2; none of the states has a cam of the table.
#pragma once

#include "mc_library/sync_motion/coupling/coupling.h"
#include "mc_library/sync_motion/coupling/gear_arithmetic.h"

namespace vrd7::mc {

enum GearState : u8 { gearWaiting, gearEntering, gearEngaged };

inline constexpr AutomatUse gearAutomat{.states = 3, .functionMode = 2};

template <typename Record, typename Steps>
struct Gear : Coupling<Record, Steps> {
    using Base = Coupling<Record, Steps>;
    using Base::Base, Base::fb, Base::axis, Base::master, Base::followed;
    using typename Base::Next;

    // Takes `master_max_speed` and the two factors from the inputs, or answers what is wrong with them. An axis master
    // is taken to be as fast as its limit, whatever the program says.
    Error latchRatio()
    {
        fb.master_max_speed = followed().rateToDrive(fb.MasterMaxVelocity);
        if (followed().runsBackward())
            return Error::invalidMasterSpeed;
        if (fb.RatioDenominator == 0)
            return Error::invalidInput;
        return scaleRatio(followed().isAxis() ? master.dynamicLimits().speed_pos : fb.master_max_speed);
    }

    // The two factors for a master that runs at most at `masterSpeed`, in drive units a second.
    Error scaleRatio(f32 masterSpeed)
    {
        const std::optional<GearFactors> factors =
            CalculateGearFactors(axis->mc_node->rate_factor, masterSpeed, fb.RatioDenominator, fb.RatioNumerator);
        if (!factors)
            return Error::invalidMasterSpeed;
        fb.master_factor = factors->master;
        fb.slave_factor = factors->slave;
        return Error::none;
    }

    // The watch of a running gear, which has no end of its own: the slave's drive is moving until the gear is ended,
    // also while the master stands. An automat that has ended on a drive without movement, while another block has
    // claimed the slave, was ended at the head of that block's list; should the drive refuse a later entry, that block
    // never takes the slave, and the gear must give it up itself. `checks` as for endOfCoupling().
    std::optional<Next> endOfGear(PairCheck checks = stillLinked)
    {
        if (const auto end = this->endOfCoupling(checks, true))
            return end;
        if (this->automatState() != autEnd || axis.isMoving() || axis.isClaimedBy(this->id, fb.move_no))
            return std::nullopt;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return Base::endCall;
        if (axis.isOwnedBy(this->id, fb.move_no))
            endCoupling(axis);
        return this->loseSlave();
    }

    Next readAutomatState(Steps next)
    {
        return this->setUpReads({{axis.parIds().autActualState, 1, &fb.state_off}}, next);
    }

    AutCommonValue maxMasterSpeed() const
    {
        return aut::maxMasterSpeed(followed().maxSpeedForAutomat(fb.master_max_speed));
    }
    AutStateValue masterFactor() const { return aut::masterFactor(fb.master_factor); }
    AutStateValue slaveFactor() const { return aut::slaveFactor(fb.slave_factor); }
};

} // namespace vrd7::mc
