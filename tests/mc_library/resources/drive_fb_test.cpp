/*
 * Checks how blocks claim function block slots in a drive's pools, how lists create and wire the
 * instances in them, and how a coupling resets shift generators. The tests claim slots, build a
 * list over them and compare the logged writes with the expected ParIDs. A network is claimed
 * first, then sent, and marked as created only once its list is done; a later list leaves out what
 * is already marked. Both axes sit on one drive and compete for the same slots.
 */
#include "mc_library/core/resources/drive_fb.h"
#include "tests/support/mc_machine.h"

namespace vrd7::mc {
namespace {

using namespace host;
using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;

auto slot(u8 first)
{
    return FieldsAre(true, first, Error::none);
}

auto noSlot(Error error = Error::none)
{
    return FieldsAre(false, 0, error);
}

struct DriveFbTest : testing::Test {
    // Builds a list, sends it and waits for its end.
    ListOutcome send(const std::function<void(ListBuilder&)>& build)
    {
        Ticket ticket = Ticket::none;
        // The log is emptied before the list is built, so writes() afterwards holds what this one
        // list sent.
        machine.drive().clearLog();
        machine.controller().callAs(machine.ncTaskClass(), [&] {
            ListTransaction list{axis, ticket};
            build(list);
            EXPECT_TRUE(list && list.send(FbId::gearIn, {.reserved = true}));
        });
        machine.runUntil([&] { return listOutcome(axis) != ListOutcome::pending; });
        return pollList(axis, ticket);
    }

    void createGenerator(FbId id)
    {
        const DriveFb generator{axis, ZknType::mpgen, ZknFindAlloc(axis, {id}, ZknType::mpgen).first};
        ASSERT_EQ(send([&](ListBuilder& list) { generator.create(list, ParId::mpgenMode); }), ListOutcome::done);
        // The mark comes after the list is done: on a failure the assertion above returns from the
        // helper and leaves the instance unmarked.
        generator.markCreated();
    }

    std::vector<Write> resetShifts()
    {
        EXPECT_EQ(send([&](ListBuilder& list) { EXPECT_TRUE(ResetPhaseAndOffsetShift(axis, list)); }),
                  ListOutcome::done);
        return machine.drive().writes();
    }

