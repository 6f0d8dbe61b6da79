// The blocks that read and write the PLCopen parameters of an axis.
#include "tests/support/mc_machine.h"

#include <vrd7/mc.h>

#include <cmath>

namespace vrd7::host {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Equal to nothing, not even itself, so a comparison for equality with a failed read fails as
// well.
constexpr f32 nan = std::numeric_limits<f32>::quiet_NaN();
constexpr u32 units = 10; // drive units a user unit

// Two drives: the first carries a real and a virtual axis, the second an axis with a period, whose
// permitted values differ. All tests share one reader and one writer, and the helpers release them
// after use so that the next call starts with a new edge.
struct PlcopenParameters : Test {
    void TearDown() override
    {
        for (VRD7AXIS_typ* each : {&axis, &virtualAxis, &periodic})
            EXPECT_THAT(heldLocks(*each), IsEmpty());
    }

    McMachine machine{
        {.drives = {{.node = 1,
                     .axes = {{.name = "Axis", .units = units}, {.name = "Virtual", .type = ncV_AXIS, .units = units}}},
                    {.node = 2, .axes = {{.name = "Periodic", .period = 3600, .units = units}}}}}};
    VRD7AXIS_typ& virtualAxis = machine.initialisedAxis("Virtual");
    VRD7AXIS_typ& periodic = machine.readyAxis("Periodic");
    // The axis under test. The reader and writer below take its address, so it has to be declared
    // before them.
    VRD7AXIS_typ& axis = machine.readyAxis();
    Drive& drive = machine.drive(1);
    MC_ReadParameter_typ& reader = machine.block(MC_ReadParameter, {.Axis = &axis});
    MC_WriteParameter_typ& writer = machine.block(MC_WriteParameter, {.Axis = &axis});

    // What the reader shows in one call, if anything.
    std::optional<f32> readOn(VRD7AXIS_typ& target, i16 number)
    {
        // Gives the block a single cycle. A number that has to be fetched from the drive, such as
        // 1015, is still busy then and yields no value, just as an error does. The value is copied
        // before the release, and the release makes the next call a new enabling.
        reader.Axis = &target;
        reader.ParameterNumber = number;
        reader.Enable = true;
        machine.runCycles(1);
        const std::optional<f32> value = outcomeOf(reader) == done ? std::optional{reader.Value} : std::nullopt;
        machine.release(reader);
        return value;
    }

    // For numbers that must be readable at once. A missing value is reported here with its number,
    // and the NaN returned lets the caller carry on.
    f32 valueOf(i16 number)
    {
        const std::optional<f32> value = readOn(axis, number);
        EXPECT_TRUE(value) << number;
        return value.value_or(nan);
    }

    // Waits for the end of the write and releases the block, because a further write needs a new
    // rising edge. The outcome is taken first, since the release would replace it.
    Outcome writeOn(VRD7AXIS_typ& target, i16 number, f32 value)
    {
        writer.Axis = &target;
        writer.ParameterNumber = number;
        writer.Value = value;
        const Outcome outcome = machine.execute(writer);
        machine.release(writer);
        return outcome;
    }

