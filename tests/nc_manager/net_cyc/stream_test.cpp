// What only a streamed list does. All that holds on every road is tested with the commands.
#include "tests/support/action_rig.h"

namespace vrd7::host {
namespace {

using namespace testing;
using namespace std::chrono_literals;

constexpr ParId swEnd = ParId::swEndPos;

// Writes the values 1, 2, 3 ..., each with a shadow of its own.
struct CountingList {
    explicit CountingList(u32 count) : header{.length = count * u32{sizeof(ParListEntry)}, .entries = entries}
    {
        header.format = ParListFormat::shadowed;
        for (u32 i = 0; i < count; ++i) {
            entries[i] = {.par_id = swEnd, .shadow = &shadows[i], .length = sizeof(i32)};
            store(entries[i].value, i + 1);
        }
    }

    ParListHeader header;
    ParListEntry entries[300];
    i32 shadows[300]{};
};

class Stream : public ActionTestOnRoads {
protected:
    void submit(ParListHeader& header)
    {
        drive.clearLog();
        axis.service.data_address = &header;
        ASSERT_EQ(machine.submit(&axis, ncPARAMETER_LIST, ncINIT), ncOK);
    }

    void expectTheChannelWorksAgain()
    {
        CountingList list{5};
        performList(list.header);
        EXPECT_EQ(list.header.done, 1);
        EXPECT_THAT(machine.takeErrors(axis), IsEmpty());
    }