    McMachine machine{{.drives = {{.axes = {{.name = "Axis"}, {.name = "Virtual", .type = ncV_AXIS}}}}}};
    AxisView twin = recordOf(machine.initialisedAxis("Virtual"));
    AxisView axis = recordOf(machine.initialisedAxis());
};

TEST_F(DriveFbTest, SlotsBelongToATagABlockAndAnAxis)
{
    u8 first = 0;
    u8 second = 0;
    EXPECT_THAT(ZknFind(axis, {FbId::touchProbe, &first}, ZknType::latch), noSlot());
    // The second round must return the slots of the first, since an existing claim is found again
    // and not repeated. Latch slots are handed out from the top of a pool that both axes share: 7,
    // then the pair 5 and 6, then 4 for the other axis, then 3. The COUNT pool is separate and
    // starts at 7 again.
    for (int round = 0; round < 2; ++round) {
        EXPECT_THAT(ZknFindAlloc(axis, {FbId::touchProbe, &first}, ZknType::latch), slot(7));
        EXPECT_THAT(ZknFindAlloc(axis, {FbId::touchProbe, &second}, ZknType::latch, 2), slot(5));
        EXPECT_THAT(ZknFindAlloc(twin, {FbId::touchProbe, &first}, ZknType::latch), slot(4));
        EXPECT_THAT(ZknFindAlloc(axis, {FbId::limitLoad}, ZknType::latch), slot(3));
        EXPECT_THAT(ZknFindAlloc(axis, {FbId::touchProbe, &second}, ZknType::count), slot(7));
    }
    EXPECT_THAT(std::pair(first, second), FieldsAre(1, 2));
    // The count covers what the id holds under both tags: one slot at 7 and two from 5 on, which
    // makes 3.
    EXPECT_THAT(ZknFind(axis, {FbId::touchProbe}, ZknType::latch, 3), slot(5)) << "no tag stands for any tag";
}

TEST_F(DriveFbTest, AClaimThatFailsTakesNothing)
{
    u8 tag = 0;
    // Takes slots 2 to 7, which leaves 0 and 1 for the claims below. The request for 2 then fails
    // as it does not match the 6 this id holds, the request for 3 as too few are free.
    ASSERT_THAT(ZknAlloc(axis, {FbId::limitLoad}, ZknType::var, 6), slot(2));
    EXPECT_THAT(ZknFindAlloc(axis, {FbId::limitLoad}, ZknType::var, 2), noSlot(Error{29234}));
    EXPECT_THAT(ZknFindAlloc(axis, {FbId::touchProbe, &tag}, ZknType::var, 3), noSlot(Error{29233}));
    EXPECT_THAT(ZknAlloc(axis, {FbId::touchProbe, &tag}, ZknType::bit, 9), noSlot(Error{29234}));
    for (const u16 type : {0, 21})
        EXPECT_THAT(ZknFindAlloc(axis, {FbId::touchProbe, &tag}, ZknType{type}), noSlot(Error{29232}));
    EXPECT_EQ(tag, 0);

    axis.channel().zkn.zkn_tag_counter = 254;
    EXPECT_THAT(ZknAlloc(axis, {FbId::touchProbe, &tag}, ZknType::var, 2), noSlot(Error{29233}));
    EXPECT_THAT(ZknAlloc(axis, {FbId::touchProbe, &tag}, ZknType::var, 2), slot(0));
    EXPECT_EQ(tag, 0) << "the counter has wrapped";
}

TEST_F(DriveFbTest, ClaimsHoldThePoolsAndStopAtTheFirstFailure)
{
    u16 first = 9;
    ZknClaims claims{axis, {FbId::limitLoad}};
    EXPECT_FALSE((ZknClaims{twin, {FbId::limitLoad}}));
    EXPECT_FALSE(claims.take(ZknType::var, first, 9));
    // This request could be met by itself, but the failure before it ends the sequence: the error
    // stays that of the first and no BIT slot is used.
    EXPECT_FALSE(claims.take(ZknType::bit, first));
    EXPECT_EQ(claims.error(), Error::zknCountNotAvailable);
    EXPECT_EQ(SelectZknResource(axis, ZknType::bit)->used, 0);

    ListBuilder list{axis};
    // The reset needs the pools too and reports false while the claims hold them.
    EXPECT_FALSE(ResetPhaseAndOffsetShift(axis, list));
}

TEST_F(DriveFbTest, ATableOfClaimsIsTakenUnderOneHoldOfThePools)
{
    u8 tag = 0;
    u16 curves = 9;
    u16 variable = 9;
    const ZknClaim claims[] = {{ZknType::curve, 2, {FbId::qvLimitLoadCam, &tag}, &curves},
                               {ZknType::var, 1, {FbId::limitLoad}, &variable}};
    {
        const LockGuard pools{axis.channel().lockMcModZkn};
        EXPECT_EQ(claimInstances(axis, claims).outcome, ClaimOutcome::busy);
    }
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(claimInstances(axis, claims).outcome, ClaimOutcome::taken);
        EXPECT_EQ(curves, 6);
        EXPECT_EQ(variable, 7);
    }
    EXPECT_NE(tag, 0);

