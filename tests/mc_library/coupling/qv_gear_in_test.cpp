/*
 * Checks MC_QV_GearIn from two sides: the outputs that the block shows and the parameter writes
 * that reach the slave's drive. qvGear() builds the inputs; coupled() brings a slave into gear
 * behind a running master and then empties the log, so that a test sees just what its own change
 * sends. stop() and stoodBeforeError() serve the tests in which another movement or an error ends
 * the gear. Values given in units of an axis reach the drive ten times as large, so a speed of
 * 1000 is expected there as 10000. Loops that share one rig bring the axes back to rest before the
 * next round, which builds on that.
 */
#include "host/drive/units/torque_control.h"
#include "tests/mc_library/coupling/fixture.h"

namespace vrd7::host {
namespace {

using QvGearIn = CouplingTest;

// The master's limit of 100000 covers 80 units in two cycles of 0.4 ms, so 3:2 becomes 120:80.
MC_QV_GearIn_typ qvGear(Rig& rig, i32 numerator = 3, i32 denominator = 2)
{
    // The block gets the addresses of the rig's axes, so the rig has to outlive it. Inputs not
    // named here keep their defaults; a test that needs options, a jolt time or another source for
    // the master sets them on its copy. At ten drive units to the unit, 5000 and 300 go out as
    // 50000 and 3000.
    return {.Master = &rig.master,
            .Slave = &rig.slave,
            .RatioNumerator = numerator,
            .RatioDenominator = denominator,
            .Acceleration = 5000,
            .Deceleration = 300};
}

// Coupled, with the master running at 1000 units/s and the slave at its ratio.
MC_QV_GearIn_typ& coupled(Rig& rig, MC_QV_GearIn_typ inputs)
{
    // The master has to run before the block starts, so that the slave enters the gear in flight
    // and follows at speed from done on.
    rig.runMasterAt(1000);
    auto& gear = rig.machine.block(MC_QV_GearIn, inputs);
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and do not
    // compile in a function that returns one. After a failed start the caller therefore goes on,
    // with the failure already recorded.
    EXPECT_EQ(rig.machine.execute(gear), done);
    rig.drive.clearLog();
    return gear;
}

// And lets the slave take other movements again.
void stop(Rig& rig)
{
    auto& stop = rig.machine.block(MC_Stop, {.Axis = &rig.slave});
    EXPECT_EQ(rig.machine.execute(stop), done);
    // MC_Stop keeps the axis in its stopping state for as long as Execute is set, so the next
    // movement depends on this release.
    rig.machine.release(stop);
}

// Runs until the block shows its error, and tells whether the slave stood by then.
bool stoodBeforeError(Rig& rig, const MC_QV_GearIn_typ& gear)
{
    // Starts as true and is sampled before Error is read, in each pass of the condition. What
    // remains at the end is the slave's motion in the very pass in which the error showed.
    bool moving = true;
    rig.machine.runUntil(
        [&] {
            moving = rig.slaveModel.isMoving();
            return gear.Error;
        },
        5s);
    // On a timeout Error is still false, so a block that shows no error within the 5 s fails here
    // just as one that shows it too early.
    return gear.Error && !moving;
}

// The ratio is negative, so the slave has to run against the master: 100 units times -3/2 are -150
// units, or -1500 drive units. The second move of the master then proves that the coupling is
// gone, as the position stays at -1500.
TEST(QvGearedSlave, FollowsAnyMasterAtTheRatioUntilExecuteFalls)
{
    for (const auto& [masterName, slaveName] : allPairs) {
        SCOPED_TRACE(std::string{slaveName} + " follows " + masterName);
        Rig rig{0, masterName, slaveName};
        auto& gear = rig.machine.block(MC_QV_GearIn, qvGear(rig, -3, 2));
        ASSERT_EQ(rig.machine.execute(gear), done);
        EXPECT_TRUE(gear.Active && gear.Busy);
        EXPECT_EQ(stateOf(rig.slave), AxisState::geared);
        rig.moveMasterBy(100);
        EXPECT_EQ(rig.slave.monitor.position, -1500);

        // Releasing does not end the block at once. It stays busy while the slave leaves the gear
        // and turns idle afterwards, which is why two outcomes are checked.
        EXPECT_EQ(rig.machine.release(gear), busy);
        EXPECT_EQ(rig.machine.await(gear), idle);
        EXPECT_FALSE(gear.Active);
        EXPECT_EQ(stateOf(rig.slave), AxisState::standstill);
        rig.moveMasterBy(100);
        EXPECT_EQ(rig.slave.monitor.position, -1500);
    }
}

// The long list is the whole program in the order of sending. The writes after {507, 1}, {507, 2}
// and {507, 3} belong to one state each: entering the gear with acceleration 50000, following at
// 80:120, and leaving with a slave factor of 0 and deceleration 3000. Order matters to the
// comparison, so a change in how the block builds its list shows up here first.
TEST_F(QvGearIn, SendsItsProgramAndOnANewStartOnlyWhatChanged)
{
    MC_QV_GearIn_typ inputs = qvGear(*this);
    // A value that differs from the slave's own limit would not be needed, but a nonzero one is:
    // it has to appear as {639, 0.25} in both states that change the speed, the first and the
    // third.
    inputs.JoltTime = 0.25F;
    auto& gear = machine.block(MC_QV_GearIn, inputs);
    ASSERT_EQ(machine.execute(gear), done);
    // clang-format off
    EXPECT_THAT(writesFrom(194), ElementsAreArray(writes({
        {194, 255}, {194, 0}, {194, 1}, {194, 2}, {194, 3}, {920, 2}, {503, 542}, {506, 100000},
        {513, 92}, {515, 2}, {508, 1}, {513, 12}, {515, 1},
        {507, 1}, {509, 0xFFFE}, {519, 80}, {520, 120}, {510, 39}, {639, 0.25}, {766, 50000}, {523, 0},
        {508, 0}, {513, 12}, {514, 12}, {515, 2}, {508, 1}, {513, 13}, {515, 2}, {508, 2}, {513, 92}, {528, 1},
        {515, 2}, {508, 3}, {513, 91}, {528, 1}, {515, 1}, {508, 4}, {513, 93}, {515, 3},
        {507, 2}, {509, 0xFFFF}, {519, 80}, {520, 120},
        {508, 0}, {513, 91}, {528, 1}, {515, 1}, {508, 1}, {513, 92}, {528, 1}, {515, 2}, {508, 2}, {513, 93},
        {515, 3}, {508, 3}, {513, 13}, {515, 2},
        {507, 3}, {509, 0xFFFE}, {519, 80}, {520, 0}, {510, 39}, {639, 0.25}, {766, 3000}, {523, 0},
        {508, 0}, {513, 12}, {514, 12}, {515, 255}, {508, 1}, {513, 13}, {515, 255},
        {518, 15}, {516, 2}, {502, 260}})));
    // clang-format on
    EXPECT_EQ(recordOf(slave)->coupling.master_max_speed, 100000);

    ASSERT_EQ(machine.release(gear), busy);
    ASSERT_EQ(machine.await(gear), idle);
    // Cleared only after the block is idle, or the writes with which it left the gear would count
    // as part of the second start.
    drive.clearLog();
    ASSERT_EQ(machine.execute(gear), done);
    // Neither factors nor accelerations go out again, since the inputs are the same and the
    // shadows already hold them. Only the writes that start the automat remain.
    EXPECT_EQ(drive.writes(), writes({{502, 261}, {518, 15}, {516, 2}, {502, 260}}));
}

// MasterMaxVelocity counts in the master's units, once, for the factors and for the automat alike.
TEST_F(QvGearIn, ScalesTheRatioByTheMasterSpeedItIsGiven)
{
    // The factors are the distance covered in 0.8 ms. A velocity of 2000 units/s is 20000 drive
    // units/s and gives 16, and 16 * 3 / 2 gives 24. With a MasterParID the 20000 is taken as it
    // stands and leads to the same numbers, so a second scaling by ten would show as 200000. A
    // velocity of 0 falls back on 100000, hence 80 and 120.
    struct Case {
        ParId masterParId;
        f32 masterMaxVelocity;
        std::vector<Write> expected;
    };
    // Each differs from the one before, or the shadows would leave the values out.
    const Case cases[] = {
        {ParId::none, 0, writes({{506, 100000}, {519, 80}, {520, 120}})},
        {ParId::none, 2000, writes({{506, 20000}, {519, 16}, {520, 24}})},
        {spareParameter, 0, writes({{506, 100000}, {519, 80}, {520, 120}})},
        {spareParameter, 20000, writes({{506, 20000}, {519, 16}, {520, 24}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.masterMaxVelocity);
        MC_QV_GearIn_typ inputs = qvGear(*this);
        inputs.MasterParID = c.masterParId;
        inputs.MasterMaxVelocity = c.masterMaxVelocity;
        auto& gear = machine.block(MC_QV_GearIn, inputs);
        drive.clearLog();
        ASSERT_EQ(machine.execute(gear), done);
        std::vector<Write> scaling;
        // Just the first write of each ParID counts. The slave factor goes out for several states
        // and ends with the 0 of the leaving state, so the last write would say nothing about the
        // ratio. A ParID that was not written is skipped, and the comparison then fails on the
        // length.
        for (const ParId parId : {ParId::autMaxMasterSpeed, ParId::autMasterFactor, ParId::autSlaveFactor})
            if (const auto sent = drive.writesOf(parId); !sent.empty())
                scaling.push_back(sent.front());
        EXPECT_EQ(scaling, c.expected);
        // Relies on the speed being the first entry of each expected list; a reordered case would
        // compare the record with a factor.
        EXPECT_EQ(recordOf(slave)->coupling.master_max_speed, c.expected.front().number());
        machine.release(gear);
        ASSERT_EQ(machine.await(gear), idle);
    }
}

// Signal 2 takes the slave to the ratio at once, which only a standing slave of a standing master may do.
TEST_F(QvGearIn, EngagesAtOnceOnlyWhenBothStandOrWhenAsked)
{
    // The cases keep apart two things that are easy to mix up: whether the slave engages at once,
    // and whether the start state is the flying one. The last case has both, a running master with
    // start state 1 and a signal all the same, because option 1 asks for it.
    struct Case {
        const char* name;
        f32 masterSpeed; // units/s, 0 for none
        f32 slaveSpeed;
        u8 options;
        bool atOnce;
    };
    const Case cases[] = {
        {"both stand", 0, 0, 0, true},
        {"the slave moves", 0, 100, 0, false},
        {"the master runs backwards", -100, 0, 0, false},
        {"the master runs", 100, 0, 0, false},
        {"asked to", 100, 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sign in the table only selects the direction. A speed of -100 becomes a run at 100
        // in the negative direction, as the velocity itself is passed without a sign.
        if (c.masterSpeed != 0)
            runMasterAt(std::abs(c.masterSpeed), c.masterSpeed < 0 ? MoveDirection::negative : MoveDirection{});
        if (c.slaveSpeed != 0) {
            EXPECT_EQ(machine.execute(MC_MoveVelocity, moveAt(slave, c.slaveSpeed)), done);
        }
        MC_QV_GearIn_typ inputs = qvGear(*this, 1, 1);
        inputs.GearOptions = c.options;
        auto& gear = machine.block(MC_QV_GearIn, inputs);
        drive.clearLog();
        ASSERT_EQ(machine.execute(gear), done);
        // The signal is the sign of engaging at once: without it the automat has to find its own
        // way to the ratio, and the log holds no such write.
        EXPECT_EQ(!drive.writesOf(ParId::autSetSignal).empty(), c.atOnce);
        const bool flying = c.masterSpeed != 0 || c.slaveSpeed != 0;
        EXPECT_EQ(drive.number(ParId::autStartState), flying ? 1 : 0);
        machine.release(gear);
        ASSERT_EQ(machine.await(gear), idle);
        // The slave stands once the gear is idle, but the master would run on into the next case
        // and turn its 0 into a lie.
        ASSERT_EQ(machine.execute(MC_Halt, {.Axis = &master}), done);
    }
}

// A ratio of 1:1 is sent as 80:80, and 2:1 as 160:80. The master factor stays the same and is left
// out, while the slave factor goes to both states that use the ratio. The slave's speed doubles
// from 10000 to 20000.
TEST_F(QvGearIn, ChangesTheRatioOnUpdate)
{
    auto& gear = coupled(*this, qvGear(*this, 1, 1));
    EXPECT_NEAR(slaveModel.speed(), 10000, 200);

    gear.RatioNumerator = 2;
    gear.Update = true;
    ASSERT_TRUE(machine.runUntil([&] { return gear.UpdateDone && gear.InGear; }, 2s));
    // The changes stand between {527, 2} and {527, 0}, and the signal follows only after the
    // second of these. It is signal 1 here, as the master runs and the slave may not jump to the
    // new ratio.
    EXPECT_EQ(drive.writes(), writes({{527, 2}, {507, 1}, {520, 160}, {507, 2}, {520, 160}, {527, 0}, {516, 1}}));
    EXPECT_NEAR(slaveModel.speed(), 20000, 200);
    // UpdateDone has to last for as long as Update is set, and to fall with it, so that a program
    // that looks later than one cycle does not miss it.
    machine.runCycles(1);
    EXPECT_TRUE(gear.UpdateDone);
    gear.Update = false;
    machine.runCycles(1);
    EXPECT_FALSE(gear.UpdateDone);

    // Nothing to change: no list. The inputs never equal the scaled factors, so the next change re-enters the gear.
    drive.clearLog();
    gear.Update = true;
    // One cycle is enough when nothing differs, as there is no answer of the drive to wait for.
    machine.runCycles(1);
    EXPECT_TRUE(gear.UpdateDone && gear.InGear);
    EXPECT_THAT(drive.writes(), IsEmpty());
    gear.Update = false;
    gear.Acceleration = 4000;
    // The block has to see Update low in one cycle before it is set again; otherwise there is no
    // rising edge and the new acceleration is not taken.
    machine.runCycles(1);
    gear.Update = true;
    ASSERT_TRUE(machine.runUntil([&] { return gear.UpdateDone; }, 2s));
    // Only the first state, the one that enters the gear, holds the acceleration, so one value
    // goes out: 4000 as 40000. The signal makes the automat enter the gear anew.
    EXPECT_EQ(drive.writes(), writes({{527, 2}, {507, 1}, {766, 40000}, {527, 0}, {516, 1}}));
}

// The shift blocks take the master's speed from the coupling's record.
TEST_F(QvGearIn, RecordsTheMasterSpeedOfAChange)
{
    // The start leaves 100000 in the record. After the change to 2000 units/s the drive and the
    // record must both hold 20000; were only the drive told, a later reader of the record would
    // scale by the old speed.
    auto& gear = coupled(*this, qvGear(*this, 1, 1));
    ASSERT_EQ(recordOf(slave)->coupling.master_max_speed, 100000);
    gear.MasterMaxVelocity = 2000;
    gear.Update = true;
    ASSERT_TRUE(machine.runUntil([&] { return gear.UpdateDone; }, 2s));
    EXPECT_EQ(drive.writesOf(ParId::autMaxMasterSpeed), writes({{506, 20000}}));
    EXPECT_EQ(recordOf(slave)->coupling.master_max_speed, 20000);
}

TEST_F(QvGearIn, ChangesAtOnceWhenTheMasterStands)
{
    auto& gear = coupled(*this, qvGear(*this, 1, 1));
    ASSERT_EQ(machine.execute(MC_Halt, {.Axis = &master}), done);
    machine.runCycles(30);
    // The cycles after the halt belong to the preparation, and their writes must not mix with
    // those of the change.
    drive.clearLog();
    // From 1:1 to -1:1 the slave's direction turns round. With the master at rest that means no
    // jump in speed, so signal 2 may be used, as in a start in which both stand.
    gear.RatioNumerator = -1;
    gear.Update = true;
    ASSERT_TRUE(machine.runUntil([&] { return gear.UpdateDone; }, 2s));
    EXPECT_EQ(drive.writesOf(ParId::autSetSignal), writes({{516, 2}}));
}

// Option 4 selects the way out. Without it the slave is halted with 3000, the deceleration of 300
// in drive units; with it the automat gets signal 4 and runs its leaving state. Either way the
// slave stands before the block is idle.
TEST_F(QvGearIn, LeavesTheGearByAHaltOrThroughTheAutomat)
{
    for (const u8 options : {0, 4}) {
        SCOPED_TRACE(options);
        MC_QV_GearIn_typ inputs = qvGear(*this, 1, 1);
        inputs.GearOptions = options;
        auto& gear = coupled(*this, inputs);
        EXPECT_EQ(machine.release(gear), busy);
        EXPECT_EQ(machine.await(gear), idle);
        EXPECT_EQ(drive.writes(), options == 0 ? writes({{1009, 3000}}) : writes({{516, 4}}));
        EXPECT_FALSE(slaveModel.isMoving());
        EXPECT_EQ(stateOf(slave), AxisState::standstill);
        // A halt leaves the automat standing by in its state.
        EXPECT_EQ(drive.number(ParId::autActualState), options == 0 ? 2 : autEnd);
        ASSERT_EQ(machine.execute(MC_Halt, {.Axis = &master}), done);
    }
}

// Two refusals come from the state and the axes, the others from single inputs. Each bad input is
// tried alone, so the error can be blamed on it.
TEST_F(QvGearIn, RefusesBadInputWithoutTouchingTheDrive)
{
    // An active MC_GearIn already holds the slave, which is what makes the next start a wrong
    // state. Its own writes are cleared afterwards, so that the check at the end sees the refused
    // blocks alone.
    ASSERT_EQ(machine.execute(MC_GearIn, {&master, &slave, 1, 1, 5000}), done);
    drive.clearLog();
    EXPECT_EQ(machine.execute(MC_QV_GearIn, qvGear(*this)), Error::wrongState);
    MC_QV_GearIn_typ inputs = qvGear(*this);
    // No MasterParID is given here, so there is nothing to follow without a master axis. With a
    // parameter of the slave's own drive a missing master is accepted.
    inputs.Master = nullptr;
    EXPECT_EQ(machine.execute(MC_QV_GearIn, inputs), Error::invalidAxis);

    struct Case {
        const char* name;
        i32 denominator;
        u8 options;
        f32 joltTime;
        f32 masterMaxVelocity;
        Error error;
    };
    // NaN compares false with every number, so a range check has to be written in a way that
    // rejects it. The last case asks for 1e12 units/s, which is 1e13 drive units/s and fits no
    // 32-bit integer.
    const Case cases[] = {
        {"denominator 0", 0, 0, 0, 0, Error::invalidInput},
        {"options 8", 2, 8, 0, 0, Error::invalidInput},
        {"jolt time 10.5", 2, 0, 10.5F, 0, Error::invalidInput},
        {"jolt time NaN", 2, 0, std::nanf(""), 0, Error::invalidInput},
        {"a master too fast", 2, 0, 0, 1e12F, Error::invalidMasterSpeed},
    };
    Drive& otherDrive = machine.drive(3);
    otherDrive.clearLog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inputs = qvGear(*this);
        // An axis that is not coupled, or each case would end in wrongState before its input is
        // looked at.
        inputs.Slave = &machine.readyAxis("Other");
        inputs.RatioDenominator = c.denominator;
        inputs.GearOptions = c.options;
        inputs.JoltTime = c.joltTime;
        inputs.MasterMaxVelocity = c.masterMaxVelocity;
        EXPECT_EQ(machine.execute(MC_QV_GearIn, inputs), c.error);
    }
    EXPECT_THAT(drive.writes(), IsEmpty());
    EXPECT_THAT(otherDrive.writes(), IsEmpty());
}

// Once the program has gone out, an error waits until the slave has left the gear.
TEST(QvGearedSlave, StopsBeforeItShowsAnError)
{
    // Each case disturbs a gear that is already running. Some disturb the inputs, others the
    // drives, but the order is the same throughout: halt, standstill, then the error.
    struct Case {
        const char* name;
        std::function<void(Rig&, MC_QV_GearIn_typ&)> disturb;
        Error error;
    };
    const Case cases[] = {
        {"denominator 0 on Update",
         [](Rig&, MC_QV_GearIn_typ& gear) {
             gear.RatioDenominator = 0;
             gear.Update = true;
         },
         Error::invalidInput},
        {"jolt time on Update",
         [](Rig&, MC_QV_GearIn_typ& gear) {
             gear.JoltTime = -1;
             gear.Update = true;
         },
         Error::invalidInput},
        {"a change that the drive refuses",
         [](Rig& rig, MC_QV_GearIn_typ& gear) {
             // Refused once only: the list of the change fails, while the halt that follows gets
             // through.
             rig.drive.refuse(Requests{ParId::autParLock}.once());
             gear.RatioNumerator = 2;
             gear.Update = true;
         },
         Error::invalidInput},
        {"a changed MasterParID", [](Rig&, MC_QV_GearIn_typ& gear) { gear.MasterParID = ParId::actualPosition; },
         Error::masterParIdChanged},
        {"a lost master position", [](Rig& rig, MC_QV_GearIn_typ&) { rig.masterModel.queueMessage(Error{1008}, 1); },
         Error::positionTransferAborted},
        {"a lost master drive", [](Rig& rig, MC_QV_GearIn_typ&) { rig.machine.drive(1).unplug(); },
         Error::communicationLost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, as an unplugged drive or a queued message would carry over into
        // the next one.
        Rig rig;
        auto& gear = coupled(rig, qvGear(rig, 1, 1));
        c.disturb(rig, gear);
        EXPECT_TRUE(stoodBeforeError(rig, gear));
        EXPECT_EQ(gear.ErrorID, c.error);
        // Exactly one halt, with the deceleration that the block was started with, whichever input
        // or drive caused the error.
        EXPECT_EQ(rig.drive.writesOf(ParId::halt), writes({{1009, 3000}}));
        EXPECT_EQ(stateOf(rig.slave), AxisState::standstill);
        EXPECT_THAT(rig.machine.takeErrors(rig.slave), Contains(c.error));
    }
}

// What the start asks of the slave must go on holding while it is in gear, and while it leaves the gear: the block
// then ends the gear, and shows why once the slave stands.
TEST(QvGearedSlave, EndsTheGearWhenTheSlaveIsNoLongerFitForIt)
{
    // Both disturbances are tried in gear and while leaving, since the block watches the slave in
    // two different phases.
    struct Case {
        const char* name;
        std::function<void(Rig&, MC_QV_GearIn_typ&)> disturb;
        Error error;
    };
    const Case cases[] = {
        {"the controller switched off",
         [](Rig& rig, MC_QV_GearIn_typ&) { rig.machine.action(&rig.slave, ncCONTROLLER, ncSWITCH_OFF); },
         Error::controllerOff},
        {"the reference lost", [](Rig& rig, MC_QV_GearIn_typ&) { rig.drive.overrideStatus(StatusBit::homed, false); },
         Error::notHomed},
    };
    for (const bool leaving : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string{c.name} + (leaving ? " while leaving" : " in gear"));
            Rig rig;
            MC_QV_GearIn_typ inputs = qvGear(rig, 1, 1);
            inputs.Deceleration = 2000; // half a second from the slave's speed of 10000 drive units
            auto& gear = coupled(rig, inputs);
            if (leaving) {
                // Execute is cleared by hand and only five cycles pass, so the block is caught on
                // its way out. The assertion after it makes sure of this; with a slave that
                // already stood the case would prove nothing.
                gear.Execute = false;
                rig.machine.runCycles(5);
                ASSERT_TRUE(gear.Busy && rig.slaveModel.isMoving());
            }
            c.disturb(rig, gear);
            // In the leaving rounds Execute has long fallen, and the error has to show all the
            // same.
            EXPECT_TRUE(stoodBeforeError(rig, gear));
            EXPECT_EQ(gear.ErrorID, c.error);
            EXPECT_FALSE(gear.Active || gear.InGear);
            EXPECT_THAT(rig.machine.takeErrors(rig.slave), Contains(c.error));
        }
    }
}

// One and the same refusal leads to different errors: syncMoveNotPossible for a standing slave,
// invalidInput for a moving one. The stop at the end of a round brings a slave that still moves to
// rest and frees it for the next.
TEST_F(QvGearIn, EndsAFailedStartWhetherTheSlaveMovesOrNot)
{
    for (const f32 slaveSpeed : {0.0F, 100.0F}) {
        SCOPED_TRACE(slaveSpeed);
        if (slaveSpeed != 0) {
            ASSERT_EQ(machine.execute(MC_MoveVelocity, moveAt(slave, slaveSpeed)), done);
        }
        drive.refuse(Requests{ParId::autCommand}.once());
        auto& gear = machine.block(MC_QV_GearIn, qvGear(*this));
        EXPECT_EQ(machine.execute(gear, 2s), slaveSpeed != 0 ? Error::invalidInput : Error::syncMoveNotPossible);
        machine.release(gear);
        stop(*this);
    }
}

// A start that the drive refuses while the drive moves the slave by itself, here in a torque control that the list has
// not yet ended: what the drive runs after the head of the list is no one's to watch, so the block takes the slave and
// halts it, whatever its options say, and shows the error once the slave stands.
TEST_F(QvGearIn, HaltsTheSlaveThatItsDriveMovesWhenTheStartFails)
{
    for (const u8 options : {0, 4}) {
        SCOPED_TRACE(options);
        auto& torque =
            machine.block(MC_TorqueControl, {.Axis = &slave, .Torque = 2, .Velocity = 10, .Acceleration = 1000});
        // The outcome is left unchecked, because only the state matters: the slave has to be in
        // torque control when the gear starts, which is asserted below.
        machine.execute(torque, 200ms);
        // Sets the speed inside the drive's own torque control, so that the slave moves without
        // any block having asked for this speed.
        drive.channel().unit<TorqueControl>().speed = 2000;
        machine.runCycles(20);
        ASSERT_EQ(stateOf(slave), AxisState::torqueControl);
        ASSERT_TRUE(slaveModel.isMoving());
        drive.clearLog();
        drive.refuse(Requests{ParId::enableDecelPos}.once());
        MC_QV_GearIn_typ inputs = qvGear(*this);
        inputs.GearOptions = options;
        auto& gear = machine.block(MC_QV_GearIn, inputs);
        // Only triggered, not executed to the end, so that stoodBeforeError() can watch every
        // cycle up to the error.
        machine.trigger(gear);
        EXPECT_TRUE(stoodBeforeError(*this, gear));
        EXPECT_EQ(gear.ErrorID, Error::invalidInput);
        // The halt is expected for option 4 too, although that option otherwise leaves through the
        // automat.
        EXPECT_EQ(drive.writesOf(ParId::halt), writes({{1009, 3000}}));
        EXPECT_EQ(stateOf(slave), AxisState::standstill);
        EXPECT_EQ(outcomeOf(torque), aborted);
        machine.release(gear);
        machine.release(torque);
    }
}

// The gear then runs on, and only another movement can end it.
TEST_F(QvGearIn, ReportsARefusedEndOfTheGear)
{
    for (const u8 options : {0, 4}) {
        SCOPED_TRACE(options);
        MC_QV_GearIn_typ inputs = qvGear(*this, 1, 1);
        inputs.GearOptions = options;
        auto& gear = coupled(*this, inputs);
        // The refused request depends on the way out: the halt for option 0, the signal for option
        // 4. As only one request is refused, the later stop gets through.
        drive.refuse(Requests{options == 0 ? ParId::halt : ParId::autSetSignal}.once());
        gear.Execute = false;
        EXPECT_EQ(awaitError(gear), Error::driveError);
        // The speed is still that of the gear, so the error does not mean that the slave stands.
        EXPECT_NEAR(slaveModel.speed(), 10000, 200);
        stop(*this);
        ASSERT_EQ(machine.execute(MC_Halt, {.Axis = &master}), done);
    }
}

TEST_F(QvGearIn, IsAbortedByAnotherMovementAndShowsAFault)
{
    auto& gear = coupled(*this, qvGear(*this, 1, 1));
    stop(*this);
    EXPECT_EQ(outcomeOf(gear), aborted);
    EXPECT_FALSE(gear.Active);
    // Idle at once, and not busy as after a release in gear: the stop has already taken the slave,
    // and the block has nothing left to end.
    EXPECT_EQ(machine.release(gear), idle);

    // The master still runs from coupled(), so the same block can go into gear again for the
    // fault.
    ASSERT_EQ(machine.execute(gear), done);
    slaveModel.raiseFault();
    EXPECT_EQ(awaitError(gear), Error::syncMoveNotPossible);
    EXPECT_EQ(stateOf(slave), AxisState::errorStop);
}

TEST_F(QvGearIn, FollowsAParameterOfItsOwnDrive)
{
    // Without a master axis the parameter's values count as they are. A value of 300 at 2:1 gives
    // a position of 600, with no factor of ten. The step of 300 within one cycle of 0.4 ms is
    // 750000 per second, below the 1e6 given.
    MC_QV_GearIn_typ inputs{.Slave = &slave,
                            .RatioNumerator = 2,
                            .RatioDenominator = 1,
                            .Acceleration = 5000,
                            .MasterParID = spareParameter,
                            .MasterMaxVelocity = 1e6};
    auto& gear = machine.block(MC_QV_GearIn, inputs);
    ASSERT_EQ(machine.execute(gear), done);
    drive.setValue(spareParameter, 300);
    machine.runCycles(30);
    EXPECT_EQ(slave.monitor.position, 600);
    EXPECT_EQ(machine.release(gear), busy);
    EXPECT_EQ(machine.await(gear), idle);
}

TEST_F(QvGearIn, TakesTheJoltTimeOfTheSlaveForNone)
{
    slave.limits.jolt_time = 0.125F;
    auto& gear = machine.block(MC_QV_GearIn, qvGear(*this));
    ASSERT_EQ(machine.execute(gear), done);
    // Two writes, one for entering and one for leaving the gear, as with a jolt time given at the
    // block.
    EXPECT_EQ(drive.writesOf(ParId::autCompJoltTime), writes({{639, 0.125}, {639, 0.125}}));
}

// An acceleration of 0 enters the gear at the limit of the set that the limit source names; by default that of the
// axis' own kind.
TEST_F(QvGearIn, TakesTheAccelerationLimitOfTheLimitSourceForNone)
{
    // Limits are already in drive units, so 40000 goes out as it is, unlike an acceleration given
    // at the block. The two sets differ so that the value tells which one was read.
    slave.limits.dynamics.accel_pos = 40000;
    slave.basis_move.dynamics.accel_pos = 30000;
    struct Case {
        mc::DynOption source;
        f32 written;
    };
    for (const Case& c : {Case{mc::DynOption::byAxisKind, 40000}, Case{mc::DynOption::basisMove, 30000},
                          Case{mc::DynOption::limits, 40000}}) {
        SCOPED_TRACE(int{raw(c.source)});
        recordOf(slave)->plcopen.dyn_option = c.source;
        MC_QV_GearIn_typ inputs = qvGear(*this);
        inputs.Acceleration = 0;
        auto& gear = machine.block(MC_QV_GearIn, inputs);
        drive.clearLog();
        ASSERT_EQ(machine.execute(gear), done);
        // What the drive has: the limit may also come from the reset of the state.
        EXPECT_EQ(recordOf(slave)->aut_shadow.states[1].max_accel1, c.written);
        machine.release(gear);
        ASSERT_EQ(machine.await(gear), idle);
    }
}

TEST_F(QvGearIn, WorksFromASlowTask)
{
    runMasterAt(1000);
    MC_QV_GearIn_typ inputs = qvGear(*this);
    // A steep deceleration keeps the way out short. The speed to expect in gear is 1000 * 10 * 3 /
    // 2 = 15000.
    inputs.Deceleration = 30000;
    auto& gear = machine.block(MC_QV_GearIn, inputs, 4);
    gear.Execute = true;
    ASSERT_TRUE(machine.runUntil([&] { return gear.InGear; }, 3s));
    EXPECT_NEAR(slaveModel.speed(), 15000, 400);
    gear.Execute = false;
    // Waiting for idle is the only sign that the slow caller has seen the gear end; the slave must
    // stand by then.
    ASSERT_TRUE(machine.runUntil([&] { return outcomeOf(gear) == idle; }, 3s));
    EXPECT_FALSE(slaveModel.isMoving());
}

} // namespace
} // namespace vrd7::host
