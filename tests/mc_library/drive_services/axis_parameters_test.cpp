// The blocks that have the parameter groups of the axis record sent, saved and loaded, and the one that stores a cam
// profile as a data module.
#include "host/project/cam_module.h"
#include "tests/support/mc_machine.h"

#include <vrd7/mc.h>

namespace vrd7::host {
namespace {

using namespace testing;

// Gives every expected value below a factor of ten: 2000 in the axis record or at the drive reads
// as 200 through MC_ReadParameter.
constexpr u32 units = 10; // drive units a user unit
// Stands in the library's copy of a value when the drive's own value is in doubt. No finite speed
// or acceleration equals it, so the next comparison finds a difference and the value is sent.
constexpr f32 unknown = std::numeric_limits<f32>::infinity();

struct AxisParameters : Test {
    // Runs after each test, failed ones too, so a block that ends without giving back a lock shows
    // up here. A test that takes a lock itself must release it before it returns.
    void TearDown() override
    {
        for (VRD7AXIS_typ* each : {&axis, &virtualAxis})
            EXPECT_THAT(heldLocks(*each), IsEmpty());
    }

    // Must stay the first member: the references below are bound to objects in the machine, and
    // members are initialised in the order of their declaration.
    McMachine machine{{.drives = {{.axes = {{.name = "Axis", .units = units},
                                            {.name = "Virtual", .type = ncV_AXIS, .units = units}}}}}};
    VRD7AXIS_typ& virtualAxis = machine.initialisedAxis("Virtual");
    // Ready means that the controller is on, which is why tests that need it off call switchOff
    // first.
    VRD7AXIS_typ& axis = machine.readyAxis();
    Drive& drive = machine.drive();
    // Both blocks serve a whole test, so each use has to be followed by a release, or the next
    // execute has no new rising edge.
    MC_QV_InitAxisPar_typ& init = machine.block(MC_QV_InitAxisPar, {.Axis = &axis});
    MC_QV_InitAxisSubjectPar_typ& group = machine.block(MC_QV_InitAxisSubjectPar, {.Axis = &axis});

    // A failed ASSERT leaves this helper but not the test that called it.
    void switchOff()
    {
        machine.power(axis).Enable = false;
        ASSERT_TRUE(machine.runUntil([&] { return stateOf(axis) == AxisState::disabled; }));
    }

    f32 plcopenValue(i16 number)
    {
        auto& reader = machine.block(MC_ReadParameter, {.Axis = &axis, .ParameterNumber = number});
        EXPECT_EQ(machine.execute(reader), done);
        // Copied before the release, because a block may clear its outputs once Execute is low, as
        // the save block does with DataObjectIdent.
        const f32 value = reader.Value;
        machine.release(reader);
        return value;
    }

    // Releases the block again, so that calls can follow each other directly with different
    // subjects.
    Outcome initGroup(u16 subject)
    {
        group.Subject = subject;
        const Outcome outcome = machine.execute(group);
        machine.release(group);
        return outcome;
    }

