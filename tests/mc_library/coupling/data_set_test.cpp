// The automat's data as a program describes them, and the rules of the lists that carry them.
#include "mc_library/sync_motion/automat/data_set.h"
#include "tests/mc_library/coupling/fixture.h"

namespace vrd7::host {
namespace {

using mc::AutomatList;
using mc::ListOutcome;

// Every value differs from its default and from all others. State 1 is skipped, state 3 unused, and state 4 has a
// master of its own and no compensation.
AutData sampleData()
{
    // The last value names the state that follows: 2 goes out as {515, 2} and autEnd as {515,
    // 255}. The number before it is written only when it is not zero, so toEnd adds {528, 1} and
    // toSecond adds nothing.
    constexpr AutEventData toSecond{AutEventType::startPosition, AutEventAttribute::atOnce, 0, 2};
    constexpr AutEventData toEnd{AutEventType::signal1, AutEventAttribute::atStateEnd, 1, autEnd};
    // clang-format off
    return {nullptr, -1.26F, 77, 36, 0, {1, 0, 3, 0}, 2, 4.5F, 1, 50, ParId::none, ParId{111}, ParId{113}, ParId{112},
            {ParId{114}, ParId{91}, ParId{92}, ParId{412}}, ParId{423},
            {{.CamIndex = 9, .Event = {toSecond}},
             {.Skip = 1, .CamIndex = 1},
             {0, 5, 6, -7, AutCompensation::overDistances, 8, 9, 10, 11, 12, 1, 13, -14, 15, -16, 17, 18, 19, 0.5F,
              ParId::none, {{}, toEnd}},
             {.MasterFactor = 3, .Event = {toEnd}},
             {.CamIndex = 2, .MasterFactor = 1, .SlaveFactor = 1, .CompMasterDistance = 20.5F,
              .MasterParID = ParId{111}}}};
    // clang-format on
}

// Every test gets a new fixture, so its first list meets a drive to which no automat data has gone
// yet. Later lists in the same test are measured against what the earlier ones left in the shadow.
struct DataSet : CouplingTest {
    // Builds a list as a block would, and waits for its end. `build` may answer an error instead.
    Outcome send(const std::function<Error(AutomatList&)>& build)
    {
        Ticket ticket = Ticket::none;
        Error error = Error::none;
        // After this the log holds the writes of one list alone, which is what lets the tests
        // compare drive.writes() with exact sequences.
        drive.clearLog();
        // The list is opened, filled and handed over within a single call in the NC task class.
        // The chain of conditions stops at the first error, so a list that build turns down is
        // never sent.
        machine.controller().callAs(machine.ncTaskClass(), [&] {
            AutomatList list{axis, ticket};
            if ((error = list.beginData()) == Error::none && (error = build(list)) == Error::none)
                list.sendAsOwner(FbId::qvInitAutData, {});
        });
        // Nothing was sent in this case, so there is no outcome to wait for.
        if (error != Error::none)
            return error;
        machine.runUntil([this] { return listOutcome(axis) != ListOutcome::pending; });
        // Whatever is not done becomes invalidInput here, so a test cannot tell one failure of a
        // list from another.
        return pollAutomatList(axis, ticket) == ListOutcome::done ? done : Error::invalidInput;
    }

    // With `forced`, values go out even if the shadow already holds them. The writer gathers
    // errors while it fills the list, and the first place where they are looked at is its end.
    Outcome sendData(bool forced = false)
    {
        return send([&](AutomatList& list) {
            if (forced)
                list.forceValues();
            mc::DataSetWriter writer{list, data, recordOf(master), axis};
            writer.addCommonPart(ParId::inputSetPosition);
            for (u8 index = 0; index < 5; ++index)
                writer.addState(index);
            return writer.error();
        });
    }

    Outcome sendReset()
    {
        return send([](AutomatList& list) {
            list.resetCommon();
            for (u8 index = 0; index < autStateCount; ++index)
                list.resetState(index);
            return Error::none;
        });
    }

