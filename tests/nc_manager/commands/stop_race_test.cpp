// A stop in every cycle of whatever else runs on the drive channel, from both kinds of task class.
#include "shared/net_global.h"
#include "tests/support/action_rig.h"

namespace vrd7::host {
namespace {

using namespace testing;

constexpr int cyclesOfTheLongestCommand = 40;

class StopRace : public ActionRig, public TestWithParam<std::tuple<u32, u32, ListRoad>> {
protected:
    StopRace() : ActionRig{std::get<ListRoad>(GetParam())} { makeReady(); }

    const u32 commandClass = std::get<0>(GetParam());
    const u32 stopClass = std::get<1>(GetParam());

    // Runs `begin`, stops the real axis so many cycles later, and lets all commands end.
    void race(int cycles, const std::function<void()>& begin)
    {
        drive.clearLog();
        begin();
        machine.runCycles(cycles);
        const std::size_t sentBefore = drive.log().size();
        ASSERT_EQ(machine.submit(&axis, ncMOVE_STOP, ncSTOP, stopClass), ncOK);
        settle();

        const std::vector<int> sent = writtenIds();
        const auto stop = std::find(sent.begin(), sent.end(), toNumber(ParId::stopWithConfig));
        ASSERT_NE(stop, sent.end()) << "the stop is lost";
        EXPECT_LE(stop - sent.begin(), sentBefore + 1) << "only the request that is under way may go first";
        EXPECT_EQ(std::find(stop, sent.end(), toNumber(ParId::startPositive)), sent.end());
        EXPECT_TRUE(machine.runUntil([&] { return axis.move.move_mode == MoveMode::none; }));
        EXPECT_FALSE(drive.axis().isMoving());
        EXPECT_THAT(machine.takeErrors(axis), IsEmpty());
    }

    void submitList(VRD7AXIS_typ& record, TestList& list)
    {
        record.service.data_address = &list.header;
        ASSERT_EQ(machine.submit(&record, ncPARAMETER_LIST, ncINIT, commandClass), ncOK);
    }

