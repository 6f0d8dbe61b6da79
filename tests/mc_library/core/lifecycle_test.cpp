// The library's start and exit, and an axis' way into service, out of it and back.
#include "host/kx/module_image.h"
#include "mc_library/core/axis/axis_machine.h"
#include "platform/nc_global.h"
#include "tests/mc_library/core/fixture.h"
#include "tests/support/manager_access.h"

namespace vrd7::host {
namespace {

using testing::IsSupersetOf;
using LostDrive = AxisTest;

TEST(LibraryStart, KeepsAnAxisWithoutAPeriodWithinSinglePrecision)
{
    McMachine machine{drivesWithAxes({{.name = "Axis", .period = 8388608, .units = 4}})};
    machine.start();
    const auto& axis = machine.axis("Axis");
    // 8388608 is 2^23, and a float has 24 bits of mantissa, so each whole position between these
    // ends is exact in single precision.
    EXPECT_EQ(std::pair(axis.limits.neg_sw_end, axis.limits.pos_sw_end), std::pair(-8388608, 8388607));
    EXPECT_THAT(machine.logbookTexts(),
                IsSupersetOf({"Axis", "PLCopen MC axis period is zero", "POS_SW_END adjusted to 8388607",
                              "NEG_SW_END adjusted to -8388608"}));
    // The limit in the axis record is in user units: -8388608 / 4 = -2097152.
    EXPECT_EQ(recordOf(machine.axis("Axis"))->plcopen.sw_limit_neg, -2097152);
}

TEST(LibraryStart, ThatFailsIsLoggedAndLeavesTheLibraryOff)
{
    const std::pair<const char*, std::function<void(McMachine&, nc_list_head&)>> faults[] = {
        {"wrong revision MC_NC_LIST_REV", [](auto&, auto& manager) { manager.revision = 3; }},
        {"NC-Man not supporting MC-lib", [](auto&, auto& manager) { manager.nc_sw_version = 0x1108; }},
        {"NC-Man, MC-Lib version mismatch", [](auto&, auto& manager) { manager.nc_sw_version = 0x5020; }},
        {"error allocating global memory", [](auto& machine, auto&) { machine.controller().fail("TMP_alloc"); }},
        {"ncNET_GLOBAL, invalid size", [](auto& machine, auto&) { machine.netGlobal().header.size = 1; }},
        {"VRD7AXIS_typ, invalid size", [](auto& machine, auto&) { machine.axis("Axis").header.size = 1; }},
    };
    for (const auto& [text, spoil] : faults) {
        McMachine machine;
        // The entry gets the start phase as its argument and spoils things in phase 0. It fetches
        // the manager's list first, because some of the faults are changes to the head of that
        // list.
        const auto betweenThePhases = [&machine, spoil = spoil](int phase) {
            void* manager = nullptr;
            ncalloc(alloc::ncList.net, alloc::ncList.node, alloc::ncList.type, alloc::ncList.sub, &manager);
            if (phase == 0)
                spoil(machine, *static_cast<nc_list_head*>(manager));
        };
        machine.controller().addModuleEntries({betweenThePhases, [] {}});
        // A library that did not start still answers: the block reports libraryInitFailed instead
        // of staying busy. Two log entries are expected for each fault, the text of the cause and
        // the common warning 29498.
        EXPECT_EQ(machine.execute(MC_Reset, {.Axis = &machine.axis("Axis")}), Error::libraryInitFailed);
        EXPECT_THAT(machine.logbookTexts(), Contains(text));
        EXPECT_THAT(machine.controller().logbook(), Contains(LogEntry{29498, 0x80, kx::LogLevel::warning, ""}));
    }
}

TEST(LibraryStart, LeavesAChannelAloneWhenOneOfItsAxesIsExcluded)
{
    McMachine machine{{.drives = {{.axes = {{.name = "Axis", .attributes = {{"PLCopen_Disabled", "1"}}},
                                            {.name = "Virtual", .type = ncV_AXIS}}}}}};
    EXPECT_TRUE(machine.boot());
    // The excluded axis takes the other axis of its channel with it: Virtual is refused as
    // invalidAxis, and the owner entry in the channel's cyclic data is 0, so the library has not
    // claimed the channel. The boot succeeds all the same.
    EXPECT_EQ(machine.execute(MC_Power, {.Axis = &machine.axis("Virtual")}), Error::invalidAxis);
    EXPECT_EQ(machine.axis("Axis").header.nc_obj->p_mod->cyc_data[0].cyc_owner_mc, 0);
}

TEST(LibraryExit, TakesAllItsAddressesOutOfTheManager)
{
    McMachine machine;
    // The object belongs to the manager, so the reference still holds after the library is
    // unloaded. The address is first checked to be set, or the null afterwards would prove
    // nothing.
    const nc_obj_head& object = *machine.initialisedAxis().header.nc_obj;
    EXPECT_NE(object.cfg().state_word, nullptr);
    machine.controller().unload();
    EXPECT_EQ(object.p_mc_obj, nullptr);
    EXPECT_EQ(object.cfg().state_word, nullptr);
}

TEST(AxisInit, WritesThePeriodAndSwitchesTheEndsOffWhereThereAreNone)
{
    McMachine machine{{.drives = {{.node = 1, .axes = {{.name = "Linear"}, {.name = "Virtual", .type = ncV_AXIS}}},
                                  {.node = 2, .axes = {{.name = "Rotary", .period = 3600}}}}}};
    // A real axis starts in Disabled, a virtual one in Standstill, as it can move without its
    // controller.
    EXPECT_EQ(stateOf(machine.initialisedAxis("Linear")), AxisState::disabled);
    EXPECT_EQ(stateOf(machine.initialisedAxis("Virtual")), AxisState::standstill);
    EXPECT_EQ(machine.initialisedAxis("Rotary").network.restart, 0);
    EXPECT_THAT(machine.drive(1).writes(),
                IsSupersetOf({write(ParId::autMessageMode, 2), write(ParId::autMessageModeVirtual, 2),
                              write(ParId::ignoreSwEndsVirtual, 1)}));
    // The linear axis has no period, so it keeps its software ends and gets no period written. The
    // rotary one gets its 3600 and has the ends switched off, as they would limit an axis that can
    // turn on and on.
    EXPECT_EQ(machine.drive(1).number(ParId::ignoreSwEnds), 0);
    EXPECT_THAT(machine.drive(1).writesOf(ParId::period), IsEmpty());
    EXPECT_THAT(machine.drive(2).writes(), IsSupersetOf({write(ParId::period, 3600), write(ParId::ignoreSwEnds, 1)}));
}

TEST(AxisInit, ThatFailsIsReportedAndTriedAgainAfterEachReset)
{
    const std::pair<ParId, Error> cases[] = {{ParId::maxSpeedPos, Error::libraryInitFailed},
                                             {ParId::period, Error::libraryInitFailed},
                                             {ParId::ignoreSwEnds, Error::swLimitsInitFailed}};
    for (const auto& [refused, error] : cases) {
        McMachine machine{periodicAxis()};
        machine.boot();
        // Two refusals cover the first init and the one after the first reset. The second reset
        // meets a drive that accepts, so the switch-on after the loop succeeds. Both resets report
        // done, even the first, whose init fails again.
        machine.drive().refuse(Requests{refused}.times(2));
        auto& axis = machine.axis("Axis");
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(machine.execute(machine.power(axis)), error);
            machine.release(machine.power(axis));
            EXPECT_EQ(stateOf(axis), AxisState::errorStop);
            EXPECT_EQ(machine.reset(axis), done);
        }
        EXPECT_EQ(machine.execute(machine.power(axis)), done);
    }
}

// An axis that no program has used is served all the same, and one without a deployment record is left alone once its
// first cycle has failed its init: a program that takes an axis long after the start gets its answer from its first
// call, and the other axis of the channel goes on. Here a module of init parameters that names its drive makes the
// virtual axis one that a program may take without a deployment record.
TEST(AxisTakenLate, AnswersTheFirstCall)
{
    const auto virtualAxisParameters = [](McMachine& machine) {
        const InitParameters parameters{
            .objectType = ncV_AXIS, .chunks = parameterChunks(defaultAxisParameters(ncV_AXIS)), .node = 1};
        machine.controller().install(buildNcDataModule("vpar", initParameterModule, initParameterData(parameters)));
    };
    // The member takes is what a program allocates long after the start. In the first two cases
    // that axis is not in the machine's description; in the third it is there but has not been
    // used.
    const struct {
        MachineDescription machine;
        std::function<void(McMachine&)> prepare;
        AllocRequest takes;
        Outcome answer; // of MC_Power
    } cases[] = {
        {virtualAxis(), [](McMachine&) {}, alloc::ofDrive(ModuleKind::powerlink, 0, 1, ncAXIS, 1),
         Error::libraryInitFailed},
        {linearAxis(), virtualAxisParameters, alloc::ofDrive(ModuleKind::powerlink, 0, 1, ncV_AXIS, 1),
         Error::libraryInitFailed},
        {{.drives = {{.axes = {{.name = "Axis"}, {.name = "Virtual", .type = ncV_AXIS}}}}},
         [](McMachine&) {},
         alloc::ofDrive(ModuleKind::powerlink, 0, 1, ncV_AXIS, 1),
         done},
    };
    for (const auto& [description, prepare, takes, answer] : cases) {
        McMachine machine{description};
        prepare(machine);
        machine.initialisedAxis();
        machine.runFor(10s);
        const Allocation taken = allocate(takes);
        ASSERT_EQ(taken.status, Status::ok);
        // trigger() gives the outcome of the first call, so an answer that came a cycle later
        // would not pass.
        EXPECT_EQ(machine.trigger(machine.block(MC_Power, {.Axis = taken.as<VRD7AXIS_typ>()})), answer);
        EXPECT_EQ(machine.execute(machine.power(machine.axis("Axis"))), done);
    }
}

// Lets the program do what it must for an axis whose drive is back.
void recover(McMachine& machine, VRD7AXIS_typ& axis)
{
    // The order counts: a reset ends with communicationLost while the drive is away, so it has to
    // wait for network.init. readyAxis() without a name serves "Axis", so the axis passed in has
    // to be that one.
    machine.release(machine.power(axis));
    ASSERT_TRUE(machine.runUntil([&] { return axis.network.init != 0; }, 120s));
    ASSERT_EQ(machine.reset(axis), done);
    machine.readyAxis();
}

TEST_F(LostDrive, EndsTheWorkingBlocksAndTheAxisWorksAgainWhenItIsBack)
{
    auto& move = longMove();
    auto& status = machine.block(MC_ReadStatus, {.Axis = &axis, .Enable = true});
    drive.unplug();
    EXPECT_EQ(machine.await(move), Error::communicationLost);
    machine.runCycles(2);
    EXPECT_EQ(outcomeOf(machine.power(axis)), Error::communicationLost);
    EXPECT_TRUE(status.ErrorStop);
    EXPECT_EQ(machine.reset(axis), Error::communicationLost);
    EXPECT_EQ(machine.release(move), idle);

    drive.plugIn();
    recover(machine, axis);
    move.Position = 33;
    EXPECT_EQ(machine.execute(move), done);
    // 33 user units are 33 * 10 = 330 in the drive.
    EXPECT_EQ(driveAxis().position(), 330);
}

// In whichever cycle of a move, a stop or a switch-off the drive goes, no block stays busy and nothing stays held.
TEST(LostDriveAtAnyTime, LeavesAnAxisThatCanBeResetAndMoved)
{
    for (const NcObjectType type : {ncAXIS, ncV_AXIS}) {
        for (u32 cycles = 0; cycles < 36; ++cycles) {
            SCOPED_TRACE(testing::Message{} << "type " << type << ", cycle " << cycles);
            McMachine machine{periodicAxis(type)};
            auto& axis = machine.readyAxis();
            auto& move = machine.block(MC_MoveAbsolute, moveTo(axis, 300));
            auto& stop = machine.block(MC_Stop, {.Axis = &axis, .Deceleration = 100});
            // The count sets how far the sequence gets before the drive goes: the move starts in
            // cycle 0, the stop joins in cycle 20 and Enable falls in cycle 28. With 0 nothing has
            // been started; with 35 the switch-off has had seven cycles.
            for (u32 cycle = 0; cycle < cycles; ++cycle) {
                move.Execute = true;
                stop.Execute = cycle >= 20;
                machine.power(axis).Enable = cycle < 28;
                machine.runCycles(1);
            }
            machine.drive().unplug();
            machine.runFor(2s);
            ASSERT_FALSE(move.Done || move.Busy || stop.Busy || machine.power(axis).Busy);
            ASSERT_EQ(stateOf(axis), AxisState::errorStop);

            move.Execute = stop.Execute = false;
            machine.drive().plugIn();
            recover(machine, axis);
            ASSERT_EQ(machine.execute(move), done);
            // 300 * 10 = 3000 within the period of 3600, wherever the lost move had left the axis.
            ASSERT_EQ(recordOf(axis)->modulo.pos_in_period, 3000);
            ASSERT_THAT(heldLocks(axis), IsEmpty());
        }
    }
}

TEST(LostDriveUnderASwitchOff, DoesNotLeadBackToStopping)
{
    McMachine machine{virtualAxis()};
    auto& axis = machine.readyAxis();
    machine.execute(MC_MoveVelocity, moveAt(axis, 100));
    // The low deceleration draws the braking out, so that the drive is lost while the switch-off
    // is still under way.
    axis.basis_move.dynamics.decel_pos = 10;
    machine.release(machine.power(axis));
    machine.drive().unplug();
    machine.runFor(2s);
    machine.drive().plugIn();
    recover(machine, axis);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

TEST(RestartedDrive, IsSentAgainWhatItHasForgotten)
{
    McMachine machine{periodicAxis()};
    auto& axis = machine.readyAxis();
    auto& move = machine.block(MC_MoveAbsolute, moveTo(axis, 300, MoveDirection::negative));
    EXPECT_EQ(machine.execute(move), done);
    // The second start is under way when the drive restarts, so the block has to end with
    // communicationLost and give back its locks.
    EXPECT_EQ(machine.trigger(move), busy);
    machine.drive().powerCycle();
    EXPECT_EQ(machine.await(move), Error::communicationLost);
    EXPECT_THAT(heldLocks(axis), IsEmpty());

    recover(machine, axis);
    EXPECT_EQ(machine.execute(move), done);
    // The target is 300 * 10 = 3000 in a period of 3600; in the negative direction from 0 that is
    // 3000 - 3600 = -600. The speed goes out for that direction, as 1000 * 10 = 1e4.
    EXPECT_EQ(machine.driveAxis("Axis").position(), -600);
    EXPECT_THAT(machine.drive().writes(), Contains(write(ParId::moveSpeedNeg, 1e4)));
}

TEST(AxisStateWord, FollowsTheDriveWhileTheEngineeringToolCommandsIt)
{
    struct Case {
        AxisMove move;
        FbId owner;
        AxisState expected;
        bool abortsOwner = false;
    };
    // This state is put into the word before each case and is no other case's result, so finding
    // it afterwards means that setAxisState() has left the word alone.
    constexpr AxisState unchanged = AxisState::geared;
    // The same move can count differently under different owners: a stop is foreign to
    // moveAbsolute and aborts it, but under power it changes nothing. In the same way byDrive is
    // other motion under gearIn and leaves the state alone under qvEventMoveAdditive.
    const Case cases[] = {
        {{MoveMode::stop, ncSTOP}, FbId::moveAbsolute, AxisState::stopping, true},
        {{MoveMode::stop, ncSTOP}, FbId::power, unchanged},
        {{MoveMode::basis, 12420}, FbId::gearIn, AxisState::discreteMotion, true},
        {{MoveMode::basis, 8325}, FbId::gearIn, AxisState::continuousMotion, true},
        {{MoveMode::basis, ncHALT_MOVE}, FbId::gearIn, AxisState::halting, true},
        {{MoveMode::none}, FbId::none, AxisState::standstill},
        {{MoveMode::none}, FbId::gearIn, unchanged},
        {{MoveMode::homing}, FbId::none, AxisState::homing},
        {{MoveMode::byDrive}, FbId::gearIn, AxisState::otherMotion},
        {{MoveMode::byDrive}, FbId::qvEventMoveAdditive, unchanged},
    };
    McMachine machine;
    const mc::AxisView axis = recordOf(machine.poweredAxis());
    for (const Case& each : cases) {
        axis->state_word = unchanged;
        // seize() gives the number of the owner's move. isOwnedBy() with this number has to fail
        // in just those cases where the owner is to be aborted.
        const u8 moveNo = axis.seize(each.owner);
        axis.user().move = each.move;
        mc::setAxisState(axis);
        EXPECT_EQ(axis->state_word, each.expected);
        EXPECT_EQ(axis.isOwnedBy(each.owner, moveNo), !each.abortsOwner);
    }
}

} // namespace
} // namespace vrd7::host
