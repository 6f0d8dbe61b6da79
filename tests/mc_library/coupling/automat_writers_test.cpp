// The blocks that write a program's automat data, reset them, and read where the automat has set the slave.
#include "mc_library/core/resources/pools.h"
#include "tests/mc_library/coupling/fixture.h"
#include "tests/support/traced_values.h"

namespace vrd7::host {
namespace {

using testing::Contains;
using testing::Not;

// As StateIndex or EventIndex this selects all states or all events at once, where the 253 used
// further down leaves the part out.
constexpr u8 all = 255;

// States 1 and 2 couple over cams with compensations, each with two events.
AutData twoStates(VRD7AXIS_typ& master)
{
    // Both events go into both states, so state 1 also has one that leads back to itself at its
    // end, and state 2 has one that leads to itself on signal 1.
    constexpr AutEventData toSecond{AutEventType::signal1, AutEventAttribute::atOnce, 0, 2};
    constexpr AutEventData toFirst{AutEventType::stateEnd, AutEventAttribute::atStateEnd, 0, 1};
    // One unit of these axes is ten drive units, so 12, 36 and 50 must reach the drive as 120, 360
    // and 500. The tests below compare with those numbers.
    AutData data{.Master = &master, .StartPosition = 12, .StartInterval = 36, .StartState = 1, .MaxMasterSpeed = 50};
    data.State[0].Event[0] = {AutEventType::startPosition, AutEventAttribute::atOnce, 0, 1};
    for (const u8 index : {1, 2}) {
        AutStateData& state = data.State[index];
        // The master factor equals the state's index, so the two states differ in it, and a master
        // factor of 2 at the drive can only come from state 2.
        state = {.CamIndex = autLinearCam,
                 .MasterFactor = index,
                 .SlaveFactor = 3,
                 .CompMode = AutCompensation::overDistances,
                 .CompMasterDistance = 4,
                 .CompSlaveDistance = 2};
        state.Event[0] = toSecond;
        state.Event[1] = toFirst;
    }
    return data;
}

// What went to the slave's cam automat, in order.
std::vector<Write> automatWrites(const Drive& drive)
{
    // The choice goes by the prefix of the parameter's name, which keeps out writes that belong to
    // other things, such as the transfer of the master's position. A cam automat parameter named
    // without the prefix would go unnoticed here.
    std::vector<Write> found;
    for (const Write& one : drive.writes())
        if (toString(one.parId).find("Cam automat:") != std::string::npos)
            found.push_back(one);
    return found;
}

// Shared ground for the tests: one data set in the controller's memory, which they change in place
// between runs, and one view of the slave's axis record, through which they both check what the
// blocks have noted and force states such as a running automat.
struct AutomatWriters : CouplingTest {
    template <typename Instance>
    Outcome again(Instance& block)
    {
        // The log is emptied before the release, so what the drive shows afterwards comes from
        // this release and the new run alone. The release is needed because the block starts on an
        // edge of its Execute.
        drive.clearLog();
        machine.release(block);
        return machine.execute(block);
    }

    // Each call makes a new block instance, while the owner and the shadow of the drive's data
    // stay with the axis. A second instance therefore carries on from what an earlier one has
    // written. Without arguments it covers the whole data set.
    MC_QV_InitAutData_typ& initData(u8 stateIndex = all, u8 eventIndex = all)
    {
        return machine.block(
            MC_QV_InitAutData,
            {.Slave = &slave, .StateIndex = stateIndex, .EventIndex = eventIndex, .DataAddress = &data});
    }

