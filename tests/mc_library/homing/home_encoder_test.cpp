// Homing the further encoders of a drive, and their endless positions.
#include "tests/mc_library/cyclic/fixture.h"
#include "tests/mc_library/homing/restarts.h"

namespace vrd7::host {
namespace {

using enum HomingMode;

constexpr u8 typeWithCards = 1; // its encoders 2 to 4 are those of the ParIDs' 1 to 3

MachineDescription driveOfType(u8 hardwareType)
{
    MachineDescription description = linearAxis();
    description.drives[0].model.hardwareType = hardwareType;
    return description;
}

// The blocks count encoders from 1, shaft() counts from 0 and the ParIDs lag by one: encoder 3,
// the one with a record here, is shaft(2) and encoder2. TearDown requires that no test leaves a
// lock held on the axis.
struct EncoderHoming : testing::Test {
    void TearDown() override { EXPECT_THAT(heldLocks(axis), IsEmpty()); }

    MC_QV_HomeVrdEncoder_typ& home(u8 number, HomingMode mode, f32 position = 0)
    {
        return machine.volatileBlock(MC_QV_HomeVrdEncoder,
                                     {.Axis = &axis, .Encoder = number, .HomingMode = mode, .Position = position});
    }

    Encoder& shaft(u8 index) { return drive.channel().hardware.furtherEncoders.at(index); }