    // The first claim of this table could be met, the second not, as 7 curves do not fit beside
    // the 2 in use. The refusal sets the output of the failed claim to 0 and leaves 2 curves used.
    const ZknClaim tooMany[] = {{ZknType::var, 1, {FbId::qvLimitLoad}, &variable},
                                {ZknType::curve, 7, {FbId::qvLimitLoad}, &curves}};
    const ClaimResult refused = claimInstances(axis, tooMany);
    EXPECT_EQ(refused.outcome, ClaimOutcome::refused);
    EXPECT_EQ(refused.error, Error::zknTypeNotAvailable);
    EXPECT_EQ(curves, 0);
    EXPECT_EQ(SelectZknResource(axis, ZknType::curve)->used, 2);
}

TEST_F(DriveFbTest, ANetworkGoesOutOnlyWhileItsInstancesAreNotCreated)
{
    const DriveFb cmp{axis, ZknType::cmp, ZknFindAlloc(axis, {FbId::gearIn}, ZknType::cmp).first};
    const DriveFb arith{axis, ZknType::arith, ZknFindAlloc(axis, {FbId::gearIn}, ZknType::arith).first};
    const FbEntry cmpEntries[] = {
        {ParId::cmpMode, u16{5}}, {ParId::cmpInput, arith[ParId::arithResultI32]}, {ParId::cmpThreshold, 2.5F}};
    const FbEntry arithEntries[] = {{ParId::arithMode, u16{3}}, {ParId::arithInput1, ParId::constantOne}};
    const InstanceGroup network[] = {{cmp, ParId::cmpMode, cmpEntries}, {arith, ParId::arithMode, arithEntries}};
    EXPECT_EQ(send([&](ListBuilder& list) { addNetwork(list, network); }), ListOutcome::done);
    // The value written to ParID 777 names the instance to create by one of its parameters. In
    // slot 7 cmpMode is 0x9227, and the wire from the arithmetic block is its result 0x861F,
    // written as a value to the compare input 0x9207.
    EXPECT_THAT(machine.drive().writes(),
                ElementsAre(write(ParId{777}, 0x9227), write(ParId{0x9227}, 5), write(ParId{0x9207}, 0x861F),
                            write(ParId{0x920F}, 2.5), write(ParId{777}, 0x8607), write(ParId{0x8607}, 3),
                            write(ParId{0x860F}, 310)));
    markCreated(network);
    EXPECT_EQ(send([&](ListBuilder& list) {
                  addNetwork(list, network);
                  list.add(cmp[ParId::cmpThreshold], 3.5F);
              }),
              ListOutcome::done);
    EXPECT_THAT(machine.drive().writes(), ElementsAre(write(ParId{0x920F}, 3.5)));
}

// The COUNT is created first; its input that the DELAY feeds goes out with the DELAY, and again only with it.
TEST_F(DriveFbTest, AnEntryMayWireAnotherInstanceThatWaitsForIt)
{
    const DriveFb count{axis, ZknType::count, ZknFindAlloc(axis, {FbId::gearIn}, ZknType::count).first};
    const DriveFb delay{axis, ZknType::delay, ZknFindAlloc(axis, {FbId::gearIn}, ZknType::delay).first};
    const DriveFb var{axis, ZknType::var, ZknFindAlloc(axis, {FbId::gearIn}, ZknType::var).first};
    const FbEntry varEntries[] = {{ParId::var0U8, FbValue::byte(2)}};
    const FbEntry countEntries[] = {{ParId::countMode, u16{5}}};
    const FbEntry delayEntries[] = {{ParId::countEventInput1, delay[ParId::delayResult], &count},
                                    {ParId::delayInput, var[ParId::var0I32]}};
    const InstanceGroup network[] = {{var, ParId::var0U8, varEntries},
                                     {count, ParId::countMode, countEntries},
                                     {delay, ParId::delayInput, delayEntries}};
    EXPECT_EQ(send([&](ListBuilder& list) { addNetwork(list, network); }), ListOutcome::done);
    EXPECT_THAT(machine.drive().writes(),
                ElementsAre(write(ParId{777}, 0x8867), write(ParId{0x8867}, 2), write(ParId{777}, 0xAE07),
                            write(ParId{0xAE07}, 5), write(ParId{777}, 0x9407), write(ParId{0xAE0F}, 0x9417),
                            write(ParId{0x9407}, 0x8807)));
    EXPECT_EQ(machine.drive().value(ParId{0x8867}).as<u8>(), 2);
    // Leaving the DELAY unmarked shows that the entry for the COUNT input follows the state of the
    // DELAY: it is sent again although the COUNT itself is marked.
    markCreated(std::span{network}.first(2));
    EXPECT_EQ(send([&](ListBuilder& list) { addNetwork(list, network); }), ListOutcome::done);
    EXPECT_THAT(machine.drive().writes(),
                ElementsAre(write(ParId{777}, 0x9407), write(ParId{0xAE0F}, 0x9417), write(ParId{0x9407}, 0x8807)));
}

TEST_F(DriveFbTest, AnInstanceIsCreatedOnceAndAnewAfterARestartOfTheDrive)
{
    u8 tag = 0;
    const DriveFb latch{axis, ZknType::latch, ZknFindAlloc(axis, {FbId::touchProbe, &tag}, ZknType::latch).first};
    const auto setUp = [&](ListBuilder& list) {
        latch.create(list, ParId::latchMode);
        list.add(latch[ParId::latchMode], u16{4});
    };
    const auto setMode = [](u8 inSlot) {
        return [=](ListBuilder& list) { list.add(instanceParId(ParId::latchMode, inSlot), u16{4}); };
    };
    EXPECT_EQ(send(setUp), ListOutcome::done);
    EXPECT_THAT(machine.drive().writes(), ElementsAre(write(ParId{777}, 0x9E07), write(ParId{0x9E07}, 4)));
    latch.markCreated();
    EXPECT_EQ(send(setUp), ListOutcome::done);
    EXPECT_THAT(machine.drive().writes(), ElementsAre(write(ParId{0x9E07}, 4)));
    EXPECT_EQ(send(setMode(6)), ListOutcome::failed);

    machine.drive().powerCycle();
    // Waits for the loss of the instance first, as init_done could still be true from before the
    // restart.
    ASSERT_TRUE(machine.runUntil([&] { return !latch.isCreated(); }));
    machine.takeErrors(axis.user());
    ASSERT_TRUE(machine.runUntil([&] { return axis->init_done; }));
    latch.markCreated();
    EXPECT_FALSE(latch.isCreated()) << "its slot is free";
    EXPECT_EQ(send(setMode(7)), ListOutcome::failed);
    u8 later = 0;
    ZknAlloc(axis, {FbId::touchProbe, &later}, ZknType::latch);
    EXPECT_NE(later, tag);
}

TEST_F(DriveFbTest, ACouplingResetsTheShiftsThatDoNotRunWithinOne)
{
    createGenerator(FbId::phasing);
    EXPECT_THAT(resetShifts(), IsEmpty());
    ZknFindAlloc(axis, {FbId::qvOffset}, ZknType::mpgen);
    EXPECT_THAT(resetShifts(), IsEmpty()) << "a generator that the drive has not created has no target";
    createGenerator(FbId::qvOffset);
    createGenerator(FbId::qvPhasing);
    // The generators took slots 7, 6 and 5 in the order of their claims, so 0x8C0D is slot 5, the
    // phase, and 0x8C0E slot 6, the offset.
    EXPECT_THAT(resetShifts(), ElementsAre(write(ParId{0x8C0D}, 0), write(ParId{0x8C0E}, 0)));
    EXPECT_TRUE(axis->phase_shift.reset && axis->offset_shift.reset);

    // In state 2 a shift is left running unless it is marked as unsynced, so of the two only the
    // offset is reset and the phase loses its reset flag.
    axis->phase_shift.state = axis->offset_shift.state = 2;
    axis->offset_shift.unsynced = true;
    // Building a list without sending it must not count as a reset: the offset is still written by
    // the next list, and left out only after that one is done.
    ListBuilder neverSent{axis};
    ResetPhaseAndOffsetShift(axis, neverSent);
    EXPECT_THAT(resetShifts(), ElementsAre(write(ParId{0x8C0E}, 0)));
    EXPECT_THAT(std::tie(axis->phase_shift.reset, axis->offset_shift.reset), FieldsAre(false, true));
    EXPECT_THAT(resetShifts(), IsEmpty());
}

} // namespace
} // namespace vrd7::mc
