// The blocks that read and write one drive parameter.
#include "tests/support/mc_machine.h"

#include <vrd7/par_id.h>

namespace vrd7::host {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr u16 anyType = 0xFFFF;
constexpr u16 realType = raw(ParType::float32);

constexpr u16 textType(u16 length)
{
    return length << 8 | raw(ParType::text);
}

struct ParIdBlocks : testing::Test {
    McMachine machine;
    VRD7AXIS_typ& axis = machine.readyAxis();
    Drive& drive = machine.drive();
    f32& value = machine.controller().make<f32>();
    MC_QV_ReadParID_typ gain{.Axis = &axis, .ParID = ParId::speedGain, .DataAddress = &value, .DataType = realType};

    void TearDown() override { EXPECT_THAT(heldLocks(axis), IsEmpty()); }
};

TEST_F(ParIdBlocks, WriteAndReadAValueAndItsText)
{
    value = 2.5;
    EXPECT_EQ(machine.execute(MC_QV_WriteParID, gain), done);
    auto& text = machine.block(MC_QV_ReadParIDText, {.Axis = &axis, .ParID = ParId::speedGain});
    EXPECT_EQ(machine.execute(text), done);
    EXPECT_EQ(std::atof(text.DataText), 2.5);
    EXPECT_EQ(machine.release(text), idle);
    EXPECT_STREQ(text.DataText, "");

    EXPECT_EQ(machine.execute(MC_QV_WriteParIDText, {.Axis = &axis, .ParID = ParId::speedGain, .DataText = "0.75"}),
              done);
    EXPECT_EQ(machine.execute(MC_QV_ReadParID, gain), done);
    EXPECT_EQ(value, 0.75F);
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::speedGain, 2.5), write(ParId::speedGain, 0.75)));
}

TEST_F(ParIdBlocks, CheckTheTypeBeforeAnythingIsSent)
{
    char buffer[64] = {};
    const auto read = [&](ParId parId, u16 type) {
        return machine.execute(MC_QV_ReadParID,
                               {.Axis = &axis, .ParID = parId, .DataAddress = buffer, .DataType = type});
    };
    EXPECT_EQ(read(ParId::speedGain, raw(ParType::uint32)), Error::wrongDataType);
    EXPECT_EQ(read(ParId::orderText, textType(16)), Error::wrongDataType);
    EXPECT_EQ(machine.execute(MC_QV_WriteParID, {.Axis = &axis, .ParID = ParId::speedGain, .DataType = realType}),
              Error::invalidDataAddress);
    EXPECT_THAT(drive.log(), IsEmpty());

    EXPECT_EQ(read(ParId::orderText, textType(18)), done);
    for (const u16 unknown : {0, 9999, 0xFFFF})
        EXPECT_EQ(read(ParId{unknown}, anyType), Error::driveError) << unknown;
}

TEST_F(ParIdBlocks, TakeThirtyTwoCharactersOfAText)
{
    auto& writer = machine.block(MC_QV_WriteParIDText, {.Axis = &axis, .ParID = ParId::speedGain});
    const std::string text = std::string(29, '0') + "2.59";
    text.copy(writer.DataText, sizeof writer.DataText);
    EXPECT_EQ(machine.execute(writer), done);
    EXPECT_EQ(drive.number(ParId::speedGain), 2.5);
}

TEST_F(ParIdBlocks, ReportARefusalAndALostDrive)
{
    auto& writer = machine.block(MC_QV_WriteParID, gain);
    drive.refuse(ParId::speedGain);
    EXPECT_EQ(machine.execute(writer), Error::driveError);
    EXPECT_THAT(machine.takeErrors(axis), ElementsAre(driveError::invalidValue, Error::driveError));

    drive.behave();
    drive.unplug();
    machine.runUntil([&] { return axis.network.init == 0; });
    EXPECT_EQ(machine.execute(writer), Error::communicationLost);
    EXPECT_THAT(machine.takeErrors(axis), Contains(Error::communicationLost));
}