    // Takes user units: a velocity of 70 is 700 at the drive, which is the number to compare with
    // basis_move.dynamics.
    Outcome move(f32 velocity)
    {
        return machine.execute(
            MC_MoveAdditive,
            {.Axis = &axis, .Distance = 1, .Velocity = velocity, .Acceleration = 99, .Deceleration = 99});
    }
};

TEST_F(AxisParameters, AGlobalInitSendsTheAxisRecordAndTheLibraryFollows)
{
    EXPECT_EQ(machine.execute(init), Error::wrongState) << "the controller is on";
    // The state is checked before anything is sent, so a refused init leaves no half-written group
    // at the drive.
    EXPECT_THAT(drive.writes(), IsEmpty());
    machine.release(init);

    switchOff();
    axis.limits.dynamics.speed_pos = 2000;
    axis.limits.pos_sw_end = 5000;
    axis.basis_move.dynamics.speed_pos = 700;
    axis.basis_move.vel_override = 5000;
    drive.clearLog();
    EXPECT_EQ(machine.execute(init), done);
    EXPECT_EQ(drive.number(ParId::maxSpeedPos), 2000);
    EXPECT_EQ(drive.number(ParId::moveSpeedPos), 700);
    // Parameters 9 and 8 both follow speed_pos of the limits: 2000 / 10 = 200. Parameter 2 is the
    // software end, 5000 / 10 = 500.
    EXPECT_EQ(plcopenValue(9), 200);
    EXPECT_EQ(plcopenValue(8), 200);
    EXPECT_EQ(plcopenValue(2), 500);
    EXPECT_EQ(plcopenValue(1001), 70);
    // The override is a ratio and not a length, so it comes back as it stands in the record,
    // without the division by units.
    EXPECT_EQ(plcopenValue(1000), 5000);
    // The library's own record keeps drive units; the division is left to the reader block.
    EXPECT_EQ(recordOf(axis)->speed_limit_pos, 2000);

    machine.power(axis).Enable = true;
    ASSERT_TRUE(machine.runUntil([&] { return stateOf(axis) == AxisState::standstill; }));
    // Drops the writes of the init, so that a write of the speed found below can come only from
    // what follows.
    drive.clearLog();
    // 70 * 10 = 700 is what the init has sent, and the library's copy has followed it, so the move
    // may leave the speed out.
    EXPECT_EQ(move(70), done);
    EXPECT_THAT(drive.writesOf(ParId::moveSpeedPos), IsEmpty()) << "the drive has that speed already";
}

TEST_F(AxisParameters, AFailedInitHasTheNextMoveSendAllItsValues)
{
    switchOff();
    // The same failure has two errors: the global init block reports globalInitFailed, while the
    // group block reports dataInitFailed even for ncGLOBAL.
    const struct {
        u16 subject; // 0: the global init of MC_QV_InitAxisPar
        Error error;
    } cases[] = {
        {0, Error::globalInitFailed}, {ncGLOBAL, Error::dataInitFailed}, {ncBASIS_MOVE, Error::dataInitFailed}};
    for (const auto& [subject, error] : cases) {
        // Makes the copy look up to date in each round. Otherwise the infinities left by the round
        // before would satisfy the check without this round doing anything.
        recordOf(axis)->basis_move_par = axis.basis_move.dynamics;
        // Refuses a single write, so the next round and the move at the end meet a drive that
        // accepts everything.
        drive.refuse(Requests{ParId::moveSpeedPos}.once());
        if (subject == 0) {
            EXPECT_EQ(machine.execute(init), error);
            machine.release(init);
        } else {
            EXPECT_EQ(initGroup(subject), error) << subject;
        }
        const AxisDynamics& sent = recordOf(axis)->basis_move_par;
        // One refused value puts all six in doubt, not just the speed.
        EXPECT_THAT((std::array{sent.speed_pos, sent.speed_neg, sent.accel_pos, sent.decel_pos, sent.accel_neg,
                                sent.decel_neg}),
                    Each(unknown))
            << subject;
    }
    machine.power(axis).Enable = true;
    ASSERT_TRUE(machine.runUntil([&] { return stateOf(axis) == AxisState::standstill; }));
    drive.clearLog();
    // Asks for the very speed that the record holds. With a copy still believed, the move would
    // leave it out, as the global init test shows.
    EXPECT_EQ(move(axis.basis_move.dynamics.speed_pos / units), done);
    for (const ParId parId : {ParId::moveSpeedPos, ParId::moveAccelPos, ParId::moveDecelPos})
        EXPECT_THAT(drive.writesOf(parId), SizeIs(1)) << raw(parId);
}

// The library's copies must follow the drive before Done shows, even when the axis record is busy at the end.
TEST_F(AxisParameters, AnInitEndsOnlyWithTheLibraryUpToDate)
{
    axis.limits.dynamics.speed_pos = 2500;
    group.Subject = ncLIMITS;
    ASSERT_EQ(machine.trigger(group), busy);
    // The test itself holds the lock of the axis record, so the block cannot bring the library's
    // copies up to date.
    ASSERT_TRUE(recordOf(axis)->lockMcObj.take());
    // The init flag of the group marks the point where the drive has taken the values and the
    // library's part is still open.
    machine.runUntil([&] { return axis.limits.init != 0; });
    // Gives the block time to show Done too early, which the next check would catch.
    machine.runCycles(5);
    EXPECT_EQ(outcomeOf(group), busy);
    recordOf(axis)->lockMcObj.release();
    EXPECT_EQ(machine.await(group), done);
    machine.release(group);
    // 2500 / 10 = 250, read straight after Done: no further cycle is granted for the copies to
    // follow.
    EXPECT_EQ(plcopenValue(9), 250);
    EXPECT_EQ(recordOf(axis)->speed_limit_pos, 2500);
}

TEST_F(AxisParameters, AGroupIsCheckedBeforeItIsSent)
{
    EXPECT_EQ(initGroup(3), Error::invalidSubject);
    EXPECT_EQ(initGroup(ncGLOBAL), Error::wrongState) << "the controller is on";
    // Points the shared group block at the virtual axis, which has no digital inputs to set up. It
    // has to be pointed back before the next case.
    group.Axis = &virtualAxis;
    EXPECT_EQ(initGroup(ncDIG_IN), Error::wrongAxisType);
    group.Axis = &axis;
    // The limits may be sent with the controller on while the axis stands still, as the next test
    // does, but not while it moves.
    auto& running =
        machine.block(MC_MoveVelocity, {.Axis = &axis, .Velocity = 5, .Acceleration = 99, .Deceleration = 99});
    ASSERT_EQ(machine.execute(running), done);
    drive.clearLog();
    EXPECT_EQ(initGroup(ncLIMITS), Error::wrongState);
    EXPECT_THAT(drive.writes(), IsEmpty());
    EXPECT_EQ(machine.execute(MC_Stop, {.Axis = &axis}), done);
}

TEST_F(AxisParameters, AGroupInitBringsTheLibraryUpToDate)
{
    axis.limits.dynamics.accel_pos = 3000;
    axis.limits.jolt_time = 0.5;
    EXPECT_EQ(initGroup(ncLIMITS), done);
    EXPECT_EQ(drive.number(ParId::maxAccelPos), 3000);
    EXPECT_EQ(plcopenValue(13), 300);
    EXPECT_EQ(plcopenValue(12), 300);
    // The jerk limit is derived from two fields, acceleration over jolt time: 3000 / 0.5 / 10 =
    // 600.
    EXPECT_EQ(plcopenValue(16), 3000 / 0.5F / units);

    axis.basis_move.dynamics.decel_neg = 900;
    EXPECT_EQ(initGroup(ncBASIS_MOVE), done);
    EXPECT_EQ(drive.number(ParId::moveDecelNeg), 900);
    EXPECT_EQ(plcopenValue(1006), 90);
    EXPECT_EQ(recordOf(axis)->basis_move_par.decel_neg, 900);

    // The library's copy of the last trigger stop sent: the distance in value and the event in
    // byte.
    auto& shadow = recordOf(axis)->shadows.trigger_stop.value;
    axis.trigger_stop.distance = 77;
    axis.trigger_stop.event = 3;
    EXPECT_EQ(initGroup(ncTRG_STOP), done);
    EXPECT_EQ(shadow.value, 77);
    EXPECT_EQ(shadow.byte, 3);
    // Sets a pair that is neither the record's 77 nor a zero event, so both checks after the
    // refusal prove that the failure itself has rewritten the shadow.
    shadow = {5, 3};
    drive.refuse(Requests{ParId::triggerStop}.once());
    EXPECT_EQ(initGroup(ncTRG_STOP), Error::dataInitFailed);
    EXPECT_EQ(static_cast<u32>(shadow.value), 0x80000004);
    EXPECT_EQ(shadow.byte, 0);

    // The remaining groups are sent with the controller off and are checked for acceptance alone.
    switchOff();
    EXPECT_EQ(initGroup(ncSTOP_CONF), done);
    for (const u16 subject : {ncDIG_IN, ncENCODER_IF, ncCONTROLLER, ncHOMING})
        EXPECT_EQ(initGroup(subject), done) << subject;
}

TEST_F(AxisParameters, SavedParametersComeBackWithALoad)
{
    auto& save = machine.block(MC_QV_SaveAxisPar, {.Axis = &axis, .DataObjectName = "AxisPar"});
    auto& load = machine.block(MC_QV_LoadAxisPar, {.Axis = &axis, .DataObjectName = "AxisPar"});
    EXPECT_EQ(machine.execute(save), done);
    EXPECT_NE(save.DataObjectIdent, 0U);
    EXPECT_FALSE(machine.controller().moduleData("AxisPar").empty());
    EXPECT_EQ(machine.release(save), idle);
    EXPECT_EQ(save.DataObjectIdent, 0U);

    // A copy of the whole record, taken after the save, to compare with what the load brings back.
    const VRD7AXIS_typ saved = axis;
    // Changes fields of two groups, limits and homing, so a load that restores a single group
    // fails.
    axis.limits.dynamics.speed_pos += 100;
    axis.limits.pos_sw_end = 1234;
    axis.homing.switch_speed = 5;
    EXPECT_EQ(machine.execute(load), done);
    EXPECT_EQ(axis.limits.dynamics.speed_pos, saved.limits.dynamics.speed_pos);
    EXPECT_EQ(axis.limits.pos_sw_end, saved.limits.pos_sw_end);
    EXPECT_EQ(axis.homing.switch_speed, saved.homing.switch_speed);
    // The log has not been cleared since the save, so this covers the save as well as the load.
    EXPECT_THAT(drive.writes(), IsEmpty()) << "a load only fills the axis record";
    machine.release(load);

    // Zeroes the whole array and not just its first character: the copy below brings no terminator
    // of its own and relies on the zeros behind it.
    std::ranges::fill(load.DataObjectName, '\0');
    EXPECT_EQ(machine.execute(load), Error::noDataObjectName);
    machine.release(load);
    std::ranges::copy(std::string_view{"Missing"}, load.DataObjectName);
    // A name without a module is a different error from no name at all.
    EXPECT_EQ(machine.execute(load), Error::initParLoadFailed);
    EXPECT_EQ(machine.execute(MC_QV_SaveAxisPar, {.Axis = &axis}), Error::noDataObjectName);
}

// The version word of a module, from the first bytes of its information section.
u16 versionOf(const Bytes& image)
{
    // Bytes 32 to 35 hold the offset of the information section, highest byte first: 00 00 01 20
    // would give 0x120.
    const u32 info = u32{image[32]} << 24 | u32{image[33]} << 16 | u32{image[34]} << 8 | image[35];
    // The two halves of the word are not neighbours: the high byte is the first of the section and
    // the low byte lies six further on. For 0x1234 these are 0x12 and 0x34.
    return static_cast<u16>(image[info] << 8 | image[info + 6]);
}

TEST_F(AxisParameters, ASavedCamProfileDownloadsByItsName)
{
    CamProfileData& cam =
        machine.controller().make(CamProfileData{300, 90, 3, {{{0, 0.1F}, 100}, {{10, 0.2F}, 200}, {{30, 0.6F}, 300}}});
    const auto bytes = [&cam] {
        const auto* first = reinterpret_cast<const u8*>(&cam);
        return ByteVector(first, first + cam.byteSize());
    };
    auto& save =
        machine.block(MC_QV_SaveCamProfileObj, {.DataObjectName = "Lift", .DataAddress = &cam, .Version = 1234});
    EXPECT_EQ(machine.execute(save), done);
    EXPECT_NE(save.DataObjectIdent, 0U);
    // Taken by value before the profile is changed below, so it keeps what the save has seen.
    const ByteVector stored = bytes();
    ASSERT_THAT(stored, SizeIs(120));
    const Bytes data = machine.controller().moduleData("Lift");
    EXPECT_EQ(ByteVector(data.begin(), data.end()), stored);
    // The decimal 1234 becomes 0x1234: each decimal digit takes four bits of the word.
    EXPECT_EQ(versionOf(machine.controller().moduleImage("Lift")), 0x1234);

    // Execute is still high here. A block that saved again in later cycles would store the 60.
    cam.slave_period = 60;
    machine.runCycles(10);
    EXPECT_EQ(outcomeOf(save), done);
    const Bytes again = machine.controller().moduleData("Lift");
    EXPECT_EQ(ByteVector(again.begin(), again.end()), stored) << "saved once for one rising edge";
    // Put back, because the second download reads the profile itself and has to match the stored
    // module.
    cam.slave_period = 90;

    EXPECT_EQ(machine.execute(MC_QV_DownloadCamProfileObj, {.Axis = &axis, .DataObjectName = "Lift", .CamTableID = 1}),
              done);
    EXPECT_EQ(machine.execute(MC_QV_DownloadCamProfileData, {.Axis = &axis, .DataAddress = &cam, .CamTableID = 2}),
              done);
    // Two empty blocks would compare equal, so this comes first.
    EXPECT_FALSE(drive.block(ParId::camData, 1).empty());
    EXPECT_EQ(drive.block(ParId::camData, 1), drive.block(ParId::camData, 2)) << "the same as the profile itself";
}

TEST_F(AxisParameters, APulsedCamProfileSaveStoresItButShowsNoDone)
{
    CamProfileData& cam = machine.controller().make(CamProfileData{100, 100, 1, {{{0, 1}, 100}}});
    auto& save = machine.block(MC_QV_SaveCamProfileObj, {.DataObjectName = "Pulse", .DataAddress = &cam});
    ASSERT_EQ(machine.trigger(save), busy);
    // Execute falls while the save is still under way; the block has to finish the work and then
    // go idle.
    save.Execute = false;
    bool doneShown = false;
    EXPECT_TRUE(machine.runUntil([&] {
        // Collected in each cycle, since a Done shown for one cycle would be gone when the block
        // is looked at afterwards.
        doneShown |= save.Done;
        return !save.Busy;
    }));
    EXPECT_FALSE(doneShown);
    EXPECT_EQ(outcomeOf(save), idle);
    EXPECT_FALSE(machine.controller().moduleData("Pulse").empty());
}

TEST_F(AxisParameters, ABadCamProfileIsNotStored)
{
    CamProfileData& cam = machine.controller().make(CamProfileData{100, 100, 1, {{{0, 1}, 100}}});
    const struct {
        u32 polynomials;
        u16 version;
        bool hasAddress;
        // The version word has room for four decimal digits, so 10000 does not fit. Counts of 0
        // and 65 are out of range. 0x01000001 has a 1 in its low bytes and would pass as a count
        // of one if the check looked at those alone.
        Error error;
    } cases[] = {{1, 10000, true, Error::invalidInput},
                 {0, 1, true, Error::invalidInput},
                 {65, 1, true, Error::invalidInput},
                 {0x01000001, 1, true, Error::invalidInput},
                 {1, 1, false, Error::invalidDataAddress}};
    for (const auto& [polynomials, version, hasAddress, error] : cases) {
        cam.polynomial_count = polynomials;
        // Each case gets its own block, and thus its own rising edge; the profile is shared and
        // gets the count of the case.
        auto& save =
            machine.block(MC_QV_SaveCamProfileObj,
                          {.DataObjectName = "Bad", .DataAddress = hasAddress ? &cam : nullptr, .Version = version});
        EXPECT_EQ(machine.execute(save), error) << polynomials << " " << version;
        EXPECT_EQ(machine.release(save), idle);
    }
    // Looked up after all cases, as they share one name: a module stored by any of them would be
    // found.
    EXPECT_TRUE(machine.controller().moduleData("Bad").empty());
}

} // namespace
} // namespace vrd7::host
