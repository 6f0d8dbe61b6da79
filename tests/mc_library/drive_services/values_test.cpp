// The blocks that show actual values, and those of the digital inputs and outputs.
#include "tests/support/mc_machine.h"

#include <vrd7/actual_values.h>
#include <vrd7/digital_io.h>
#include <vrd7/move.h>
#include <vrd7/par_id.h>

namespace vrd7::host {
namespace {

using testing::ElementsAreArray;
using testing::IsEmpty;

// The hardware type decides which slots and numbers exist and which parameters they use. It is
// part of the description, so it has to be set before the machine is built.
MachineDescription ofHardwareType(u8 type)
{
    MachineDescription description = drivesWithAxes({{.name = "Axis"}});
    description.drives[0].model.hardwareType = type;
    return description;
}

TEST(ActualValues, FollowAMoveInUserUnitsWithinThePeriod)
{
    McMachine machine{drivesWithAxes({{.name = "Axis", .period = 3600, .units = 10}})};
    // Takes the axis without waiting for it to be ready, so that the blocks are already enabled
    // while the drive boots.
    auto& position = machine.block(MC_ReadActualPosition, {.Axis = &machine.axis("Axis"), .Enable = true});
    auto& velocity = machine.block(MC_ReadActualVelocity, {.Axis = &machine.axis("Axis"), .Enable = true});
    machine.runCycles(2);
    EXPECT_EQ(outcomeOf(position), busy) << "the drive is booting";

    VRD7AXIS_typ& axis = machine.readyAxis();
    auto& move =
        machine.block(MC_MoveAdditive,
                      {.Axis = &axis, .Distance = -450, .Velocity = 200, .Acceleration = 2000, .Deceleration = 2000});
    // The move needs about 2.35 s: 450 units at 200 units/s plus 0.1 s for the ramps. After this
    // one second it is still at constant speed, so the velocity can be checked; the outcome is not
    // yet of interest.
    machine.execute(move, std::chrono::seconds{1});
    EXPECT_FLOAT_EQ(velocity.Velocity, -200);
    EXPECT_EQ(machine.await(move), done);
    EXPECT_EQ(outcomeOf(position), done);
    // The period is 3600 / 10 = 360 user units, and -450 + 2 * 360 = 270.
    EXPECT_EQ(position.Position, 270);

    // Homing is set by hand. While it lasts the position counts as not valid, so the block goes
    // back to Busy and shows 0 instead of the last value.
    recordOf(axis)->state_word = AxisState::homing;
    machine.runCycles(2);
    EXPECT_EQ(outcomeOf(position), busy);
    EXPECT_EQ(position.Position, 0);

    machine.drive().unplug();
    machine.runUntil([&] { return axis.network.init == 0; });
    // One more cycle, so that the blocks are called after the network state has dropped.
    machine.runCycles(1);
    EXPECT_EQ(outcomeOf(position), Error::communicationLost);
    EXPECT_EQ(outcomeOf(velocity), Error::communicationLost);
}

TEST(ActualValues, TheTorqueIsRightFromItsFirstValidCallAndTakesOneSlot)
{
    McMachine machine;
    VRD7AXIS_typ& axis = machine.readyAxis();
    auto& torque = machine.block(MC_ReadActualTorque, {.Axis = &axis});
    // Set before the block first runs: the first done must already come with this value, not with
    // the 0 of a slot that has not been filled yet.
    machine.drive().setValue(ParId::actualTorque, 1.25);
    EXPECT_EQ(machine.execute(torque), done);
    EXPECT_EQ(torque.Torque, 1.25F);
    EXPECT_EQ(machine.release(torque), idle);
    EXPECT_EQ(torque.Torque, 0);

    // The cyclic read is still set up from the first use, so the block is done at once. The single
    // write of cyclicReadParId in the whole log confirms that no second slot was taken.
    EXPECT_EQ(machine.trigger(torque), done);
    EXPECT_EQ(machine.drive().writesOf(ParId::cyclicReadParId).size(), 1);
}

TEST(ActualValues, ABlockThatIsDisabledDuringItsSetUpBecomesIdle)
{
    McMachine machine;
    VRD7AXIS_typ& axis = machine.readyAxis();
    auto& torque = machine.block(MC_ReadActualTorque, {.Axis = &axis});
    EXPECT_EQ(machine.trigger(torque), busy);
    // Enable falls while the set-up is still under way. The block must become idle and also give
    // back the lock it took for the set-up.
    machine.release(torque);
    EXPECT_EQ(machine.await(torque), idle);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

TEST(ActualValues, AVirtualAxisHasNeitherTorqueNorInputs)
{
    McMachine machine{drivesWithAxes({{.name = "Axis", .type = ncV_AXIS}})};
    VRD7AXIS_typ& axis = machine.readyAxis();
    EXPECT_EQ(machine.execute(MC_ReadActualTorque, {.Axis = &axis}), Error::wrongAxisType);
    EXPECT_EQ(machine.execute(MC_QV_SetHardwareInputs, {.Axis = &axis}), Error::wrongAxisType);
}

TEST(DigitalIo, ReadsTheBitThatTheHardwareTypeHasAtThatAddress)
{
    // Marks the rows whose address the hardware type does not have; there the block must end with
    // invalidInput.
    constexpr u16 noSuchAddress = 0;
    const struct {
        u8 type;
        // Lets the input and the output block share one loop.
        void (*block)(MC_ReadDigitalInput_typ*);
        u8 slot;
        u8 number;
        u16 word;
    } cases[] = {
        {5, MC_ReadDigitalInput, 1, 7, 5633},           {5, MC_ReadDigitalInput, 1, 5, noSuchAddress},
        {6, MC_ReadDigitalOutput, 1, 5, 5641},          {6, MC_ReadDigitalOutput, 2, 1, noSuchAddress},
        {12, MC_ReadDigitalOutput, 1, 10, 5642},        {12, MC_ReadDigitalInput, 1, 11, noSuchAddress},
        {4, MC_ReadDigitalInput, 4, 8, 5636},           {4, MC_ReadDigitalInput, 4, 9, noSuchAddress},
        {4, MC_ReadDigitalOutput, 3, 9, 5643},          {4, MC_ReadDigitalOutput, 1, 1, noSuchAddress},
        {4, MC_ReadDigitalOutput, 2, 0, noSuchAddress},
    };
    for (const auto& [type, block, slot, number, word] : cases) {
        SCOPED_TRACE(testing::Message{} << "type " << +type << ", slot " << +slot << ", number " << +number);
        McMachine machine{ofHardwareType(type)};
        auto& reader = machine.block(block, {.Axis = &machine.initialisedAxis(), .IOSlot = slot, .IONumber = number});
        if (word == noSuchAddress) {
            EXPECT_EQ(machine.execute(reader), Error::invalidInput);
            continue;
        }
        // Numbers count from 1, so number 7 is bit 6, or 64. Number 0 has no bit and is among the
        // refused rows.
        const u16 bit = 1 << (number - 1);
        machine.drive().setValue(ParId{word}, bit);
        EXPECT_EQ(machine.execute(reader), done);
        EXPECT_TRUE(reader.Value);
        // The opposite pattern: each bit but the addressed one is set. A block that looked at a
        // neighbouring bit or at the whole word would still show true.
        machine.drive().setValue(ParId{word}, 0xFFFF ^ bit);
        machine.runCycles(3);
        EXPECT_FALSE(reader.Value);
    }
}

TEST(DigitalIo, WritesWhatTheHardwareTypeNeeds)
{
    // The last write in a row carries the bit of the output, as in 1 << 9 = 512 for number 10, and
    // goes to one parameter for true and another for false. Where a 60xx parameter is written
    // before it, the value covers two neighbouring bits: 768 = 512 + 256.
    const struct {
        u8 type;
        u8 slot;
        u8 number;
        bool value;
        std::vector<Write> writes;
    } cases[] = {
        {3, 2, 4, true, {write(ParId{6010}, 12), write(ParId{5906}, 8)}},
        {3, 4, 10, false, {write(ParId{6012}, 768), write(ParId{5916}, 512)}},
        {6, 1, 2, false, {write(ParId{97}, 2), write(ParId{6009}, 3), write(ParId{5913}, 2)}},
        {6, 1, 6, true, {write(ParId{6009}, 48), write(ParId{5905}, 32)}},
        {12, 1, 1, true, {write(ParId{5906}, 1)}},
        {12, 2, 1, true, {}},
    };
    for (const auto& [type, slot, number, value, writes] : cases) {
        McMachine machine{ofHardwareType(type)};
        VRD7AXIS_typ& axis = machine.initialisedAxis();
        // Drops what was written during initialisation, as the comparison below is exact in number
        // and order. For a refused address this means no write at all.
        machine.drive().clearLog();
        EXPECT_EQ(
            machine.execute(MC_WriteDigitalOutput, {.Axis = &axis, .IOSlot = slot, .IONumber = number, .Value = value}),
            writes.empty() ? Outcome{Error::invalidInput} : done);
        EXPECT_THAT(machine.drive().writes(), ElementsAreArray(writes));
    }
}

TEST(DigitalIo, AnOutputReadsAsItWasWrittenWhateverItsNeighbourDoes)
{
    McMachine machine;
    VRD7AXIS_typ& axis = machine.initialisedAxis();
    auto& reader = machine.block(MC_ReadDigitalOutput, {.Axis = &axis, .IOSlot = 2, .IONumber = 3});
    for (const bool value : {true, false}) {
        ASSERT_EQ(machine.execute(MC_WriteDigitalOutput, {.Axis = &axis, .IOSlot = 2, .IONumber = 3, .Value = value}),
                  done);
        // The neighbour always gets the opposite value, so a write that also touched output 3
        // would show in the reading.
        ASSERT_EQ(machine.execute(MC_WriteDigitalOutput, {.Axis = &axis, .IOSlot = 2, .IONumber = 4, .Value = !value}),
                  done);
        EXPECT_EQ(machine.execute(reader), done);
        EXPECT_EQ(reader.Value, value);
    }
}

TEST(DigitalIo, ReportsAnOutputThatTheDriveRefuses)
{
    McMachine machine;
    VRD7AXIS_typ& axis = machine.initialisedAxis();
    // The parameter for slot 2 is refused, matching the IOSlot below. After the error the block
    // must not keep a lock on the axis, or later blocks would wait for it.
    machine.drive().refuse(offsetParId(ParId::dioSetOutputs, 2));
    EXPECT_EQ(machine.execute(MC_WriteDigitalOutput, {.Axis = &axis, .IOSlot = 2, .IONumber = 1, .Value = true}),
              Error::driveError);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

} // namespace
} // namespace vrd7::host
