// Values that are written in every cycle, and the slots that they take and give up.
#include "tests/mc_library/cyclic/fixture.h"

namespace vrd7::host {
namespace {

TEST(CyclicWrite, SendsASlotsOwnValueOrThatOfItsSource)
{
    McMachine machine;
    Engines engines{machine};
    u16 word = 0x1234;
    u8 slots[2];
    ASSERT_EQ(engines.write({{realPars[0], 4, &slots[0]}, {wordPar(0), 2, &slots[1], &word}}), done);
    EXPECT_THAT(machine.drive().writes(),
                ElementsAre(write(ParId::cyclicWriteSlot, 1), write(ParId::cyclicWriteParId, toNumber(realPars[0])),
                            write(ParId::cyclicWriteSlot, 2), write(ParId::cyclicWriteParId, toNumber(wordPar(0)))));

    engines.data.send(slots[0], 2.5F);
    word = 0x4321;
    machine.runCycles(3);
    EXPECT_EQ(machine.drive().number(realPars[0]), 2.5);
    EXPECT_EQ(machine.drive().number(wordPar(0)), 0x4321);

    EXPECT_EQ(CyclicWriteDealloc(engines.axis, wordPar(0)), Error::none);
    EXPECT_TRUE(engines.stepWrite({{wordPar(0), 2, &engines.slot}}).done()) << "the drive knows it, so it has stayed";
    EXPECT_EQ(engines.slot, slots[1]);
}

TEST(CyclicWrite, RunsOutOfBytesOrOfSlotsAndThenTakesNothing)
{
    McMachine machine;
    Engines engines{machine};
    // The multiplexer has one of the 18 bytes and one of the six slots.
    std::vector<CyclicWriteItem> items;
    for (const ParId parId : std::span{realPars}.first(5))
        items.push_back({parId, 4, &engines.slot});
    EXPECT_EQ(engines.write(items), Error::cyclicWriteFull);
    EXPECT_EQ(engines.data.write_cnt, 1);
    EXPECT_EQ(CyclicWriteDealloc(engines.axis, wordPar(5)), Error::cyclicConfigFailed) << "a free slot ends the search";

    for (u8 index = 0; index < 5; ++index)
        EXPECT_EQ(engines.write(wordPar(index), 2), done);
    EXPECT_EQ(engines.write(wordPar(5), 2), Error::cyclicWriteFull);
    EXPECT_EQ(engines.write(wordPar(5), 6), Error::parIdTooLarge);
    EXPECT_EQ(CyclicWriteDealloc(engines.axis, wordPar(5)), Error::none) << "all slots are in use";
}

TEST(CyclicWrite, TakesAFreedSlotAgainAtItsOldPlace)
{
    McMachine machine;
    Engines engines{machine};
    ASSERT_EQ(engines.write(realPars[0], 4), done);
    ASSERT_EQ(engines.write(realPars[1], 4), done);
    for (int round = 0; round < 10; ++round) {
        freeWriteSlot(engines.axis, 1);
        freeWriteSlot(engines.axis, 2);
        ASSERT_EQ(engines.write(realPars[1], 4), done);
        ASSERT_EQ(engines.slot, 2) << "its own comes first";
    }
    ASSERT_EQ(engines.write(wordPar(0), 2), done);
    EXPECT_EQ(engines.slot, 3) << "the freed one has another size";

    // With the frame's slots all placed, another ParID takes the freed one. Until the drive has the new ParID, it
    // would take the new value for the old one.
    ASSERT_EQ(engines.write(wordPar(1), 2), done);
    ASSERT_EQ(engines.write(wordPar(2), 2), done);
    const f32 value = 7;
    machine.drive().refuse(ParId::cyclicWriteParId);
    EXPECT_EQ(engines.write(realPars[2], 4, &value), Error::listTransferFailed);
    EXPECT_EQ(engines.data.write_cnt, 6);
    machine.drive().behave();
    ASSERT_EQ(engines.write(realPars[2], 4, &value), done);
    EXPECT_EQ(engines.slot, 1);
    machine.runCycles(3);
    EXPECT_EQ(machine.drive().number(realPars[0]), 0);
    EXPECT_EQ(machine.drive().number(realPars[2]), 7);
}

// A caller in a slow task class sees the frames only now and then; a frame counter cannot tell 256 frames from none.
TEST(CyclicWrite, TellsTheDriveOfANewSlotWhateverNumberOfFramesPassBetweenCalls)
{
    for (const u32 frames : {1U, 255U, 256U, 512U}) {
        SCOPED_TRACE(frames);
        McMachine machine;
        Engines engines{machine};
        const u8 before = engines.data.tx_counter;
        machine.runCycles(3);
        ASSERT_EQ(engines.data.tx_counter, u8(before + 3)) << "a frame in each cycle";

        engines.cyclesBetweenCalls = frames;
        const f32 value = 4;
        ASSERT_EQ(engines.write({{realPars[0], 4, &engines.slot, nullptr, &value}}), done);
        EXPECT_THAT(machine.drive().writesOf(ParId::cyclicWriteParId),
                    ElementsAre(write(ParId::cyclicWriteParId, toNumber(realPars[0]))));
        EXPECT_EQ(machine.drive().number(realPars[0]), 4);
    }
}

} // namespace
} // namespace vrd7::host