    mc::AxisView axis = recordOf(slave);
    // Where the block may point at it.
    AutData& data = machine.controller().make(twoStates(master));
};

TEST_F(AutomatWriters, ADataSetGoesOutInFullOnceAndThenOnlyAsFarAsItHasChanged)
{
    MC_QV_InitAutData_typ& init = initData();
    init.ParLock = 2;
    ASSERT_EQ(machine.execute(init), done);
    // What a drive holds after its start is as unknown as what another kind of block wrote: it is reset first.
    std::vector<Write> first = automatWrites(drive);
    // The 16 resets alone would not pass this bound, so values must have followed them.
    ASSERT_GT(first.size(), 36U);
    EXPECT_EQ(first.front(), write(ParId::autReset, 255));
    // One reset for the common part and one for each of the 15 states come first. Without them the
    // list must begin by closing the lock and end by opening it.
    first.erase(first.begin(), first.begin() + 1 + autStateCount);
    EXPECT_EQ(first.front(), write(ParId::autParLock, 2));
    EXPECT_EQ(first.back(), write(ParId::autParLock, 0));
    // The slave's drive has the master's position under its first receive channel.
    EXPECT_THAT(first, Contains(write(ParId::autMasterSource, toNumber(ParId::receivedValue1))));
    // Values in units arrive times ten, such as the compensation distance of 4 as 40, while the
    // master factor 2 of state 2 arrives as it stands.
    EXPECT_THAT(first, testing::IsSupersetOf(writes({{504, 120}, {505, 360}, {506, 500}, {511, 40}, {519, 2}})));
    EXPECT_EQ(axis->coupling.aut_data_owner, FbId::qvInitAutData);
    EXPECT_EQ(axis->coupling.master, &master);

    ASSERT_EQ(again(init), done);
    // Nothing has changed, so no value goes out, but a block with a ParLock still ends by opening
    // the lock. With ParLock 0, as in the next run, even that write is gone.
    EXPECT_THAT(automatWrites(drive), ElementsAre(write(ParId::autParLock, 0)));
    init.ParLock = 0;
    ASSERT_EQ(again(init), done);
    EXPECT_THAT(automatWrites(drive), IsEmpty());

    data.State[2].SlaveFactor = 7;
    data.State[1].Event[1].NextState = 0;
    ASSERT_EQ(again(init), done);
    // A changed value needs its selectors ahead of it: state 1, event 1, then the next state 0;
    // state 2, then the slave factor 7. The order is that of the states, not that in which the
    // test changed them.
    EXPECT_THAT(automatWrites(drive), ElementsAreArray(writes({{507, 1}, {508, 1}, {515, 0}, {507, 2}, {520, 7}})));
}

TEST_F(AutomatWriters, ADataSetAfterAnotherKindOfWriterBeginsWithAReset)
{
    // State 3 is one that the data set leaves at its defaults, so only a reset can clear what this
    // block puts there.
    MC_QV_InitAutState_typ state{.Master = &master, .Slave = &slave, .StateIndex = 3, .CamIndex = 1};
    ASSERT_EQ(machine.execute(MC_QV_InitAutState, state), done);
    EXPECT_EQ(axis->coupling.aut_data_owner, FbId::qvInitAutState);
    drive.clearLog();
    ASSERT_EQ(machine.execute(initData()), done);
    std::vector<Write> expected = writes({{194, 255}});
    for (u8 index = 0; index < autStateCount; ++index)
        expected.push_back(write(ParId::autReset, index));
    const std::vector<Write> sent = automatWrites(drive);
    ASSERT_GT(sent.size(), expected.size());
    // The 16 entries are the reset of the common part followed by those of states 0 to 14. They
    // must come before any value, as a later reset would wipe what the data set has just written.
    EXPECT_THAT(std::vector(sent.begin(), sent.begin() + 16), ElementsAreArray(expected));
    // State 3 is back to the defaults, which the data set does not use.
    EXPECT_THAT(std::vector(sent.begin() + 16, sent.end()), Not(Contains(write(ParId::autStateIndex, 3))));
}

TEST_F(AutomatWriters, AfterARefusedResetTheDataSetGoesOutInFull)
{
    MC_QV_InitAutData_typ& init = initData();
    // The refusal comes partway through the resets, which leaves the drive with some states reset
    // and others not.
    drive.refuse(Requests{ParId::autReset}.after(3).once());
    EXPECT_EQ(machine.execute(init), Error::invalidInput);
    // The master's source belongs to the common part, so its absence shows that no values followed
    // the failed reset.
    EXPECT_THAT(automatWrites(drive), Not(Contains(write(ParId::autMasterSource, toNumber(ParId::receivedValue1)))));
    // Nobody knows what the drive holds: it is reset again.
    ASSERT_EQ(again(init), done);
    EXPECT_EQ(automatWrites(drive).front(), write(ParId::autReset, 255));
    ASSERT_EQ(again(init), done);
    // The full run has made the shadow agree with the drive again, so a further run finds nothing
    // to send.
    EXPECT_THAT(automatWrites(drive), IsEmpty());
}

TEST_F(AutomatWriters, ARunningAutomatIsNeverReset)
{
    MC_QV_InitAutData_typ& init = initData();
    drive.refuse(Requests{ParId::autReset}.after(3).once());
    EXPECT_EQ(machine.execute(init), Error::invalidInput);
    // The block owns the data although its reset failed. The owner alone therefore does not say
    // that the drive's content is known, and the run below must not rely on it.
    ASSERT_EQ(axis->coupling.aut_data_owner, FbId::qvInitAutData);

    // Nobody knows what the drive holds, but the automat runs on it: all that may change online goes, as it stands.
    axis->state_word = AxisState::camAutomat;
    // Only the axis record says that the automat runs; the drive itself stands still. That is
    // enough, as the block decides by the record.
    ASSERT_EQ(again(init), done);
    std::vector<Write> sent = automatWrites(drive);
    // A reset would take the data from under the automat, and the compensation mode is among the
    // values that may not change while it runs. Both stay out although the drive's content is
    // unknown.
    EXPECT_THAT(sent, Not(Contains(testing::Field(&Write::parId, ParId::autReset))));
    EXPECT_THAT(sent, Not(Contains(testing::Field(&Write::parId, ParId::autCompMode))));
    // Unchanged values go out too, because with unknown content at the drive the shadow cannot
    // tell which of them could be left out.
    EXPECT_THAT(sent, testing::IsSupersetOf(writes({{505, 360}, {507, 1}, {509, autLinearCam}, {519, 1}})));

    // Data of another kind of block ask for a reset, which the automat, started meanwhile, does not get either.
    axis->state_word = AxisState::standstill;
    MC_QV_InitAutState_typ state{.Master = &master, .Slave = &slave, .StateIndex = 3, .CamIndex = 1};
    ASSERT_EQ(machine.execute(MC_QV_InitAutState, state), done);
    drive.clearLog();
    machine.trigger(init);
    // The command was given at standstill, so the state changes only after the start. The block
    // must look at it again before the reset goes out, and ends with an error rather than run on
    // without one.
    axis->state_word = AxisState::camAutomat;
    EXPECT_EQ(machine.await(init), Error::couplingActive);
    EXPECT_THAT(automatWrites(drive), IsEmpty());
    axis->state_word = AxisState::standstill;
}

// The reset and the lists of the data set come one after the other, and other blocks' lists only after the last.
TEST_F(AutomatWriters, ADataSetKeepsTheListFromItsFirstListToItsLast)
{
    MC_QV_InitAutState_typ state{.Master = &master, .Slave = &slave, .StateIndex = 3, .CamIndex = 1};
    ASSERT_EQ(machine.execute(MC_QV_InitAutState, state), done);
    // This writer competes for the same list. Its event 3 of state 1 is not used by the data set,
    // so its six writes can be told apart at the end of the log.
    MC_QV_InitAutEvent_typ& event = machine.block(
        MC_QV_InitAutEvent,
        {.Slave = &slave, .StateIndex = 1, .EventIndex = 3, .EventType = AutEventType::signal2, .NextState = 2});
    MC_QV_InitAutData_typ& init = initData();
    // One state per list splits the data set into many lists, which gives the other block gaps in
    // which it could slip in if the list were let go between them.
    init.StatesPerCall = 1;
    drive.clearLog();
    machine.trigger(init);
    // The new owner shows that the data set has the list, so the event block started next is sure
    // to come second.
    ASSERT_TRUE(machine.runUntil([this] { return axis->coupling.aut_data_owner == FbId::qvInitAutData; }));
    // The axis record is taken until the reset is done, so that the data set cannot go on at once.
    ASSERT_TRUE(axis->lockMcObj.take());
    machine.trigger(event);
    // The reset list is through, but the data set cannot go on without the record's lock. The two
    // further cycles give the event block time to take the list, which it must not get.
    ASSERT_TRUE(machine.runUntil([this] { return axis->par_list.header.done != 0; }));
    machine.runCycles(2);
    axis->lockMcObj.release();
    EXPECT_EQ(machine.await(init), done);
    EXPECT_EQ(machine.await(event), done);

    const std::vector<Write> sent = automatWrites(drive);
    ASSERT_GT(sent.size(), 6U);
    // State 1, event 3, its type, attribute, action and next state: these are the event block's
    // own writes, and they stand behind all those of the data set.
    EXPECT_THAT(std::vector(sent.end() - 6, sent.end()),
                ElementsAreArray(writes({{507, 1}, {508, 3}, {513, 92}, {514, 0}, {528, 0}, {515, 2}})));
    // The event block wrote last, so the data are now its own, and a later data set would begin
    // with a reset.
    EXPECT_EQ(axis->coupling.aut_data_owner, FbId::qvInitAutEvent);
}

// A new edge while the data are on their way counts once they are all there, so that the drive's lock is open again.
TEST_F(AutomatWriters, ADataSetUnderWayIsWrittenToItsEndBeforeARestart)
{
    // States 3 to 14 are filled so that, at one state per list, the transfer is long enough for
    // the new edge to fall into it.
    for (u8 index = 3; index < autStateCount; ++index)
        data.State[index] = data.State[1];
    MC_QV_InitAutData_typ& init = initData();
    init.ParLock = 2;
    init.StatesPerCall = 1;
    machine.trigger(init);
    // The closed lock at the drive marks the moment at which the first run is under way and has
    // something to clean up.
    ASSERT_TRUE(machine.runUntil([this] { return drive.number(ParId::autParLock) == 2; }));
    machine.release(init);
    // The input now says that no lock is wanted. The first run must still open the lock it has
    // closed, or the drive would hold back the new values for good.
    init.ParLock = 0;
    machine.trigger(init);
    ASSERT_TRUE(machine.runUntil([&init] { return init.Done; }));
    EXPECT_EQ(machine.await(init), done);
    std::vector<Write> locks;
    for (const Write& one : automatWrites(drive))
        if (one.parId == ParId::autParLock)
            locks.push_back(one);
    // One closing and one opening: the first run went to its end, and the second, with ParLock 0,
    // touched the lock no more.
    EXPECT_THAT(locks, ElementsAreArray(writes({{527, 2}, {527, 0}})));
    for (u8 index = 1; index < autStateCount; ++index)
        EXPECT_EQ(axis->aut_shadow.states[index].cam_index, autLinearCam) << int{index};
}

// A list of states alone says who the master is; its parameter and speed go with the common part only.
TEST_F(AutomatWriters, EveryListOfADataSetRecordsTheMaster)
{
    VRD7AXIS_typ& other = machine.readyAxis("Other");
    // The other master and its speed of 7 are put into the record first, so that the test can tell
    // which of them a list of states replaces.
    MC_QV_InitAutPar_typ common{.Master = &other, .Slave = &slave, .MasterMaxVelocity = 7};
    ASSERT_EQ(machine.execute(MC_QV_InitAutPar, common), done);
    ASSERT_EQ(axis->coupling.master, &other);
    const mc::CouplingState before = axis->coupling;
    MC_QV_InitAutData_typ& states = initData();
    // 253 leaves the common part out, so only lists of states go to the drive.
    states.CommonPar = 253;
    ASSERT_EQ(machine.execute(states), done);
    EXPECT_EQ(axis->coupling.master, &master);
    EXPECT_EQ(axis->coupling.master_par_id, before.master_par_id);
    EXPECT_EQ(axis->coupling.master_max_speed, before.master_max_speed);
}

// (x + h) * u to 32 bits without a sign, or rounded for a master parameter.
TEST_F(AutomatWriters, TheStartIntervalHasTheWholeRangeOfItsParameter)
{
    struct Case {
        f32 interval;
        ParId masterParId;
        Outcome outcome;
        f64 sent;
    };
    // Without a master parameter the value is scaled by ten: 3e8 becomes 3e9, beyond a signed
    // 32-bit number but within 4294967295, while 5e8 becomes 5e9 and is refused. With a master
    // parameter 3.5e9 goes out unscaled, and 5e9 is too large as it stands. The two accepted
    // values are exact as f32, so they can be compared without a tolerance.
    const Case cases[] = {{3e8F, ParId::none, done, 3e9},
                          {3.5e9F, spareParameter, done, 3.5e9},
                          {5e8F, ParId::none, Error::invalidInput, 0},
                          {5e9F, spareParameter, Error::invalidInput, 0}};
    for (const Case& c : cases) {
        data.StartInterval = c.interval;
        data.MasterParID = c.masterParId;
        drive.clearLog();
        MC_QV_InitAutData_typ& init = initData();
        ASSERT_EQ(machine.execute(init), c.outcome) << c.interval;
        if (c.outcome == done) {
            EXPECT_THAT(automatWrites(drive), Contains(write(ParId::autStartInterval, c.sent))) << c.interval;
        }
        machine.release(init);
    }
}

TEST_F(AutomatWriters, ADataSetInSmallListsWritesEveryStateAndOnlyThePartsAskedFor)
{
    for (u8 index = 3; index < autStateCount; ++index)
        data.State[index] = data.State[1];
    MC_QV_InitAutData_typ& init = initData();
    init.StatesPerCall = 2;
    ASSERT_EQ(machine.execute(init), done);
    for (u8 index = 1; index < autStateCount; ++index)
        EXPECT_EQ(axis->aut_shadow.states[index].cam_index, autLinearCam) << int{index};
    // A second run that sends nothing shows that the small lists together have covered the whole
    // data set and that the shadow was kept for each of them.
    EXPECT_EQ(again(init), done);
    EXPECT_THAT(automatWrites(drive), IsEmpty());

    // One event of one state, and then that state without its events.
    data.State[4].Event[1].NextState = 3;
    // Two values of state 4 change at once, but each of the two blocks below may send only the one
    // in its own part. The first leaves the factor alone, and the second finds it still to be
    // sent.
    data.State[4].MasterFactor = 9;
    MC_QV_InitAutData_typ& event = initData(4, 1);
    event.CommonPar = 253;
    ASSERT_EQ(machine.execute(event), done);
    EXPECT_THAT(automatWrites(drive), ElementsAreArray(writes({{507, 4}, {508, 1}, {515, 3}})));
    // With 253 as the event index the state goes out without its events, so the selector of the
    // state is followed by the factor alone.
    MC_QV_InitAutData_typ& values = initData(4, 253);
    values.CommonPar = 253;
    drive.clearLog();
    ASSERT_EQ(machine.execute(values), done);
    EXPECT_THAT(automatWrites(drive), ElementsAreArray(writes({{507, 4}, {519, 9}})));
}

TEST_F(AutomatWriters, BadInputGivesItsErrorAndSendsNothing)
{
    // Builds inputs that are valid in full and lets the caller spoil one of them, so that an error
    // can be put down to that one change.
    const auto withInputs = [this](auto change) {
        MC_QV_InitAutData_typ inputs{.Slave = &slave, .StateIndex = all, .EventIndex = all, .DataAddress = &data};
        change(inputs);
        return inputs;
    };
    struct Case {
        MC_QV_InitAutData_typ inputs;
        Error error;
    };
    const Case cases[] = {
        {withInputs([](auto& in) { in.EventIndex = 3; }), Error::invalidInput},
        {withInputs([](auto& in) { in.StatesPerCall = 15; }), Error::invalidInput},
        {withInputs([](auto& in) { in.CommonPar = 1; }), Error::invalidInput},
        {withInputs([](auto& in) { in.ParLock = 3; }), Error::invalidInput},
        {withInputs([](auto& in) { in.DataAddress = nullptr; }), Error::invalidDataAddress},
    };
    for (const Case& c : cases) {
        drive.clearLog();
        EXPECT_EQ(machine.execute(MC_QV_InitAutData, c.inputs), c.error);
        EXPECT_THAT(automatWrites(drive), IsEmpty());
    }
    // The reserved field must be zero, so even 0.001 is refused, and a NaN is refused in the
    // common part as well as in a state. The field is restored after each pass to keep the next
    // error its own.
    for (f32* field : {&data.reserved, &data.StartPosition, &data.State[2].CompSlaveDistance}) {
        const f32 before = *field;
        *field = field == &data.reserved ? 1e-3F : NAN;
        drive.clearLog();
        EXPECT_EQ(machine.execute(MC_QV_InitAutData, withInputs([](auto&) {})), Error::invalidInput);
        // This looks at all writes, not just those of the automat: the data are checked before
        // even the transfer of the master's position is set up.
        EXPECT_THAT(drive.writes(), IsEmpty());
        *field = before;
    }
    data.Master = nullptr;
    EXPECT_EQ(machine.execute(MC_QV_InitAutData, withInputs([](auto&) {})), Error::invalidAxis);
    MC_QV_InitAutState_typ state{.Master = &master, .Slave = &slave, .StateIndex = 1, .ExtendedCompLimits = 2};
    EXPECT_EQ(machine.execute(MC_QV_InitAutState, state), Error::invalidInput);
    MC_QV_InitAutPar_typ common{.Master = &master, .Slave = &slave, .StartPosition = 3e9F};
    EXPECT_EQ(machine.execute(MC_QV_InitAutPar, common), Error::invalidInput);
    // The first pair leaves out both parts and so asks for nothing, the second has a CommonPar
    // that does not exist, and in the third the state index 15 is one past the last state, 14.
    for (const auto& [commonPar, stateIndex] : {std::pair{253, 253}, {1, 0}, {0, 15}}) {
        MC_QV_ResetAutPar_typ reset{.Axis = &slave, .CommonPar = u8(commonPar), .StateIndex = u8(stateIndex)};
        EXPECT_EQ(machine.execute(MC_QV_ResetAutPar, reset), Error::invalidInput);
    }
    EXPECT_THAT(automatWrites(drive), IsEmpty());
    // No refused call has made its block the owner, so the next valid data set still starts from
    // unknown content.
    EXPECT_EQ(axis->coupling.aut_data_owner, FbId::none);
}

TEST_F(AutomatWriters, NoneWritesWhileACouplingRunsAndNoneFalsifiesItsMaster)
{
    ASSERT_EQ(machine.execute(MC_GearIn, gear()), done);
    const mc::CouplingState before = axis->coupling;
    drive.clearLog();
    EXPECT_EQ(machine.execute(initData()), Error::couplingActive);
    // The speed and the parameter differ from those of the running gear, so that the comparison
    // with the earlier record would show it if the refused call had noted them.
    MC_QV_InitAutPar_typ common{
        .Master = &master, .Slave = &slave, .MasterMaxVelocity = 7, .MasterParID = spareParameter};
    EXPECT_EQ(machine.execute(MC_QV_InitAutPar, common), Error::couplingActive);
    EXPECT_EQ(machine.execute(MC_QV_InitAutState, {.Master = &master, .Slave = &slave}), Error::couplingActive);
    // The limits are looked at only when the list could go.
    EXPECT_EQ(machine.execute(MC_QV_InitAutState, {.Master = &master, .Slave = &slave, .ExtendedCompLimits = 2}),
              Error::couplingActive);
    EXPECT_EQ(machine.execute(MC_QV_InitAutEvent, {.Slave = &slave}), Error::couplingActive);
    // The reset names the wrong state of the axis as its error, where the writers name the active
    // coupling.
    EXPECT_EQ(machine.execute(MC_QV_ResetAutPar, {.Axis = &slave, .StateIndex = all}), Error::wrongState);
    EXPECT_THAT(automatWrites(drive), IsEmpty());
    EXPECT_EQ(axis->coupling.master_par_id, before.master_par_id);
    EXPECT_EQ(axis->coupling.master_max_speed, before.master_max_speed);
    EXPECT_EQ(axis->coupling.aut_data_owner, before.aut_data_owner);
}

TEST_F(AutomatWriters, WhileTheAutomatBlocksRunItOnlyWhatMayChangeOnlineGoes)
{
    ASSERT_EQ(machine.execute(initData()), done);
    axis->state_word = AxisState::camAutomat;
    drive.clearLog();
    // The compensation mode differs from the one in the data set, so its absence from the log is
    // due to the running automat and not to an unchanged value. The cam index may change online
    // and must go out.
    MC_QV_InitAutState_typ state{.Master = &master,
                                 .Slave = &slave,
                                 .StateIndex = 2,
                                 .CamIndex = 5,
                                 .MasterFactor = 1,
                                 .SlaveFactor = 2,
                                 .CompMode = AutCompensation::toSpeed};
    ASSERT_EQ(machine.execute(MC_QV_InitAutState, state), done);
    const std::vector<Write> sent = automatWrites(drive);
    EXPECT_THAT(sent, Not(Contains(testing::Field(&Write::parId, ParId::autCompMode))));
    EXPECT_THAT(sent, Not(Contains(testing::Field(&Write::parId, ParId::autStateMasterSource))));
    EXPECT_THAT(sent, Contains(write(ParId::autCamIndex, 5)));
    EXPECT_EQ(machine.execute(MC_QV_InitAutEvent, {.Slave = &slave, .StateIndex = 1}), Error::couplingActive);
    // Data that the automat blocks did not write are refused while it runs.
    EXPECT_EQ(machine.execute(initData()), Error::couplingActive);
    axis->state_word = AxisState::standstill;
}

TEST_F(AutomatWriters, LimitsGoBackToTheDefaultsAlsoAfterARefusedList)
{
    data.State[2].UseLimits = 1;
    data.State[2].MinMasterDistance = 3;
    MC_QV_InitAutData_typ& init = initData();
    ASSERT_EQ(machine.execute(init), done);
    EXPECT_EQ(axis->aut_shadow.states[2].limits_written, 1);

    // Switching the limits off is not enough for the drive, which still holds the old ones. The
    // block has to write the defaults back, and limits_written reminds it to do so.
    data.State[2].UseLimits = 0;
    drive.refuse(Requests{ParId::autCompMinMasterDistance}.once());
    EXPECT_EQ(again(init), Error::invalidInput);
    // The mark stays at 1 after the refusal, or the next run would take the defaults for written
    // and the distance of 3 would remain in force at the drive.
    EXPECT_EQ(axis->aut_shadow.states[2].limits_written, 1);
    ASSERT_EQ(again(init), done);
    // 1 is the default that replaces the limit of 3, and with it at the drive the mark may fall.
    EXPECT_THAT(automatWrites(drive), Contains(write(ParId::autCompMinMasterDistance, 1)));
    EXPECT_EQ(axis->aut_shadow.states[2].limits_written, 0);
    EXPECT_EQ(again(init), done);
    EXPECT_THAT(automatWrites(drive), IsEmpty());
}

TEST_F(AutomatWriters, AShiftGeneratorKeepsItsLinkAgainstANoneOfTheData)
{
    const ParId generator = instanceParId(ParId::mpgenOutput, mc::zknSlotCount - 1);
    MC_QV_InitAutData_typ& init = initData();
    ASSERT_EQ(machine.execute(init), done);
    // The shadow is set by hand as if a generator had linked its output as the additive slave
    // value. Neither the data set nor the common part names such a parameter.
    axis->aut_shadow.additive_slave = generator;
    ASSERT_EQ(again(init), done);
    MC_QV_InitAutPar_typ common{.Master = &master, .Slave = &slave, .AddMasterParID = spareParameter};
    ASSERT_EQ(machine.execute(MC_QV_InitAutPar, common), done);
    // A none in the data must not cut the generator's link, which another block still uses. The
    // additive master, which has no such link, goes out as given.
    EXPECT_THAT(automatWrites(drive), Not(Contains(testing::Field(&Write::parId, ParId::autAdditiveSlave))));
    EXPECT_EQ(axis->aut_shadow.additive_slave, generator);
    EXPECT_THAT(automatWrites(drive), Contains(write(ParId::autAdditiveMaster, toNumber(spareParameter))));
}

TEST_F(AutomatWriters, ThePartWritersSendTheirOwnLists)
{
    // Some values lie below what the drive gets at least: a start interval of 0 and a speed of
    // 0.01, which is 0.1 in drive units, both go out as 1. The signed values keep their sign, so
    // -2 becomes -20.
    MC_QV_InitAutPar_typ common{.Master = &master,
                                .Slave = &slave,
                                .StartPosition = 1.5F,
                                .StartInterval = 0,
                                .StartState = 2,
                                .CamStartDistance = -2,
                                .MasterMaxVelocity = 0.01F,
                                .SlaveFactorParID = ParId{111},
                                .EventParID = ParId{112},
                                .LatchParID = ParId{113}};
    ASSERT_EQ(machine.execute(MC_QV_InitAutPar, common), done);
    // clang-format off
    EXPECT_THAT(automatWrites(drive), ElementsAreArray(writes({
        {503, toNumber(ParId::receivedValue1)}, {504, 15}, {505, 1}, {495, 2}, {549, -20}, {506, 1}, {579, 0},
        {581, 0}, {795, 111}, {611, 112}, {937, 0}, {938, 0}, {939, 0}, {1204, 1}, {1205, 0}, {1204, 2}, {1205, 0},
        {1204, 3}, {1205, 0}, {1204, 4}, {1205, 0}, {605, 113}})));
    // clang-format on
    EXPECT_EQ(axis->coupling.aut_data_owner, FbId::qvInitAutPar);
    // The master is on another drive, so the automat follows the receive channel that brings its
    // position, and the record notes that parameter.
    EXPECT_EQ(axis->coupling.aut_master_par_id, ParId::receivedValue1);

    drive.clearLog();
    ASSERT_EQ(machine.execute(MC_QV_InitAutState, {.Master = &master, .Slave = &slave, .StateIndex = 0}), done);
    // For state 0 with all inputs at their defaults the list shrinks to the selection of the
    // state.
    EXPECT_THAT(automatWrites(drive), ElementsAre(write(ParId::autStateIndex, 0)));
    drive.clearLog();
    MC_QV_InitAutEvent_typ event{.Slave = &slave,
                                 .StateIndex = 3,
                                 .EventIndex = 4,
                                 .EventType = AutEventType::signal2,
                                 .EventAction = 1,
                                 .NextState = 5};
    ASSERT_EQ(machine.execute(MC_QV_InitAutEvent, event), done);
    EXPECT_THAT(automatWrites(drive),
                ElementsAreArray(writes({{507, 3}, {508, 4}, {513, 92}, {514, 0}, {528, 1}, {515, 5}})));
    EXPECT_EQ(axis->coupling.aut_data_owner, FbId::qvInitAutEvent);

    // A value that the drive refuses ends the command.
    drive.refuse(Requests{ParId::autNextState}.once());
    // The same event has just been accepted, and the refusal can strike only if its values go out
    // once more. Unlike the data set, this block does not leave out what is unchanged.
    EXPECT_EQ(machine.execute(MC_QV_InitAutEvent, event), Error::invalidInput);
}

TEST_F(AutomatWriters, AResetBringsDriveAndShadowBackToTheDefaults)
{
    ASSERT_EQ(machine.execute(initData()), done);
    drive.clearLog();
    ASSERT_EQ(machine.execute(MC_QV_ResetAutPar, {.Axis = &slave, .StateIndex = all}), done);
    std::vector<Write> expected = writes({{194, 255}});
    for (u8 index = 0; index < autStateCount; ++index)
        expected.push_back(write(ParId::autReset, index));
    EXPECT_THAT(automatWrites(drive), ElementsAreArray(expected));
    EXPECT_EQ(axis->coupling.aut_data_owner, FbId::qvResetAutPar);
    EXPECT_EQ(axis->aut_shadow.states[1].master_factor, 1);
    EXPECT_EQ(axis->aut_shadow.start_interval, mc::aut_default.start_interval);
    // The drive shows the values of the selected state, so state 1 is selected by hand before its
    // factor is read back.
    drive.command(write(ParId::autStateIndex, 1));
    EXPECT_EQ(drive.number(ParId::autMasterFactor), 1);
    EXPECT_EQ(drive.number(ParId::autStartPosition), 0);

    // Only state 2.
    ASSERT_EQ(machine.execute(initData()), done);
    drive.clearLog();
    ASSERT_EQ(machine.execute(MC_QV_ResetAutPar, {.Axis = &slave, .CommonPar = 253, .StateIndex = 2}), done);
    // 253 spares the common part, so one write is left, with the index of the state as its value.
    EXPECT_THAT(automatWrites(drive), ElementsAre(write(ParId::autReset, 2)));
    EXPECT_EQ(axis->aut_shadow.states[1].master_factor, 1);
}

// It is so from the moment it has the list, as the drive's data are then no longer those of the last writer.
TEST_F(AutomatWriters, AResetMakesItsBlockTheOwnerOfTheDataAlsoWhenTheManagerIsBusy)
{
    ASSERT_EQ(machine.execute(initData()), done);
    MC_QV_ResetAutPar_typ& reset = machine.block(MC_QV_ResetAutPar, {.Axis = &slave, .StateIndex = all});
    drive.clearLog();
    // The manager counts as taken, so the reset block gets its list but cannot send it and stays
    // busy.
    axis->nc_obj->obj_flags = nc_obj_head::takenByNcTest;
    machine.trigger(reset);
    machine.runCycles(5);
    EXPECT_EQ(outcomeOf(reset), busy);
    EXPECT_EQ(axis->coupling.aut_data_owner, FbId::qvResetAutPar);
    machine.release(reset);
    axis->nc_obj->obj_flags = 0;
    // The block gave up before anything went out, yet it remains the owner. The data set that
    // follows therefore starts with a reset, although the drive still holds its old values.
    EXPECT_THAT(automatWrites(drive), IsEmpty());
    ASSERT_EQ(machine.execute(initData()), done);
    EXPECT_EQ(automatWrites(drive).front(), write(ParId::autReset, 255));
}

TEST_F(AutomatWriters, AResetOnAnAxisWhoseInitialisationFailedEntersTheError)
{
    const mc::InitState before = axis->init_state;
    // The record is made to look as if the initialisation had ended with this error, which the
    // block must hand on instead of sending a reset.
    axis->init_state = mc::InitState{raw(Error::driveError)};
    EXPECT_EQ(machine.execute(MC_QV_ResetAutPar, {.Axis = &slave, .StateIndex = all}), Error::driveError);
    axis->init_state = before;
    // The trace entry packs both numbers into 32 bits: the block's id in the lower half and the
    // error in the upper half.
    EXPECT_THAT(tracedValues(TraceEvent::blockError),
                ElementsAre(u32{raw(FbId::qvResetAutPar)} | u32{raw(Error::driveError)} << 16));
    EXPECT_THAT(automatWrites(drive), IsEmpty());
}

// Started at the drive, as the automat blocks would: the slave follows the master of another drive at twice its pace.
TEST_F(AutomatWriters, TheDriveRunsTheAutomatAsItsDataSayAndShowsWhereItHasSetTheSlave)
{
    // No state has an event, so the automat stays in state 1, where it starts, and the slave keeps
    // to the factor of 2.
    data = {.Master = &master, .StartInterval = 1, .StartState = 1, .MaxMasterSpeed = 50};
    data.State[1] = {.CamIndex = autLinearCam, .MasterFactor = 1, .SlaveFactor = 2};
    ASSERT_EQ(machine.execute(initData()), done);
    drive.command(write(ParId::autCommand, 260));
    moveMasterBy(10);
    // 10 units of the master times 2 are 20 units of the slave, which are 200 drive units. The
    // reader gives the same place in units, and its tolerance of 0.2 matches the 2 drive units
    // allowed here.
    EXPECT_NEAR(slaveModel.position(), 200, 2);
    MC_QV_ReadAutPosition_typ& reader = machine.block(MC_QV_ReadAutPosition, {.Axis = &slave});
    ASSERT_EQ(machine.execute(reader), done);
    EXPECT_NEAR(reader.Position, 20, 0.2);
}

struct AutomatPosition : AutomatWriters {
    AutomatPosition() : AutomatWriters{} {}

