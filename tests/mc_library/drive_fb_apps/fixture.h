// Machines for the blocks that build their function out of the drive's own function blocks.
#pragma once

#include "host/drive/units/torque_limiter.h"
#include "tests/mc_library/torque/fixture.h"

namespace vrd7::host {

using testing::Contains;
using testing::Each;
using testing::ElementsAreArray;
using testing::Field;
using testing::IsSubsetOf;
using Input = TorqueLimiter::Input;

// Of the first instances that a channel gives out: the last slot of a type, and the last two.
inline ParId firstInstance(ParId parameter)
{
    return instanceParId(parameter, 7);
}

inline ParId secondToLast(ParId parameter)
{
    return instanceParId(parameter, 6);
}

inline constexpr ParId torqueLimiterParIds[] = {ParId::torqueLimiterMode,
                                                ParId::torqueLimiterAdditiveSource,
                                                ParId::accelTorqueLimitPosSource,
                                                ParId::accelTorqueLimitNegSource,
                                                ParId::decelTorqueLimitPosSource,
                                                ParId::decelTorqueLimitNegSource,
                                                ParId::torqueLimiterFeedForwardSource};

struct LimiterTest : AxisTest {
    explicit LimiterTest(bool inverse = false) : LimiterTest{motorAxis(inverse)} {}

    explicit LimiterTest(MachineDescription description) : AxisTest{std::move(description)}
    {
        // As the drive's own firmware sets the limiter up.
        drive.command(write(ParId::torqueLimiterMode, 1));
        for (const auto& [limit, value] : {std::pair{ParId::maxAccelTorquePos, 11.0},
                                           {ParId::maxAccelTorqueNeg, 12.0},
                                           {ParId::maxDecelTorquePos, 13.0},
                                           {ParId::maxDecelTorqueNeg, 14.0}})
            drive.setValue(limit, value);
        drive.clearLog();
    }

    // What the blocks write to the limiter and to instances, in their order.
    std::vector<Write> limiterWrites() const
    {
        std::vector<Write> writes;
        for (const Write& written : drive.writes())
            if (isReserved(written.parId) || written.parId == ParId::createInstance ||
                std::ranges::find(torqueLimiterParIds, written.parId) != std::end(torqueLimiterParIds))
                writes.push_back(written);
        return writes;
    }

    std::vector<Write> takeLimiterWrites()
    {
        std::vector<Write> writes = limiterWrites();
        drive.clearLog();
        return writes;
    }

    std::optional<f64> limitInForce(Input input) { return drive.channel().unit<TorqueLimiter>().limit(input); }

    std::array<std::optional<f64>, 4> limitsInForce()
    {
        return {limitInForce(Input::accelPos), limitInForce(Input::decelPos), limitInForce(Input::accelNeg),
                limitInForce(Input::decelNeg)};
    }

    // The drive's own limits, by its standard links, in the order of limitsInForce().
    void expectStandardLimiter()
    {
        EXPECT_EQ(drive.value(ParId::accelTorqueLimitPosSource).as<ParId>(), ParId::maxAccelTorquePos);
        EXPECT_EQ(drive.value(ParId::decelTorqueLimitPosSource).as<ParId>(), ParId::maxDecelTorquePos);
        EXPECT_EQ(drive.value(ParId::accelTorqueLimitNegSource).as<ParId>(), ParId::maxAccelTorqueNeg);
        EXPECT_EQ(drive.value(ParId::decelTorqueLimitNegSource).as<ParId>(), ParId::maxDecelTorqueNeg);
        EXPECT_EQ(drive.number(ParId::torqueLimiterMode), 1);
        EXPECT_EQ(drive.number(ParId::torqueLimiterAdditiveSource), 0);
        EXPECT_EQ(recordOf(axis)->load_limit_mask, 0);
        EXPECT_THAT(heldLocks(axis), IsEmpty());
    }

    template <typename Instance>
    void enable(Instance& block)
    {
        machine.trigger(block);
        ASSERT_TRUE(machine.runUntil([&] { return block.Active; }, 1s)) << drive.logText();
    }

    template <typename Instance>
    void disable(Instance& block)
    {
        machine.release(block);
        EXPECT_FALSE(block.Active);
        EXPECT_EQ(machine.await(block, 1s), idle);
    }

    // A rising edge of Update; true when UpdateDone shows within the time.
    template <typename Instance>
    bool update(Instance& block)
    {
        block.Update = false;
        machine.runCycles(1);
        block.Update = true;
        return machine.runUntil([&] { return block.UpdateDone; }, 1s);
    }

    // The motor's torque, while the axis stands.
    template <typename Instance>
    bool limitsAtTorque(const Instance& block, f64 torque)
    {
        drive.setValue(ParId::actualTorque, torque);
        machine.runCycles(6);
        return block.Limiting;
    }
};

template <typename Instance>
struct WayOut {
    void (*take)(Instance&);
    Outcome outcome;
};

// Leaves a block by each way at each moment, until it was in force by then: the limiter is the drive's again, and the
// block can have it anew. Each run is on a new machine, since only the first switch-on has all the steps.
template <typename Test, typename Instance>
void leaveAtAnyMoment(void (*function)(Instance*), const Instance& inputs, std::initializer_list<WayOut<Instance>> ways)
{
    struct Run : Test {
        void TestBody() override {}

        // True when the block was in force by then.
        bool leaveAfter(void (*function)(Instance*), const Instance& given, u32 cycles, const WayOut<Instance>& way)
        {
            Instance& block = this->machine.block(function, given);
            block.Axis = &this->axis;
            this->machine.trigger(block);
            this->machine.runCycles(cycles);
            const bool wasActive = block.Active;
            way.take(block);
            this->machine.runCycles(1);
            EXPECT_EQ(this->machine.await(block, 1s), way.outcome);
            this->machine.runFor(50ms);
            this->expectStandardLimiter();

            this->machine.release(block);
            block = given;
            block.Axis = &this->axis;
            this->enable(block);
            EXPECT_EQ(this->drive.number(ParId::torqueLimiterMode), 2);
            return wasActive;
        }
    };
    for (const WayOut<Instance>& way : ways) {
        bool wasActive = false;
        for (u32 cycles = 0; !wasActive && !testing::Test::HasFailure(); ++cycles) {
            SCOPED_TRACE(cycles);
            wasActive = Run{}.leaveAfter(function, inputs, cycles, way);
        }
    }
}

struct InverseLimiterTest : LimiterTest {
    InverseLimiterTest() : LimiterTest{true} {}
};

} // namespace vrd7::host
