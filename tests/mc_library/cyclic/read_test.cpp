// Values that are read in every cycle: where they are placed, what the drive is told, and when they count as there.
#include "tests/mc_library/cyclic/fixture.h"

namespace vrd7::host {
namespace {

// The fourth item has no ParID and a null place. It must be passed over, which is why only three
// slots are announced to the drive.
TEST(CyclicRead, PacksValuesInTheFrameAndAlignsThemInTheBuffer)
{
    McMachine machine;
    Engines engines{machine};
    machine.drive().setValue(bytePars[0], 7);
    machine.drive().setValue(realPars[0], 2.5);
    machine.drive().setValue(wordPar(0), 0x1234);
    u16 places[3];
    f32 copy = 0;

    EXPECT_EQ(engines.read({{bytePars[0], 1, &places[0]},
                            {realPars[0], 4, &places[1], nullptr, nullptr, &copy},
                            {wordPar(0), 2, &places[2]},
                            {ParId::none, 0, nullptr}}),
              done);

    // The byte lies at 0 and the float at 4, the next multiple of its size. The word, though asked
    // for last, goes into the gap at 2.
    EXPECT_THAT(places, ElementsAre(0, 4, 2));
    EXPECT_EQ(engines.data.received<u8>(places[0]), 7);
    EXPECT_EQ(engines.data.received<f32>(places[1]), 2.5F);
    EXPECT_EQ(engines.data.received<u16>(places[2]), 0x1234);
    EXPECT_THAT(
        machine.drive().writesOf(ParId::cyclicReadSlot),
        ElementsAre(write(ParId::cyclicReadSlot, 0), write(ParId::cyclicReadSlot, 1), write(ParId::cyclicReadSlot, 2)));
    EXPECT_EQ(copy, 0) << "a destination is written only once its slot is valid";
    machine.runCycles(1);
    EXPECT_EQ(copy, 2.5F);
}

// Sixteen words fill eight groups in pairs: indices 0 and 1 go to group 0, 14 and 15 to group 7.
// The seventeenth finds no room.
TEST(CyclicRead, OpensGroupsUntilAllAreFullAndHasEachValueWhenDone)
{
    McMachine machine;
    Engines engines{machine};
    // A group holds two words, and each of the eight units has one for its inputs and one for its outputs.
    std::vector<u16> places;
    for (u8 index = 0; index < 16; ++index) {
        machine.drive().setValue(wordPar(index), 100 + index);
        ASSERT_EQ(engines.read(wordPar(index), 2), done);
        EXPECT_EQ(engines.group, index / 2);
        EXPECT_EQ(engines.data.received<u16>(engines.place), 100 + index);
        places.push_back(engines.place);
    }
    EXPECT_EQ(engines.read(ParId::currentFilter3Type, 2), Error::cyclicReadFull);

    // New values for all sixteen show that the early groups are still refreshed once the later
    // ones are open, and that no place has moved.
    for (u8 index = 0; index < 16; ++index)
        machine.drive().setValue(wordPar(index), 200 + index);
    machine.runCycles(10);
    for (u8 index = 0; index < 16; ++index)
        EXPECT_EQ(engines.data.received<u16>(places[index]), 200 + index);
}

TEST(CyclicRead, KeepsToTheLimitsOfAGroup)
{
    McMachine machine;
    Engines engines{machine};
    std::vector<int> groups;
    const auto place = [&](ParId parId, u8 size) {
        EXPECT_EQ(engines.read(parId, size), done);
        groups.push_back(engines.group);
    };
    // The fifth byte opens group 1, as a group takes four of them. The first two floats still go
    // to group 0, so the search starts again at the first group for each value.
    for (const ParId parId : bytePars)
        place(parId, 1);
    for (const ParId parId : realPars)
        place(parId, 4);
    // Four bytes and six values in the first group; 1 + 4 * 4 of the 18 bytes in the second.
    EXPECT_THAT(groups, ElementsAre(0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 1));
    // Group 0 already has its six values, and group 1 would need 17 + 2 = 19 bytes of 18, so the
    // word opens group 2.
    place(wordPar(0), 2);
    EXPECT_EQ(groups.back(), 2);
    EXPECT_EQ(engines.read(ParId::actualTorque, 3), Error::parIdTooLarge);
}

TEST(CyclicRead, SharesASlotThatTheDriveKnowsAtOnce)
{
    McMachine machine;
    Engines engines{machine};
    ASSERT_EQ(engines.read(realPars[0], 4), done);
    machine.drive().clearLog();

    // A single call has to be enough: the ParID is already placed and known, so there is nothing
    // to send or wait for. The count stays at 1 because both requests use the same slot.
    EXPECT_TRUE(engines.stepRead({{realPars[0], 4, &engines.place}}).done());
    machine.runCycles(5);
    EXPECT_THAT(machine.drive().writes(), IsEmpty());
    EXPECT_EQ(engines.data.read_cnt, 1);
}

TEST(CyclicRead, PutsAValueIntoEveryGroupOnRequest)
{
    McMachine machine;
    Engines engines{machine};
    // Leaves words 0 and 1 in group 0 and word 2 alone in group 1.
    for (u8 index = 0; index < 3; ++index)
        ASSERT_EQ(engines.read(wordPar(index), 2), done);
    machine.drive().clearLog();
    engines.options.mode = ReadMode::everyGroup;
    // Word 2 is already placed, but in one group only, so it cannot serve this mode. Word 3 would
    // fit into group 1, but group 0 has its two words, and the mode needs room in both.
    EXPECT_EQ(engines.read(wordPar(2), 2), Error::parIdNotReadableInMode);
    EXPECT_EQ(engines.read(wordPar(3), 2), Error::cyclicReadFull);

    f32 first = 0;
    f32 second = 0;
    ASSERT_EQ(engines.read({{realPars[0], 4, &engines.place, nullptr, nullptr, &first}}), done);
    ASSERT_EQ(engines.read({{realPars[0], 4, &engines.place, nullptr, nullptr, &second}}), done);
    EXPECT_EQ(machine.drive().writes().size(), 3 * 8);
    EXPECT_EQ(engines.data.group_cnt, 2);
    // Three words and one float: the float counts once, although it is in both groups and was
    // requested twice.
    EXPECT_EQ(engines.data.read_cnt, 4);

    machine.drive().setValue(realPars[0], 0);
    machine.runCycles(3);
    f32 last = second;
    // The value rises by one in each cycle. Were it in one of the two groups only, the copy would
    // stand still in some cycles and the step of one would be missed. The first two values are
    // left out because the new value needs time to come through.
    for (int value = 1; value <= 6; ++value) {
        machine.drive().setValue(realPars[0], value);
        machine.runCycles(1);
        EXPECT_TRUE(value < 3 || second == last + 1) << "it must arrive with every frame";
        last = second;
    }
}

TEST(CyclicRead, GivesItsSlotsBackWhenItFailsOrIsWithdrawn)
{
    McMachine machine;
    Engines engines{machine};
    ASSERT_EQ(engines.read(wordPar(0), 2), done);
    // The first item shares the slot placed above, the other two need new ones. Giving back must
    // therefore remove two slots and spare the shared one, which leaves one value of two bytes in
    // one group.
    const std::vector<CyclicReadItem> items = {
        {wordPar(0), 2, &engines.place}, {wordPar(1), 2, &engines.place}, {wordPar(2), 2, &engines.place}};
    const auto expectOnlyTheFirst = [&] {
        EXPECT_EQ(engines.data.read_cnt, 1);
        EXPECT_EQ(engines.data.group_cnt, 1);
        EXPECT_EQ(engines.data.group_cnts[0].used, 2);
    };

    machine.drive().refuse(ParId::cyclicReadParId);
    EXPECT_EQ(engines.read(items), Error::listTransferFailed);
    expectOnlyTheFirst();
    // The drive still refuses the same transfer; only the FB id differs, and with it the error
    // that is reported.
    engines.id = FbId::readDigitalInput;
    EXPECT_EQ(engines.read(items), Error::invalidInput);

    machine.drive().behave();
    // One call starts the request, so that it is withdrawn while it is still under way.
    engines.stepRead(items);
    engines.enable = false;
    EXPECT_EQ(engines.read(items), idle);
    expectOnlyTheFirst();

    // Enable is still false here, yet the request runs to its end.
    engines.id = FbId::touchProbe;
    EXPECT_EQ(engines.read(items), done) << "this block cannot withdraw";
}

// The refused word never becomes part of the drive's frame. If the reader still counted its two
// bytes, the float placed afterwards would be taken from the wrong position.
TEST(CyclicRead, IsNotShiftedByASlotThatTheDriveNeverHeardOf)
{
    McMachine machine;
    Engines engines{machine};
    machine.drive().refuse(ParId::cyclicReadParId);
    engines.stepRead({{wordPar(0), 2, &engines.place}});
    // As the frame does for a block that fails meanwhile.
    engines.axis->lockMcObjParArray.release(engines.listTicket);
    engines.axis.channel().lockCyclData.release(engines.dataTicket);
    machine.runCycles(20);
    machine.drive().behave();

    machine.drive().setValue(realPars[0], 2.5);
    ASSERT_EQ(engines.read(realPars[0], 4), done);
    EXPECT_EQ(engines.data.received<f32>(engines.place), 2.5F);
}

TEST(CyclicRead, EndsEvenIfTheCountersWrapBetweenTwoCalls)
{
    McMachine machine;
    Engines engines{machine};
    const std::vector<CyclicReadItem> items = {{realPars[0], 4, &engines.place}};
    // Calls until the list ticket has been given back, so that the long gap falls into the last
    // part of the request.
    do
        engines.stepRead(items);
    while (engines.listTicket != Ticket::none);
    // A u8 frame counter that stands at 56 or more passes zero within 200 frames, so its plain
    // value says nothing about the order of events.
    machine.runCycles(200);
    EXPECT_TRUE(engines.stepRead(items).done());
}

TEST(CyclicRead, TakesTheSizeFromTheTypeWhereTheProgramNamesTheParId)
{
    McMachine machine;
    Engines engines{machine};
    engines.id = FbId::qvInitCyclicRead;
    // The size of 1 passed in this test is ignored for this FB id. The float below is accepted
    // with it and is counted as a four-byte value.
    EXPECT_EQ(engines.read(ParId::none, 1), Error::invalidInput);
    EXPECT_EQ(engines.read(ParId{9999}, 1), Error::parIdTooLarge);
    engines.options.type_expected = raw(ParType::uint32);
    EXPECT_EQ(engines.read(realPars[0], 1), Error::wrongDataType);
    EXPECT_THAT(machine.drive().writes(), IsEmpty());

    engines.options.type_expected = mc::anyDataType;
    EXPECT_EQ(engines.read(realPars[0], 1), done);
    EXPECT_EQ(engines.data.group_cnts[0].cnt_4byte, 1);
}

TEST(CyclicRead, SendsNothingForACommandThatIsOver)
{
    McMachine machine;
    Engines engines{machine};
    engines.newEdge = true;
    EXPECT_EQ(engines.stepRead({{realPars[0], 4, &engines.place}}).outcome, SetupOutcome::restarted);

    engines.newEdge = false;
    engines.id = FbId::gearIn;
    // The second claim takes the axis from the first, so moveNo is out of date and the request
    // counts as aborted.
    engines.moveNo = engines.axis.claim(FbId::gearIn, AxisState::geared);
    engines.axis.claim(FbId::moveAbsolute, AxisState::discreteMotion);
    EXPECT_EQ(engines.read(realPars[0], 4), aborted);
    // The claim is still lost, but the error state of the axis is reported in its place.
    engines.axis->state_word = AxisState::errorStop;
    EXPECT_EQ(engines.read(realPars[0], 4), Error::driveError);
    machine.runCycles(5);
    EXPECT_THAT(machine.drive().writes(), IsEmpty());
}

TEST(CyclicRead, GivesItsSlotsBackWhenAStopRefusesItsList)
{
    McMachine machine;
    auto& axis = machine.poweredAxis();
    Engines engines{machine};
    engines.options.movement_list = true;
    const std::vector<CyclicReadItem> items = {{realPars[0], 4, &engines.place}, {realPars[1], 4, &engines.place}};
    // The stop has to come between two calls: the slots are then taken, but the request has not
    // ended.
    engines.stepRead(items);
    EXPECT_EQ(machine.execute(MC_Stop, {.Axis = &axis}), done);
    EXPECT_EQ(engines.read(items), aborted);
    EXPECT_EQ(engines.data.read_cnt, 0);
}

TEST(CyclicRead, PlacesAValueInTheGroupOfTheCallersChoice)
{
    McMachine machine;
    Engines engines{machine};
    engines.axis->mc_node->profile = &mc::zwiFrames;

    const mc::ReadPlace place = CycReadPMAlloc(engines.axis, realPars[0], 4, 7);
    // Each group has 40 bytes in the buffer, so the first value of group 7 starts at 280.
    EXPECT_EQ(place.buf_off, 7 * 40);
    // Choosing group 7 raises the count to 8, although groups 0 to 6 are empty.
    EXPECT_EQ(engines.data.group_cnt, 8);
    EXPECT_EQ(CycReadPMAlloc(engines.axis, realPars[1], 3, 7).error, Error::parIdTooLarge);
    // The refused size of 3 took no slot, so this value gets index 1, right behind the first.
    EXPECT_EQ(CycReadPMAlloc(engines.axis, realPars[1], 4, 7).index, 1);

    // Values can be given up only from the end. The first is refused while the second lies behind
    // it, and goes once that one is gone.
    EXPECT_EQ(CyclicReadDealloc(engines.axis, realPars[0]), Error::cyclicConfigFailed) << "it is not the last";
    EXPECT_EQ(CyclicReadDealloc(engines.axis, realPars[1]), Error::none);
    EXPECT_EQ(CycReadPMDeAlloc(engines.axis, 7, realPars[0]), Error::none);
    EXPECT_EQ(engines.data.read_cnt, 0);
    EXPECT_EQ(engines.data.group_cnts[7].used, 0);
}

} // namespace
} // namespace vrd7::host