    Outcome read(i32 setPosition)
    {
        drive.channel().parameters.pin(ParId::autSetPosition, Value::of(setPosition));
        return machine.execute(MC_QV_ReadAutPosition, {.Axis = &slave});
    }
};

TEST_F(AutomatPosition, IsReadInUnitsWithinThePeriodOfTheAxis)
{
    MC_QV_ReadAutPosition_typ& reader = machine.block(MC_QV_ReadAutPosition, {.Axis = &slave});
    // The parameter is pinned to a value, so the conversion can be tested without a running
    // automat. With no period set, -105 drive units are simply -10.5 units.
    drive.channel().parameters.pin(ParId::autSetPosition, Value::of(i32{-105}));
    ASSERT_EQ(machine.execute(reader), done);
    EXPECT_FLOAT_EQ(reader.Position, -10.5F);

    axis->modulo.period = 3600;
    // Within a period of 3600 the remainder counts, and a negative set position has the period
    // added to it: -100 gives 3500 and so 350, and 3700 gives 100 and so 10. For -3600 the
    // remainder is 0, and the result is the full 360, whereas 0 itself stays 0.
    for (const auto& [set, expected] : {std::pair{-3600, 360.0F}, {-100, 350.0F}, {3700, 10.0F}, {0, 0.0F}}) {
        drive.channel().parameters.pin(ParId::autSetPosition, Value::of(i32{set}));
        ASSERT_EQ(again(reader), done);
        EXPECT_FLOAT_EQ(reader.Position, expected) << set;
    }
    machine.release(reader);
    // The output holds only while the block is executed, so it falls back to 0 with the release.
    EXPECT_EQ(reader.Position, 0.0F);
    axis->modulo.period = 0;

    // A virtual axis has no such parameter.
    VRD7AXIS_typ& virtualAxis = machine.readyAxis("Virtual");
    EXPECT_EQ(machine.execute(MC_QV_ReadAutPosition, {.Axis = &virtualAxis}), Error::driveError);
}

} // namespace
} // namespace vrd7::host