TEST_F(ParIdBlocks, ShowDoneForOneCallAfterAPulse)
{
    auto& reader = machine.block(MC_QV_ReadParID, gain);
    EXPECT_EQ(machine.trigger(reader), busy);
    reader.Execute = false;
    reader.ParID = ParId::predictionTime;
    EXPECT_EQ(machine.await(reader), done);
    machine.runCycles(1);
    EXPECT_EQ(outcomeOf(reader), idle);
    EXPECT_THAT(drive.reads(), ElementsAre(ParId::speedGain));
}

TEST_F(ParIdBlocks, LetOnlyReadsPassASetupRunAndRestartWhileTheyWait)
{
    Ticket setup{};
    ASSERT_TRUE(recordOf(axis)->setup_sema.take(setup));
    auto& writer = machine.block(MC_QV_WriteParID, gain);
    EXPECT_EQ(machine.execute(writer, std::chrono::milliseconds{100}), busy);
    EXPECT_EQ(machine.execute(MC_QV_ReadParID, gain), done);

    value = 0.5;
    writer.ParID = ParId::predictionTime;
    machine.trigger(writer);
    recordOf(axis)->setup_sema.release(setup);
    EXPECT_EQ(machine.await(writer), done);
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::predictionTime, 0.5)));
}

TEST_F(ParIdBlocks, ShareTheServiceAreaAmongTaskClasses)
{
    const ParId parIds[] = {ParId::speedGain, ParId::speedIntegralTime, ParId::predictionTime};
    f32 values[3] = {};
    std::vector<MC_QV_ReadParID_typ*> readers;
    for (u32 index = 0; index < 3; ++index) {
        drive.setValue(parIds[index], index + 1);
        readers.push_back(&machine.block(MC_QV_ReadParID,
                                         {.Axis = &axis,
                                          .ParID = parIds[index],
                                          .DataAddress = &values[index],
                                          .DataType = realType,
                                          .Execute = true},
                                         3 - index));
    }
    EXPECT_TRUE(machine.runUntil([&] { return std::ranges::all_of(readers, &MC_QV_ReadParID_typ::Done); }));
    EXPECT_THAT(values, ElementsAre(1, 2, 3));
}

TEST_F(ParIdBlocks, LookUpATypeWithoutAnAxis)
{
    const struct {
        ParId parId;
        Outcome outcome;
        u16 type;
        u16 length;
    } cases[] = {{ParId::speedGain, done, realType, 4},
                 {ParId::orderText, done, textType(18), 18},
                 {ParId::none, Error::invalidInput, 0, 0},
                 {ParId{9999}, Error::invalidInput, 0, 0}};
    auto& info = machine.block(MC_QV_GetParIDInfo);
    for (const auto& [parId, outcome, type, length] : cases) {
        info.ParID = parId;
        EXPECT_EQ(machine.execute(info), outcome);
        EXPECT_EQ(info.DataType, type);
        EXPECT_EQ(info.DataLength, length);
    }
}

TEST_F(ParIdBlocks, ForceTheInputsOnceAndThenOnEveryChange)
{
    auto& inputs = machine.block(MC_QV_SetHardwareInputs, {.Axis = &axis, .Enable = true});
    int updates = 0;
    machine.controller().addProgram(1, [&] { updates += inputs.Updated; });
    machine.runCycles(20);
    inputs.PosHwLimit = inputs.Trigger2 = 1;
    machine.runCycles(20);
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::inputForce, 0), write(ParId::inputForce, 0b10010)));
    EXPECT_EQ(updates, 2);
    EXPECT_TRUE(inputs.Active && inputs.Busy);

    drive.refuse(ParId::inputForce);
    inputs.RefSwitch = 1;
    EXPECT_EQ(machine.await(inputs), Error::driveError);
    EXPECT_FALSE(inputs.Active);
    EXPECT_EQ(machine.release(inputs), idle);
}

} // namespace
} // namespace vrd7::host