    // Stays the first member, because the references below are initialised from it in the order of
    // their declaration.
    RestartingMachine machine{driveOfType(typeWithCards)};
    VRD7AXIS_typ& axis = machine.initialisedAxis();
    Drive& drive = machine.drive();
    mc::ExtEndlessRecord& record = machine.controller().make<mc::ExtEndlessRecord>();
    MC_QV_InitEndlessPosVrdEnc_typ& init =
        machine.volatileBlock(MC_QV_InitEndlessPosVrdEnc, {.Axis = &axis, .Encoder = 3, .DataAddress = &record});
};

TEST_F(EncoderHoming, EachModeHomesEachEncoderTwiceWithOneBitInstance)
{
    const std::tuple<u8, ParId, ParId> encoders[] = {{2, ParId::encoder1StartHoming, ParId::encoder1Position},
                                                     {3, ParId::encoder2StartHoming, ParId::encoder2Position},
                                                     {4, ParId::encoder3StartHoming, ParId::encoder3Position}};
    // A row holds the mode, the start command it must send and the position reached. -12.5 rounds
    // away from zero to -13. The absolute mode sends the block's Offset of 70 instead, and the 500
    // that the shaft has turned are added to it: 570.
    const std::tuple<HomingMode, Value, i32> modes[] = {{direct, Value::of(-13, u8{0}, u8{0}), -13},
                                                        {absolute, Value::of(70, u8{5}, u8{0}), 570},
                                                        {referencePulse, Value::of(-13, u8{0}, u8{8}), -13}};
    for (const auto& [number, start, position] : encoders) {
        shaft(number - 1).turn(500);
        for (const auto& [mode, command, reached] : modes) {
            auto& block = home(number, mode, -12.5F);
            block.Offset = 70;
            // The pass without the offset comes second, so a HomingOffset kept from the first,
            // such as -13 - 500 = -513, would show up where 0 is expected.
            for (const bool readsOffset : {true, false}) {
                block.ReadHomingOffset = readsOffset;
                ASSERT_EQ(machine.execute(block), done);
                EXPECT_EQ(drive.writesOf(start).back(), write(start, command));
                EXPECT_EQ(drive.number(position), reached);
                EXPECT_EQ(block.HomingOffset, readsOffset ? reached - 500 : 0);
            }
        }
    }
    EXPECT_EQ(drive.writesOf(ParId::createInstance).size(), 1U);
}

TEST_F(EncoderHoming, DoesNotTakeTheLastHomingForTheNewOne)
{
    auto& block = home(2, direct);
    ASSERT_EQ(machine.execute(block), done);
    // The flag of the homing above is still set when this one starts. A block that trusted it
    // would be done long before the 900 ms are over, while the drive needs 1 s.
    drive.options().homingTime = 1s;
    EXPECT_EQ(machine.execute(block, 900ms), busy);
    EXPECT_EQ(machine.await(block), done);
    drive.options().homingTime = 0s; // the flag is never seen clear
    EXPECT_EQ(machine.execute(block), done);
}

TEST_F(EncoderHoming, WaitsForAFreshFlagWhenManyValuesAreReadInTurn)
{
    Engines engines{machine};
    // Fills the cyclic reading, first with 4-byte values and then with words until there are four
    // groups, so that the homed flag has to share its turns with them.
    for (const ParId parId : realPars)
        ASSERT_EQ(engines.read(parId, 4), done);
    for (unsigned word = 0; engines.data.group_cnt < 4; ++word)
        ASSERT_EQ(engines.read(wordPar(word), 2), done);
    auto& block = home(2, direct);
    drive.options().homingTime = 60ms;
    // The start falls on every group, and on every cycle between two ticks of the system's clock.
    for (u32 cycles = 0; cycles < 40; ++cycles) {
        machine.runCycles(cycles);
        ASSERT_EQ(machine.execute(block), done);
        ASSERT_EQ(drive.number(ParId::encoder1Homed), 1) << cycles;
    }
}

TEST_F(EncoderHoming, TheLaterOfTwoWinsInAnyCycle)
{
    auto& first = home(3, direct, 1);
    auto& second = home(3, direct, 2);
    ASSERT_EQ(machine.execute(init), done);
    // Starts the second homing 0, 1, 2 and more cycles after the first, until the first is done
    // before the second begins. By then the second has cut in at each stage of the first one's
    // run.
    for (u32 cycles = 0; !first.Done; ++cycles) {
        SCOPED_TRACE(cycles);
        machine.blackOut(Outage::drive);
        machine.trigger(first);
        machine.runCycles(cycles);
        ASSERT_EQ(machine.execute(second), done);
        ASSERT_THAT(outcomeOf(first), testing::AnyOf(aborted, done));
        machine.runCycles(10);
        ASSERT_EQ(drive.number(ParId::encoder2Position), 2);
        ASSERT_EQ(record.first.position + record.first.offset, 2);
    }
}

TEST_F(EncoderHoming, ReportsWhatTheDriveRefuses)
{
    ASSERT_EQ(machine.execute(init), done);
    // The record is still empty, so there is nothing to restore for encoder 3. Encoder 2 has no
    // record at all and gets the same error.
    EXPECT_FALSE(init.DataValid);
    EXPECT_EQ(machine.execute(home(3, restore)), Error::permanentMemoryInvalid);
    EXPECT_EQ(machine.execute(home(2, restore)), Error::permanentMemoryInvalid);
    EXPECT_EQ(machine.execute(home(3, switchGate)), Error::invalidInput);
    // A refused start is reported as driveError, the refused transfers around it as
    // listTransferFailed. Offset and data block are fetched for the record's sake, since home()
    // does not set ReadHomingOffset.
    const std::pair<ParId, Error> refusals[] = {{ParId::createInstance, Error::listTransferFailed},
                                                {ParId::encoder2StartHoming, Error::driveError},
                                                {ParId::encoder2HomingOffset, Error::listTransferFailed},
                                                {ParId::encoderDataBlock, Error::listTransferFailed}};
    for (const auto& [parId, error] : refusals) {
        drive.refuse(parId);
        EXPECT_EQ(machine.execute(home(3, direct)), error);
        drive.behave();
    }
    drive.setBlock(ParId::encoderDataBlock, Buffer(32), 2);
    EXPECT_EQ(machine.execute(home(3, direct)), Error::listTransferFailed);
    machine.runCycles(5);
    EXPECT_EQ(record.first.crc, 0U);
}

// The answer to the start is lost, whether the drive took the start or not: the encoder's status cannot tell a homing
// under way from one that never began. The start goes out once more, and the homing that it starts is followed to its
// end. A second lost answer is the drive's error.
TEST_F(EncoderHoming, AStartWhoseAnswerWasLostGoesOutAgainAndIsFollowed)
{
    ASSERT_EQ(machine.execute(init), done);
    drive.options().homingTime = 500ms;
    i32 position = 40;
    for (const bool taken : {true, false}) {
        SCOPED_TRACE(taken ? "taken" : "not taken");
        const std::size_t startsBefore = drive.writesOf(ParId::encoder2StartHoming).size();
        const Requests start = Requests{ParId::encoder2StartHoming}.once();
        // With dropAnswer the drive homes but its reply is lost; with ignore it does not home at
        // all. To the block both look the same, a start without an answer.
        taken ? drive.dropAnswer(start) : drive.ignore(start);
        auto& block = home(3, direct, static_cast<f32>(++position));
        EXPECT_EQ(machine.execute(block), done);
        EXPECT_EQ(drive.writesOf(ParId::encoder2StartHoming).size(), startsBefore + 2);
        EXPECT_EQ(drive.number(ParId::encoder2Position), position);
        machine.runCycles(5);
        EXPECT_EQ(record.first.position + record.first.offset, position) << "the record follows the homing";
    }

    drive.dropAnswer(Requests{ParId::encoder2StartHoming}.times(2));
    EXPECT_EQ(machine.execute(home(3, direct, 50)), Error::driveError);
}

TEST_F(EncoderHoming, ARecordThatCameAfterTheHomingIsNotFollowed)
{
    // The order is the point: a record follows homings that start after its init. This one came
    // first, so the crc stays at 0.
    ASSERT_EQ(machine.execute(home(3, direct)), done);
    ASSERT_EQ(machine.execute(init), done);
    machine.runCycles(5);
    EXPECT_EQ(record.first.crc, 0U);
}

TEST_F(EncoderHoming, AnEndlessPositionSurvivesRandomTravelAndOutages)
{
    auto& homing = home(3, direct, 1234);
    auto& restoring = home(3, restore);
    Encoder& encoder = shaft(2);
    encoder.revolutionRange = 16;
    std::mt19937_64 random{11};
    for (const EncoderScaling scaling :
         {EncoderScaling{500, 1, false}, {500, 1, true}, {1000, 3, false}, {1000, 3, true}}) {
        // The travel after which the encoder's own value repeats: 16 * 500 = 8000 units, or 16 *
        // 1000 / 3 = 5333, rounded down.
        const i64 range = 16 * scaling.units / scaling.revolutions;
        encoder.setScaling(scaling);
        ASSERT_EQ(machine.execute(init), done);
        ASSERT_EQ(machine.execute(homing), done);
        // The homing gave the present travel the position 1234, so travel minus origin is the
        // position expected from here on.
        const i64 origin = encoder.travel() - 1234;
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(testing::Message{} << scaling.units << ' ' << scaling.inverse << ' ' << round);
            // The bias carries the encoder far out on both sides of its start: +4 ranges in 7
            // rounds add up to +28, then -4 ranges in 13 rounds to -52. The record has to keep
            // count of passes through the range that the encoder itself cannot tell apart.
            const i64 distance = randomWithin(random, 8 * range) + (round < 7 ? 4 : -4) * range;
            travelInSteps(machine, distance, 700, [&](i32 step) { encoder.turn(step); });
            const auto outage = static_cast<Outage>(random() % 3);
            // One bit is flipped during the outage, in the first copy in even rounds and in the
            // second in odd ones, so the init that follows has to work from the other copy.
            machine.blackOut(outage, [&] {
                // Travel that nobody observes stays below half a range, 3995 of 8000. Beyond half,
                // a turn forwards could not be told from a shorter one backwards.
                encoder.turn(randomWithin(random, range / 2 - 5));
                (round % 2 == 0 ? record.first : record.second).offset ^= 4;
            });
            ASSERT_EQ(machine.execute(init), done);
            ASSERT_TRUE(init.DataValid);
            // A first restore is cut short somewhere.
            machine.trigger(restoring);
            // The cut falls up to 79 cycles after the start. A restore broken off there must leave
            // a record from which the next init and restore still succeed.
            machine.runCycles(random() % 80);
            machine.blackOut(Outage::both);
            ASSERT_EQ(machine.execute(init), done);
            ASSERT_EQ(machine.execute(restoring), done);
            // Exact when a revolution is a whole number of units. With 1000 units to 3 revolutions
            // the divisions round, and 2 units are allowed.
            ASSERT_NEAR(drive.number(ParId::encoder2Position), static_cast<f64>(encoder.travel() - origin),
                        scaling.revolutions == 1 ? 0 : 2);
        }
    }
}

TEST_F(EncoderHoming, OnASimulatedDriveTheRecordIsTheLastPosition)
{
    axis.simulation.mode = 1;
    ASSERT_EQ(machine.execute(init), done);
    ASSERT_EQ(machine.execute(home(3, direct, 100)), done);
    // The 100 of the homing and these 50 make the 150 that the restore sends as its start. They
    // come from the record, as the encoder's data block is not read here.
    travelInSteps(machine, 50, 50, [this](i32 step) { shaft(2).turn(step); });
    ASSERT_EQ(machine.execute(home(3, restore)), done);
    EXPECT_EQ(drive.writesOf(ParId::encoder2StartHoming).back(), write(ParId::encoder2StartHoming, 150));
    EXPECT_THAT(drive.reads(), Not(Contains(ParId::encoderDataBlock)));
}

TEST(EncoderNumbers, DependOnTheHardwareType)
{
    constexpr int none = -1;
    constexpr int unable = -2;
    struct Case {
        u8 type;
        std::array<int, 6> homed;      // the index that each number from 0 up selects
        std::array<int, 6> registered; // likewise
    };
    // Homing and registering accept different numbers: type 5 homes 0 and 1 but registers just 1,
    // while type 12 registers 0 to 3 but homes just 0 and 1. Under 0x81 the numbers 1 and 2 both
    // select index 1.
    const Case cases[] = {
        {1, {none, none, 1, 2, 3, none}, {none, none, 1, 2, 3, none}},
        {4, {0, 1, none, none, none, none}, {unable, unable, unable, unable, unable, unable}},
        {5, {0, 1, none, none, none, none}, {none, 1, none, none, none, none}},
        {12, {0, 1, none, none, none, none}, {0, 1, 2, 3, none, none}},
        {0x80, {none, none, 2, none, none, none}, {unable, unable, unable, unable, unable, unable}},
        {0x81, {none, 1, 1, 2, 3, none}, {none, 1, 1, 2, 3, none}},
    };
    const auto choiceOf = [](const auto& block) {
        return block.Done ? block.encoder_idx : block.ErrorID == Error::wrongAxisType ? unable : none;
    };
    for (const Case& expected : cases) {
        McMachine machine;
        VRD7AXIS_typ& axis = machine.initialisedAxis();
        axis.hardware.type = expected.type;
        auto& data = machine.controller().make<EndlessEncoderData>();
        for (u8 number = 0; number < 6; ++number) {
            SCOPED_TRACE(testing::Message{} << "type " << int{expected.type} << ", encoder " << int{number});
            auto& init =
                machine.block(MC_QV_InitEndlessPosVrdEnc, {.Axis = &axis, .Encoder = number, .DataAddress = &data});
            auto& home = machine.block(MC_QV_HomeVrdEncoder, {.Axis = &axis, .Encoder = number, .HomingMode = direct});
            machine.execute(init);
            EXPECT_EQ(choiceOf(init), expected.registered.at(number));
            EXPECT_THAT(machine.execute(home), testing::AnyOf(done, Outcome{Error::invalidInput}));
            EXPECT_EQ(choiceOf(home), expected.homed.at(number));
        }
    }
}

TEST(EncoderNumbers, AVirtualAxisHasNone)
{
    McMachine machine{virtualAxis()};
    VRD7AXIS_typ& axis = machine.initialisedAxis();
    // Encoder and DataAddress stay unset in these calls, and the axis type still decides the
    // error.
    EXPECT_EQ(machine.execute(MC_QV_HomeVrdEncoder, {.Axis = &axis}), Error::wrongAxisType);
    EXPECT_EQ(machine.execute(MC_QV_InitEndlessPosVrdEnc, {.Axis = &axis}), Error::wrongAxisType);
}

} // namespace
} // namespace vrd7::host