    const Duration busCycle = machine.network().bus().options().cycle;
};

TEST_P(Stream, SendsAnEntryEveryTwoBusCyclesThroughAWrapOfTheCounter)
{
    CountingList list{300};
    const Duration begin = machine.controller().now();
    submit(list.header);
    ASSERT_TRUE(machine.runUntil([&] { return list.header.done != 0; }));
    EXPECT_THAT(machine.controller().now() - begin, AllOf(Ge(600 * busCycle), Le(610 * busCycle)));
    EXPECT_EQ(list.header.sent_cnt, 300);
    const std::vector<Write> written = drive.writes();
    ASSERT_EQ(written.size(), 300);
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(written[i], write(swEnd, i + 1));
        ASSERT_EQ(list.shadows[i], i + 1);
    }
    EXPECT_EQ(machine.controller().missedTickCount(), 0);
}

TEST_P(Stream, RunsNoMoreThan16RequestsAheadOfADriveThatFallsBehind)
{
    CountingList list{40};
    for (u32 request = 1; request <= 40; ++request)
        drive.delay(Requests::nth(request), 4 * request * busCycle);
    submit(list.header);
    std::ptrdiff_t mostAhead = 0;
    ASSERT_TRUE(machine.runUntil([&] {
        const std::ptrdiff_t answered = 40 - std::count(list.shadows, list.shadows + 40, 0);
        mostAhead = std::max(mostAhead, std::ssize(drive.writes()) - answered);
        return list.header.done != 0;
    }));
    EXPECT_EQ(mostAhead, 16);
}

TEST_P(Stream, EndsAfterAnErrorResponseOnceAllThatIsUnderWayIsAnswered)
{
    CountingList list{20};
    list.entries[4].par_id = ParId::swEndNeg;
    drive.refuse(ParId::swEndNeg, driveError::invalidValue, 77);
    performList(list.header);
    EXPECT_THAT(machine.takeErrorRecords(axis), ElementsAre(err_rec{ParId::swEndNeg, driveError::invalidValue, 77}));
    EXPECT_THAT(list.header, AllOf(Field(&ParListHeader::error, 1), Field(&ParListHeader::done, 0)));
    const int sent = drive.writes().size();
    EXPECT_THAT(sent, AllOf(Gt(5), Le(8)));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(list.shadows[i], i < sent && i != 4 ? i + 1 : 0) << i;
    expectTheChannelWorksAgain();
}

TEST_P(Stream, KeepsTheShadowsOfTheEntriesBeforeABadOne)
{
    CountingList list{6};
    list.entries[3].par_id = instanceParId(ParId::latchMode, 0);
    performList(list.header);
    EXPECT_THAT(machine.takeErrors(axis), ElementsAre(Error{32191}));
    EXPECT_THAT(std::span(list.shadows, 6), ElementsAre(1, 2, 3, 0, 0, 0));
}

TEST_P(Stream, HoldsTheTailBackUntilAllBeforeItIsTaken)
{
    const std::tuple<u16, u16, std::size_t> cases[] = {
        {ParListHeader::movement, 0, 7}, {ParListHeader::holdBack, 3, 5}, {ParListHeader::holdBack, 1000, 1}};
    for (const auto& [flags, heldBack, refused] : cases) {
        CountingList list{8};
        list.header.flags = flags;
        list.header.held_back = heldBack;
        drive.refuse(Requests::nth(refused));
        submit(list.header);
        settle();
        EXPECT_EQ(drive.writes().size(), refused);
        EXPECT_EQ(list.header.error, 1);
        EXPECT_EQ(axis.move.move_mode, MoveMode::none);
    }
}

TEST_P(Stream, FailsOnALostResponse)
{
    // The cyclic time-out is 10 bus cycles and 6 NC cycles.
    const err_rec timeout{ParId::none, Error{32251}, static_cast<u32>((10 * busCycle + 12ms).count())};
    const std::pair<u32, err_rec> cases[] = {{1, timeout}, {3, {ParId::none, Error{32252}, 0}}, {6, timeout}};
    for (const auto& [lost, error] : cases) {
        CountingList list{6};
        drive.ignore(Requests::nth(lost));
        performList(list.header);
        EXPECT_THAT(machine.takeErrorRecords(axis), ElementsAre(error));
        EXPECT_EQ(list.header.error, 1);
        EXPECT_EQ(std::count_if(list.shadows, list.shadows + 6, [](auto shadow) { return shadow <= 0; }), 7 - lost);
        EXPECT_EQ(list.shadows[lost - 1], -1) << "the drive may or may not have that value";
        expectTheChannelWorksAgain();
    }
}

TEST_P(Stream, PassesOverARepeatedResponseButNotOverAnOlderOne)
{
    for (const u8 back : {1, 2}) {
        CountingList list{8};
        drive.delay(Requests::nth(4), 6 * busCycle);
        submit(list.header);
        ASSERT_TRUE(machine.runUntil([&] { return list.shadows[2] != 0; }));
        const u16 response = objectOf(axis).mod().cyc[0].frame.response.offset;
        drive.node().input()[response + offsetof(man::cyc_frame, counter)] -= back;
        settle();
        EXPECT_EQ(list.header.done, back == 1);
        EXPECT_EQ(machine.takeErrors(axis), std::vector<Error>(back - 1, Error{32252}));
    }
}

TEST_P(Stream, EndsWhenTheDriveIsLostOrInitialisedAnew)
{
    for (const bool unplugged : {true, false}) {
        CountingList list{300};
        submit(list.header);
        machine.runCycles(10);
        if (unplugged)
            drive.unplug();
        else
            ASSERT_EQ(machine.submit(&axis, ncNETWORK_CONTROL, ncINIT_RESET), ncOK);
        ASSERT_TRUE(machine.runUntil([&] { return list.header.error != 0 && axis.network.init == 0; }));
        drive.plugIn();
        ASSERT_TRUE(machine.runUntil([&] { return axis.network.init != 0; }));
        EXPECT_LT(drive.writesOf(swEnd).size(), 20);
        machine.takeErrors(axis);
        expectTheChannelWorksAgain();
    }
}

INSTANTIATE_TEST_SUITE_P(Handlers, Stream, Values(ListRoad::microsecondTask, ListRoad::ncTask));

} // namespace
} // namespace vrd7::host