    const std::vector<Write> values = {write(ParId::lagErrorStop, 1), write(ParId::lagErrorWarning, 2),
                                       write(ParId::joltTime, 0), write(ParId::inPositionWaitTime, 0)};
    const std::vector<Write> valuesAndStart = {values[0], values[1], values[2], write(ParId::startPositive, 1000)};
    const std::vector<Write> virtualWrites = {write(ParId::joltTimeVirtual, 0), write(ParId::moveSpeedPosVirtual, 5)};
};

TEST_P(StopRace, AgainstAStart)
{
    axis.trigger_stop.event = 20;
    for (const u16 action : {ncSTART, ncINIT_START}) {
        for (int cycles = 0; cycles < cyclesOfTheLongestCommand; ++cycles) {
            SCOPED_TRACE(cycles);
            race(cycles, [&] {
                ASSERT_EQ(machine.submit(&axis, ncMOVE_POSITIVE | ncAFTER_TRIGGER, action, commandClass), ncOK);
            });
        }
        EXPECT_THAT(writtenIds(), Contains(169)) << "the last round is to come after the start";
    }
}

TEST_P(StopRace, AgainstAMovementList)
{
    std::set<bool> outcomes;
    for (int cycles = 0; cycles < cyclesOfTheLongestCommand; ++cycles) {
        SCOPED_TRACE(cycles);
        TestList list{valuesAndStart, ParListHeader::movement};
        race(cycles, [&] { submitList(axis, list); });
        const bool started = !drive.writesOf(ParId::startPositive).empty();
        EXPECT_EQ(list.header.done, started);
        EXPECT_EQ(list.header.refused, !started);
        EXPECT_EQ(list.header.error, 0);
        outcomes.insert(started);
    }
    EXPECT_EQ(outcomes.size(), 2);
}

// The list has given way to the other axis' stop when its own arrives, and does not get a step before both are over.
TEST_P(StopRace, AgainstAMovementListThatHasYielded)
{
    for (int cycles = 0; cycles < 3; ++cycles) {
        TestList list{valuesAndStart, ParListHeader::movement};
        drive.clearLog();
        submitList(axis, list);
        machine.runCycles(1);
        ASSERT_EQ(machine.submit(&virtualAxis, ncMOVE_STOP, ncSTOP, stopClass), ncOK);
        ASSERT_TRUE(machine.runUntil([&] { return objectOf(virtualAxis).hprio.placed; }));
        machine.runCycles(cycles);
        ASSERT_EQ(machine.submit(&axis, ncMOVE_STOP, ncSTOP, stopClass), ncOK);
        settle();
        EXPECT_THAT(writtenIds(), AllOf(IsSupersetOf({576, 176}), Not(Contains(169))));
        EXPECT_EQ(list.header.refused, 1);
    }
}

// Nothing of this list is held back, so its starts are part of a stream that must not go on after the stop.
TEST_P(StopRace, AgainstAListOfStarts)
{
    for (int cycles = 0; cycles < cyclesOfTheLongestCommand; ++cycles) {
        SCOPED_TRACE(cycles);
        TestList list{std::vector(8, valuesAndStart.back()), ParListHeader::movement | ParListHeader::holdBack};
        race(cycles, [&] { submitList(axis, list); });
        EXPECT_EQ(list.header.done + list.header.refused, 1);
    }
}

TEST_P(StopRace, AgainstListsOfBothAxesWhichGoOnAfterwards)
{
    for (int cycles = 0; cycles < cyclesOfTheLongestCommand; ++cycles) {
        SCOPED_TRACE(cycles);
        TestList first{values};
        TestList second{{write(ParId::joltTimeVirtual, 0), write(ParId::moveSpeedPosVirtual, 5)}};
        race(cycles, [&] {
            submitList(axis, first);
            submitList(virtualAxis, second);
        });
        std::vector<int> sent = writtenIds();
        std::erase(sent, 176);
        EXPECT_THAT(sent, ElementsAre(98, 99, 125, 150, 415, 404));
        EXPECT_EQ(first.header.done + second.header.done, 2);
    }
}

TEST_P(StopRace, AgainstTheStartOfASetupRun)
{
    for (int cycles = 0; cycles < 6; ++cycles) {
        SCOPED_TRACE(cycles);
        race(cycles, [&] { ASSERT_EQ(machine.submit(&axis, ncSETUP_CONTROLLER, ncSTART, commandClass), ncOK); });
        EXPECT_THAT(writtenIds(), Not(Contains(997)));
        EXPECT_EQ(axis.setup.controller.error, 1);
        EXPECT_EQ(axis.setup.active, 0);
    }
}

// Without a reset the drive would go on moving. The stop is repeated, which must not keep the initialisation off.
TEST_P(StopRace, AgainstANetworkInitialisation)
{
    void* const manager = &objectOf(axis).list().net_global();
    for (void* const initialised : {static_cast<void*>(&axis), manager}) {
        perform(axis, ncMOVE_POSITIVE, ncSTART);
        ASSERT_TRUE(machine.runUntil([&] { return drive.axis().isMoving(); }));
        drive.clearLog();
        TestList list{values};
        submitList(axis, list);
        ASSERT_EQ(machine.submit(&axis, ncMOVE_STOP, ncSTOP, stopClass), ncOK);
        ASSERT_EQ(machine.submit(initialised, ncNETWORK_CONTROL, ncINIT, commandClass), ncOK);
        for (int cycle = 0; cycle < cyclesOfTheLongestCommand && objectOf(axis).used; ++cycle) {
            machine.runCycles(1);
            machine.submit(&axis, ncMOVE_STOP, ncSTOP, ncClass);
        }
        EXPECT_FALSE(objectOf(axis).used);
        ASSERT_TRUE(machine.runUntil([&] { return objectOf(axis).used && axis.move.move_mode == MoveMode::none; }));
        EXPECT_THAT(drive.writesOf(ParId::stopWithConfig), SizeIs(1));
        EXPECT_FALSE(drive.axis().isMoving());
    }
}

// Roads on which the drive or the queues misbehave around the stop. Each begins some work, stops the real axis and
// then checks at the drive that the stop went out and that no start followed it.
struct Upset {
    const char* name;
    std::function<void()> beforeStop;
    std::function<void()> afterStop = [] {};
    bool slotTaken = false; // the axis' high-priority slot is busy for a round trip, and the stop is tried again
};

TEST_P(StopRace, WhenTheRoadIsUpset)
{
    TestList movementList{valuesAndStart, ParListHeader::movement};
    TestList virtualValues{virtualWrites};
    const Upset upsets[] = {
        // The start comes in the same cycle as the stop, after it.
        {"start behind the stop", [] {}, [&] { machine.submit(&axis, ncMOVE_POSITIVE, ncSTART, commandClass); }},
        {"second stop at once", [] {}, [&] { machine.submit(&axis, ncMOVE_STOP, ncSTOP, stopClass); }},
        {"second stop once the first is out", [] {},
         [&] {
             ASSERT_TRUE(machine.runUntil([&] { return objectOf(axis).hprio.placed; }));
             ASSERT_EQ(machine.submit(&axis, ncMOVE_STOP, ncSTOP, stopClass), Status::busy);
             settle();
             ASSERT_EQ(machine.submit(&axis, ncMOVE_STOP, ncSTOP, stopClass), ncOK);
         }},
        // The start waits behind the other axis' list, and the drive never answers the stop.
        {"stop unanswered, start queued",
         [&] {
             drive.dropAnswer(Requests{ParId::stopWithConfig}.once());
             submitList(virtualAxis, virtualValues);
             machine.submit(&axis, ncMOVE_POSITIVE, ncSTART, commandClass);
         }},
        {"start met with silence",
         [&] {
             drive.ignore(Requests{ParId::startPositive}.once());
             machine.submit(&axis, ncMOVE_POSITIVE, ncSTART, commandClass);
             machine.runCycles(2);
         }},
        {"list entry met with silence",
         [&] {
             drive.ignore(Requests{ParId::lagErrorWarning}.once());
             submitList(axis, movementList);
             machine.runCycles(3);
         }},
        // The live-sign time goes out on the real axis of the first channel, ahead of the list.
        {"network control in the way",
         [&] {
             objectOf(axis).mod().network_control_requested = true;
             submitList(axis, movementList);
             machine.runCycles(1);
         },
         [] {}, true},
        {"other axis' list answered late",
         [&] {
             drive.delay(Requests{ParId::moveSpeedPosVirtual}.once(), std::chrono::milliseconds{30});
             submitList(virtualAxis, virtualValues);
             machine.submit(&axis, ncMOVE_POSITIVE, ncSTART, commandClass);
             machine.runCycles(2);
         }},
    };
    for (const Upset& upset : upsets) {
        SCOPED_TRACE(upset.name);
        drive.behave();
        perform(axis, ncMOVE_POSITIVE, ncSTART);
        ASSERT_TRUE(machine.runUntil([&] { return drive.axis().isMoving(); }));
        drive.clearLog();
        upset.beforeStop();
        std::size_t sentBefore = 0;
        Status stopped = Status::busy;
        for (int tries = 0; tries < cyclesOfTheLongestCommand && stopped != ncOK; ++tries) {
            machine.runCycles(tries == 0 ? 0 : 1);
            sentBefore = drive.log().size();
            stopped = machine.submit(&axis, ncMOVE_STOP, ncSTOP, stopClass);
            ASSERT_TRUE(stopped == ncOK || (upset.slotTaken && stopped == Status::busy)) << PrintToString(stopped);
        }
        ASSERT_EQ(stopped, ncOK);
        upset.afterStop();
        settle();

        const std::vector<int> sent = writtenIds();
        const auto stop = std::find(sent.begin(), sent.end(), toNumber(ParId::stopWithConfig));
        ASSERT_NE(stop, sent.end()) << "the stop is lost\n" << drive.logText();
        EXPECT_LE(stop - sent.begin(), sentBefore + 1) << drive.logText();
        EXPECT_EQ(std::find(stop, sent.end(), toNumber(ParId::startPositive)), sent.end()) << drive.logText();
        EXPECT_TRUE(machine.runUntil([&] { return !drive.axis().isMoving(); }));
        EXPECT_TRUE(machine.runUntil([&] { return axis.move.move_mode == MoveMode::none; }));
        EXPECT_EQ(movementList.header.done, 0);
        machine.takeErrors(axis);
        machine.takeErrors(virtualAxis);
    }
}

INSTANTIATE_TEST_SUITE_P(TaskClasses, StopRace,
                         Combine(Values(ncClass, slowClass), Values(ncClass, slowClass), everyListRoad()));

} // namespace
} // namespace vrd7::host