    mc::AxisView axis = recordOf(slave);
    AutData data = sampleData();
};

TEST_F(DataSet, GoesOutInDriveUnitsOnceAndThenOnlyWhatChanged)
{
    // Positions and distances are scaled by ten and rounded: -1.26 gives -12.6 and goes out as
    // -13. Zero start positions are left out, so only the indices 1 and 3 appear. 507 selects a
    // state and 508 an event ahead of their values, which is why the order matters.
    ASSERT_EQ(sendData(), done);
    // clang-format off
    EXPECT_THAT(drive.writes(), ElementsAreArray(writes({
        {503, 428}, {504, -13}, {926, 1}, {505, 360}, {1204, 1}, {1205, 10}, {1204, 3}, {1205, 30}, {495, 2}, {549, 45},
        {506, 500}, {579, 111}, {581, 113}, {795, 112}, {611, 114}, {937, 91}, {938, 92}, {939, 412}, {605, 423},
        {507, 0}, {508, 0}, {513, 10}, {515, 2},
        {507, 2}, {509, 5}, {519, 6}, {520, -7}, {521, 10}, {522, 11}, {510, 30}, {511, 80}, {512, 90}, {1077, 120},
        {523, 130}, {607, -140}, {609, 150}, {613, -160}, {764, 170}, {766, 180}, {768, 190}, {639, 0.5},
        {508, 1}, {513, 91}, {514, 12}, {528, 1}, {515, 255},
        {507, 4}, {637, 111}, {509, 2}})));
    // clang-format on
    EXPECT_EQ(axis->coupling.aut_data_owner, FbId::qvInitAutData);
    EXPECT_EQ(axis->aut_shadow.states[2].limits_written, 1);

    // The same data again matches the shadow in every value, so the list ends well without a
    // write.
    ASSERT_EQ(sendData(), done);
    EXPECT_THAT(drive.writes(), IsEmpty());

    // With this bit the whole number 77 takes the place of -1.26 as the start position, and it
    // goes out as it stands.
    data.StartMode |= AutData::wholeStartPosition;
    data.RelativeStartPosition[3] = 4;
    // Values that go back to zero must be written now, because the drive still holds 5 and 30 from
    // the first list.
    data.State[2].CamIndex = 0;
    data.State[2].CompMode = AutCompensation::none;
    // State 4 has had its distance of 20.5 from the start, but it is sent only once there is a
    // compensation. Its own master parameter keeps it unscaled, so it becomes 21 and not 205.
    data.State[4].CompMode = AutCompensation::toSpeed;
    ASSERT_EQ(sendData(), done);
    // clang-format off
    EXPECT_THAT(drive.writes(), ElementsAreArray(writes({
        {504, 77}, {1204, 4}, {1205, 40}, {507, 2}, {509, 0}, {510, 0}, {507, 4}, {510, 39}, {511, 21}})));
    // clang-format on
}

TEST_F(DataSet, IsNotScaledForAMasterParameterOfItsOwnOrOfStateZero)
{
    // The second round has the same values as the first in many places, hence the forced send.
    for (ParId* parId : {&data.MasterParID, &data.State[0].MasterParID}) {
        *parId = spareParameter;
        ASSERT_EQ(sendData(true), done);
        EXPECT_THAT(drive.writes(), testing::IsSupersetOf(writes({{504, -1}, {549, 5}, {506, 50}, {512, 90}})));
        // State 2 names no master itself and so depends on the common one: its 8 stays 8 with the
        // spare parameter there. A parameter in state 0 leaves state 2 on the axis, and 8 becomes
        // 80.
        EXPECT_THAT(drive.writes(), Contains(write(ParId::autCompMasterDistance, parId == &data.MasterParID ? 8 : 80)));
        *parId = ParId::none;
    }
}

TEST_F(DataSet, IsRefusedForAValueOutOfRangeOrARunningCoupling)
{
    // The pointers lead into `data`, which is assigned in place after each round, so they stay
    // valid. The last value, 3e8 units, would be 3e9 drive units, more than a signed 32-bit number
    // holds.
    for (const auto& [field, value] : {std::pair{&data.reserved, 1e-6F},
                                       {&data.StartInterval, -1},
                                       {&data.StartPosition, NAN},
                                       {&data.State[2].MaxSlaveDistance, 3e8F}}) {
        *field = value;
        EXPECT_EQ(sendData(), Error::invalidInput);
        EXPECT_THAT(drive.writes(), IsEmpty());
        data = sampleData();
    }
    // The data itself is valid again here, so the error can come only from the coupling.
    ASSERT_EQ(machine.execute(MC_GearIn, gear()), done);
    EXPECT_EQ(sendData(), Error{29255});
}

TEST_F(DataSet, LeavesOutWhatARunningAutomatCannotChangeUntilItHasEnded)
{
    // The state is set by hand; no automat runs in the drive model. The list still succeeds,
    // although it leaves values out.
    axis->state_word = AxisState::camAutomat;
    ASSERT_EQ(sendData(), done);
    axis->state_word = AxisState::standstill;
    // The log was cleared by this second send, so the writes below are just those that the first
    // one held back. They must not have been entered in the shadow as sent.
    ASSERT_EQ(sendData(), done);
    // clang-format off
    EXPECT_THAT(drive.writes(), ElementsAreArray(writes({
        {926, 1}, {507, 0}, {508, 0}, {513, 10}, {507, 2}, {510, 30}, {508, 1}, {513, 91}, {507, 4}, {637, 111}})));
    // clang-format on
}

// The values of 509 and 515 are all ones, like a shadow of which nothing is known.
TEST_F(DataSet, GoesOutInFullFromAFailedResetUntilOneSucceeds)
{
    data.State[3].Skip = data.State[4].Skip = 1;
    data.State[2].CamIndex = autLinearCam;
    // The common part and state 0 are reset, and the third request fails, which leaves the drive's
    // data partly reset.
    drive.refuse(Requests{ParId::autReset}.after(2).once());
    ASSERT_EQ(sendReset(), Error::invalidInput);
    forgetAutomatData(axis);
    // The second round must send everything again although the first succeeded. Index 2 stands for
    // a start position of zero, which a first list after a good reset would leave out.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(sendData(), done);
        EXPECT_THAT(drive.writes(), testing::IsSupersetOf(writes({{1204, 2}, {509, 0xFFFF}, {515, 255}})));
    }

    ASSERT_EQ(sendReset(), done);
    ASSERT_EQ(sendData(), done);
    // After a complete reset the shadow counts again, so this repeat finds nothing to send.
    ASSERT_EQ(sendData(), done);
    EXPECT_THAT(drive.writes(), IsEmpty());
}

} // namespace
} // namespace vrd7::host