    // Hides the free function of the same name inside the tests, which is why they build their
    // expected log entries with host::write.
    Outcome write(i16 number, f32 value) { return writeOn(axis, number, value); }
};

TEST_F(PlcopenParameters, AWriteSendsDriveUnitsAndIsReadBackOnceTheDriveHasIt)
{
    // Compared with 40 below: number 13 writes that value, and the jolt time of a later case is
    // computed from it, so the axis must not have it from the start.
    const f32 acceleration = valueOf(13);
    // Values go out in drive units, ten to a user unit. Positions are rounded, not cut: 12.34
    // becomes 123.4 and is sent as 123, while -5.06 becomes -50.6 and is sent as -51. The reader
    // still returns the 12.34 that was written, not 12.3. The order of the cases matters: number
    // 16 sends acceleration divided by jerk, 40 / 800 = 0.05, and takes the 40 from the earlier
    // case for 13.
    const struct {
        i16 number;
        f32 value;
        // In the order of sending. The first one is delayed during the test, so the list must not
        // be empty.
        std::vector<Write> sent;
        std::vector<i16> showing; // the numbers that read the value afterwards
    } cases[] = {
        {2, 12.34F, {host::write(ParId::swEndPos, 123)}, {2}},
        {3, -5.06F, {host::write(ParId::swEndNeg, -51)}, {3}},
        {7, 2.5F, {host::write(ParId::lagErrorStop, 25)}, {7}},
        {9, 30, {host::write(ParId::maxSpeedPos, 300), host::write(ParId::maxSpeedNeg, 300)}, {8, 9}},
        {13, 40, {host::write(ParId::maxAccelPos, 400), host::write(ParId::maxAccelNeg, 400)}, {12, 13}},
        {15, 50, {host::write(ParId::maxDecelPos, 500), host::write(ParId::maxDecelNeg, 500)}, {14, 15}},
        {16, 800, {host::write(ParId::joltTime, 40.0F / 800)}, {16}},
        {1001, 11, {host::write(ParId::moveSpeedPos, 110)}, {1001}},
        {1002, 12, {host::write(ParId::moveSpeedNeg, 120)}, {1002}},
        {1003, 13, {host::write(ParId::moveAccelPos, 130)}, {1003}},
        {1004, 14, {host::write(ParId::moveDecelPos, 140)}, {1004}},
        {1005, 15, {host::write(ParId::moveAccelNeg, 150)}, {1005}},
        {1006, 16, {host::write(ParId::moveDecelNeg, 160)}, {1006}},
        {1014, 1, {host::write(ParId::ignoreSwEnds, 1)}, {1014}},
    };
    ASSERT_NE(acceleration, 40);
    for (const auto& [number, value, sent, showing] : cases) {
        drive.clearLog();
        // Delays the first request only, long enough for the reader to look while the writer is
        // still busy.
        drive.delay(Requests{sent.front().parId}.once(), 14ms);
        writer.ParameterNumber = number;
        writer.Value = value;
        ASSERT_EQ(machine.trigger(writer), busy) << number;
        // Until the drive has answered, the reader must go on showing the old value, so nothing
        // may be stored when the request is sent.
        EXPECT_NE(valueOf(showing.front()), value) << number << " before the drive has it";
        EXPECT_EQ(machine.await(writer), done) << number;
        // Compares the whole log, so an additional write fails the case as much as a missing one.
        EXPECT_EQ(drive.writes(), sent) << number;
        for (const i16 reading : showing)
            EXPECT_EQ(valueOf(reading), value) << reading;
        machine.release(writer);
    }
    // The axis structure holds drive units, hence the rounded 123 where the reader gives 12.34.
    EXPECT_EQ(axis.limits.pos_sw_end, 123);
    EXPECT_EQ(axis.limits.dynamics.speed_neg, 300);
    // The same 0.05 as above, now with both figures in drive units: the factor of ten cancels out.
    EXPECT_EQ(axis.limits.jolt_time, 400.0F / 8000);
    EXPECT_EQ(axis.basis_move.dynamics.decel_neg, 160);
    EXPECT_EQ(drive.number(ParId::swEndPos), 123);
}

TEST_F(PlcopenParameters, TheMovesGoByWhatWasWritten)
{
    ASSERT_EQ(write(1001, 20), done);
    ASSERT_EQ(write(9, 30), done);
    // Removes the writes made by the two blocks above, among them the one of moveSpeedPos that the
    // move must not repeat.
    drive.clearLog();
    EXPECT_EQ(machine.execute(MC_MoveAdditive,
                              {.Axis = &axis, .Distance = 1, .Velocity = 20, .Acceleration = 99, .Deceleration = 99}),
              done);
    EXPECT_THAT(drive.writesOf(ParId::moveSpeedPos), IsEmpty()) << "the drive has the speed already";

    // 30 user units a second are 300 drive units, and the one number sets the limit for both
    // directions.
    EXPECT_EQ(recordOf(axis)->speed_limit_pos, 300) << "what a move at its own velocity is limited to";
    EXPECT_EQ(recordOf(axis)->speed_limit_neg, 300);
}

TEST_F(PlcopenParameters, TheLibrarysOwnParametersChangeWithoutDriveTraffic)
{
    // Numbers 1010 to 1013 keep whole numbers, and a half is rounded up: 0.5 is stored as 1, -0.5
    // as 0. The range is checked on the rounded value, so -0.5 passes for 1010 although it is
    // negative. Number 1009 keeps its fraction.
    const struct {
        i16 number;
        f32 value;
        f32 stored;
    } cases[] = {{1009, 5.5F, 5.5F}, {1010, 4, 4},    {1010, -0.5F, 0}, {1011, 2.4F, 2}, {1012, 255, 255},
                 {1012, 0.5F, 1},    {1012, 2.4F, 2}, {1013, 3.4F, 3},  {1013, 255, 255}};
    for (const auto& [number, value, stored] : cases) {
        EXPECT_EQ(write(number, value), done) << number << " " << value;
        EXPECT_EQ(valueOf(number), stored) << number << " " << value;
    }
    // The log holds reads as well as writes, so this covers the reading back too.
    EXPECT_THAT(drive.log(), IsEmpty());

    // The override goes to the drive as any override does, by the axis record.
    for (const f32 override : {20000.0F, 0.0F, 5000.0F}) {
        // 20000 and 0 are both ends of the permitted range. 5000 comes last because the checks
        // after the loop build on it.
        ASSERT_EQ(write(1000, override), done);
        EXPECT_EQ(valueOf(1000), override);
        EXPECT_EQ(axis.basis_move.vel_override, override);
    }
    // The write is done before the drive has the override, so the drive's value has to be waited
    // for.
    EXPECT_TRUE(machine.runUntil([&] { return drive.number(ParId::speedOverride) == 5000; }));
    recordOf(axis)->plcopen.commanded_velocity = 10;
    // An override of 5000 halves the velocity, so 10 reads as 5; 10000 would leave it unchanged.
    EXPECT_EQ(valueOf(11), 5) << "the commanded velocity with the override";
}

TEST_F(PlcopenParameters, BadInputGetsItsNumberAndChangesNothing)
{
    // Three errors are told apart. A number that cannot be written on this axis gives
    // invalidParameterNumber, even if it can be read. A position that is NaN or too large gives
    // invalidInput. Other values out of range give invalidParameterValue, judged after rounding
    // where the parameter is whole: 2.5 for 1012 becomes 3 and is refused, though 2.4 passes as 2.
    // For 1014, 257 has the low byte 1, a permitted value, so the check must come before any
    // narrowing.
    const struct {
        VRD7AXIS_typ& on;
        i16 number;
        f32 value;
        Error error;
    } cases[] = {
        {axis, 1, 0, Error::invalidParameterNumber},
        {axis, 4, 1, Error::invalidParameterNumber},
        {axis, 8, 1, Error::invalidParameterNumber},
        {axis, 1015, 1, Error::invalidParameterNumber},
        {axis, 99, 1, Error::invalidParameterNumber},
        {virtualAxis, 2, 1, Error::invalidParameterNumber},
        {virtualAxis, 1009, 1, Error::invalidParameterNumber},
        {axis, 2, nan, Error::invalidInput},
        {axis, 3, 3e9F, Error::invalidInput},
        {axis, 16, 0, Error::invalidParameterValue},
        {axis, 1000, 20000.5F, Error::invalidParameterValue},
        {axis, 1000, -1, Error::invalidParameterValue},
        {axis, 1009, -1, Error::invalidParameterValue},
        {axis, 1010, 3, Error::invalidParameterValue},
        {axis, 1010, 4.5F, Error::invalidParameterValue},
        {axis, 1010, -0.6F, Error::invalidParameterValue},
        {axis, 1012, 2.5F, Error::invalidParameterValue},
        {axis, 1012, 0.4F, Error::invalidParameterValue},
        {axis, 1012, 255.5F, Error::invalidParameterValue},
        {virtualAxis, 1012, 1, Error::invalidParameterValue},
        {axis, 1013, 3.5F, Error::invalidParameterValue},
        {axis, 1014, 4, Error::invalidParameterValue},
        {axis, 1014, 257, Error::invalidParameterValue},
        {axis, 1014, -2, Error::invalidParameterValue},
        {periodic, 1014, 2, Error::invalidParameterValue},
    };
    for (const auto& [on, number, value, error] : cases) {
        // Empty for a number that cannot be read in one cycle. Two empty results compare equal, so
        // such numbers need no special case.
        const std::optional<f32> before = readOn(on, number);
        EXPECT_EQ(writeOn(on, number, value), error) << number << " " << value;
        EXPECT_EQ(readOn(on, number), before) << number;
    }
    // Number 2 is not in this list, because NaN as a position gets invalidInput instead.
    for (const i16 number : {7, 9, 13, 15, 16, 1001, 1002, 1003, 1004, 1005, 1006, 1009, 1012, 1014})
        EXPECT_EQ(write(number, nan), Error::invalidParameterValue) << number;
    constexpr f32 infinity = std::numeric_limits<f32>::infinity();
    for (const i16 number : {7, 9, 13, 15, 1001, 1002, 1003, 1004, 1005, 1006}) {
        EXPECT_EQ(write(number, infinity), Error::invalidParameterValue) << number;
        EXPECT_EQ(write(number, -infinity), Error::invalidParameterValue) << number;
    }
    // Looks at the writes only, since reading number 1015 back may ask the drive for it.
    for (Drive* each : {&drive, &machine.drive(2)})
        EXPECT_THAT(each->writes(), IsEmpty());
}

TEST_F(PlcopenParameters, AxesOfEachKindTakeTheirOwnValues)
{
    // A virtual axis differs here: it takes 0.5, which a real axis would store as 1, and it
    // refuses 1 itself, as the test above shows.
    EXPECT_EQ(writeOn(virtualAxis, 1012, 0.5F), done);
    EXPECT_EQ(writeOn(virtualAxis, 1012, 255), done);
    // With a period, 3 is permitted for 1014 while 2 is refused.
    EXPECT_EQ(writeOn(periodic, 1014, 3), done);
    EXPECT_THAT(machine.drive(2).writes(), ElementsAre(host::write(ParId::ignoreSwEnds, 3)));

    EXPECT_EQ(readOn(virtualAxis, 1), 0);
    reader.Axis = &virtualAxis;
    for (const i16 number : {2, 1016}) {
        reader.ParameterNumber = number;
        EXPECT_EQ(machine.trigger(reader), Error::invalidParameterNumber) << number;
        // An error clears the output, so a program that ignores the error does not go on with an
        // old value.
        EXPECT_EQ(reader.Value, 0);
        EXPECT_EQ(machine.release(reader), idle);
    }
    EXPECT_EQ(valueOf(1007), units);
    EXPECT_EQ(valueOf(1019), units);
    EXPECT_EQ(valueOf(1017), recordOf(axis)->drive_cycle_us);
    EXPECT_GT(valueOf(1018), 0);
}

TEST_F(PlcopenParameters, AReadFollowsItsNumberAndAsksTheDriveOncePerEnabling)
{
    // Comes back as 7.5, so this parameter is not divided by the units of the axis.
    drive.setValue(ParId::maxAccelTorquePos, 7.5);
    const f32 speed = valueOf(9);
    const f32 acceleration = valueOf(13);
    ASSERT_NE(acceleration, speed);
    reader.ParameterNumber = 9;
    EXPECT_EQ(machine.trigger(reader), done);
    // Enable stays set. For a value that the library holds, the next call already shows the new
    // number.
    reader.ParameterNumber = 13;
    machine.runCycles(1);
    EXPECT_EQ(reader.Value, acceleration);

    reader.ParameterNumber = 1015;
    machine.runCycles(1);
    EXPECT_EQ(outcomeOf(reader), busy);
    // While the drive is being asked, the output is 0 and not the value of the number before.
    EXPECT_EQ(reader.Value, 0);
    EXPECT_EQ(machine.await(reader), done);
    EXPECT_EQ(reader.Value, 7.5);
    // The block stays enabled with the same number, so this change must go unnoticed: the drive
    // was asked once and the 7.5 is kept.
    drive.setValue(ParId::maxAccelTorquePos, 8.5);
    machine.runCycles(10);
    EXPECT_EQ(reader.Value, 7.5);
    EXPECT_THAT(drive.reads(), ElementsAre(ParId::maxAccelTorquePos));

    // Passing through another number and back to 1015 makes the block ask again, which brings the
    // 8.5.
    reader.ParameterNumber = 9;
    machine.runCycles(1);
    EXPECT_EQ(reader.Value, speed);
    reader.ParameterNumber = 1015;
    machine.runCycles(1);
    EXPECT_EQ(machine.await(reader), done);
    EXPECT_EQ(reader.Value, 8.5) << "a new number is a new enabling";

    EXPECT_EQ(machine.release(reader), done) << "the value of the last call";
    EXPECT_EQ(machine.release(reader), idle);
    drive.refuse(ParId::maxAccelTorquePos);
    EXPECT_EQ(machine.execute(reader), Error::driveError);
    // After an error a single release is enough, whereas a value stays visible for one call more.
    EXPECT_EQ(machine.release(reader), idle);
}

// The drive is read over the channel's cyclic data: a channel that could not be set up ends the read.
TEST(PlcopenDriveRead, EndsWhenTheChannelHasFailed)
{
    McMachine machine;
    // Has to come before the boot, because the channel is set up during it.
    machine.drive().refuse(ParId::cyclicWriteParId);
    machine.boot();
    VRD7AXIS_typ& axis = machine.axis("Axis");
    EXPECT_EQ(machine.execute(MC_ReadParameter, {.Axis = &axis, .ParameterNumber = 1015}), Error::libraryInitFailed);
    EXPECT_THAT(machine.drive().reads(), Not(Contains(ParId::maxAccelTorquePos)));
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

TEST_F(PlcopenParameters, BoolParametersAreReadAndNeverWritten)
{
    auto& boolReader = machine.block(MC_ReadBoolParameter, {.Axis = &axis});
    for (const i16 number : {4, 5, 6}) {
        boolReader.ParameterNumber = number;
        EXPECT_EQ(machine.execute(boolReader), done);
        EXPECT_TRUE(boolReader.Value);
    }
    // Number 7 is not a Bool, and a virtual axis has no number 4. The output was true from the
    // loop before, so the false below shows that an error clears it.
    for (const auto& [on, number] : {std::pair{&axis, 7}, {&virtualAxis, 4}}) {
        boolReader.Axis = on;
        boolReader.ParameterNumber = static_cast<i16>(number);
        EXPECT_EQ(machine.execute(boolReader), Error::invalidParameterNumber);
        EXPECT_FALSE(boolReader.Value);
        machine.release(boolReader);
    }
    // Empties the error records, so that what is found below can come only from the write blocks.
    machine.takeErrors(axis);
    for (const i16 number : {4, 5, 1}) {
        EXPECT_EQ(machine.execute(MC_WriteBoolParameter, {.Axis = &axis, .ParameterNumber = number, .Value = true}),
                  Error::invalidParameterNumber);
    }
    EXPECT_THAT(machine.takeErrors(axis), IsEmpty());
    EXPECT_THAT(drive.log(), IsEmpty());

    // Nor does the axis that the last request latched get an error record when the next one names no axis.
    auto& writeBool = machine.block(MC_WriteBoolParameter, {.Axis = &axis, .ParameterNumber = 4});
    EXPECT_EQ(machine.execute(writeBool), Error::invalidParameterNumber);
    machine.release(writeBool);
    writeBool.Axis = nullptr;
    EXPECT_EQ(machine.execute(writeBool), Error::invalidAxis);
    EXPECT_THAT(machine.takeErrors(axis), IsEmpty());
}

TEST_F(PlcopenParameters, APulseWritesTheValueButShowsNoDone)
{
    writer.ParameterNumber = 7;
    writer.Value = 3;
    machine.trigger(writer);
    // Set directly, without a call of release, so the cycles that follow are those of the loop
    // below.
    writer.Execute = false;
    EXPECT_TRUE(machine.runUntil([&] { return !writer.Busy; }));
    EXPECT_EQ(outcomeOf(writer), idle);
    // 3 user units are 30 drive units: the write is carried through although Execute has gone.
    EXPECT_THAT(drive.writes(), ElementsAre(host::write(ParId::lagErrorStop, 30)));
    EXPECT_EQ(valueOf(7), 3);
}

TEST_F(PlcopenParameters, AFailedWriteIsAnInvalidValue)
{
    // Number 9 sends maxSpeedPos first and maxSpeedNeg second, so the refusal hits a pair that is
    // half written. The value shown must stay the old one until both are through.
    drive.refuse(ParId::maxSpeedNeg);
    const f32 speed = valueOf(9);
    EXPECT_EQ(write(9, 30), Error::invalidParameterValue);
    EXPECT_EQ(valueOf(9), speed);
}

} // namespace
} // namespace vrd7::host
