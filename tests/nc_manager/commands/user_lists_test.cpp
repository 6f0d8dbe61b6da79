/*
 * Sends parameter lists in every entry format over each list road and checks the values at the
 * drive, the caller's buffers and the result bytes in the list header. A header only points to its
 * entries, and a read writes into the same entries or the variables they name. Most tests let a
 * list run to its end, then compare the header's result and the axis' error records. The others
 * step the machine themselves to look at a list while it is pending.
 */
#include "tests/support/action_rig.h"

namespace vrd7::host {
namespace {

using namespace testing;
using Lists = ActionTestOnRoads;

constexpr ParId gain = ParId::positionGain;
constexpr ParId swEnd = ParId::swEndPos;
constexpr ParId reservedId = instanceParId(ParId::latchMode, 0);

// Takes the array by reference so that sizeof gives the bytes of all entries; a pointer would give
// only its own size. The header refers to the array, which therefore has to outlive it.
template <typename Entry, std::size_t count>
ParListHeader headerFor(Entry (&entries)[count], ParListFormat format)
{
    return {.length = sizeof entries, .entries = entries, .format = format};
}

// The order is done, error, refused, sent count. Two written entries give 1, 0, 0, 2, and a failed
// list gives 0, 1, 0, 0, even if some entries had gone out.
std::array<u32, 4> resultOf(const ParListHeader& header)
{
    return {header.done, header.error, header.refused, header.sent_cnt};
}

TEST_P(Lists, EveryFormatIsWrittenAndRead)
{
    f32 gainValue = 1.5F;
    i32 endValue = -7;
    ParAddressEntry addresses[] = {{gain, 0, &gainValue}, {swEnd, 0, &endValue}};
    ParTextEntry<10> shortTexts[] = {{gain, "1.5"}, {swEnd, "-7"}};
    ParTextEntry<14> longTexts[] = {{gain, "1.5"}, {swEnd, "-7"}};
    // The bytes are stored low one first: 0x3FC00000 is 1.5 as a float and 0xFFFFFFF9 is -7.
    ParValueEntry values[] = {{gain, 0, {0, 0, 0xC0, 0x3F}}, {swEnd, 0, {0xF9, 0xFF, 0xFF, 0xFF}}};
    TestList plain{{write(gain, 1.5), write(swEnd, -7)}};

    for (ParListHeader header :
         {headerFor(addresses, ParListFormat::address), headerFor(shortTexts, ParListFormat::shortText),
          headerFor(longTexts, ParListFormat::longText), headerFor(values, ParListFormat::value), plain.header}) {
        SCOPED_TRACE(raw(header.format));
        header.length += 3; // a part of an entry does not count
        drive.clearLog();
        performList(header);
        EXPECT_THAT(drive.writes(), ElementsAre(write(gain, 1.5), write(swEnd, -7)));
        EXPECT_THAT(resultOf(header), ElementsAre(1, 0, 0, 2));

        // Changes the value behind the list's back, so that the read cannot pass with the -7 just
        // written. Nine digits and the terminator just fill the ten characters of the short text.
        ASSERT_EQ(drive.command(write(swEnd, 123456789)), accepted);
        performList(header, ncGET_PAR);
        EXPECT_THAT(resultOf(header), ElementsAre(1, 0, 0, 2));
    }
    EXPECT_EQ(endValue, 123456789);
    EXPECT_STREQ(shortTexts[1].text, "123456789");
    EXPECT_STREQ(longTexts[1].text, "123456789");
    EXPECT_EQ(load<i32>(values[1].value), 123456789);
    EXPECT_EQ(load<i32>(plain.entries[1].value), 123456789);
}

TEST_P(Lists, AShadowFollowsOnlyWhatTheDriveHasTaken)
{
    TestList list{{write(swEnd, 1), write(swEnd, 2), write(swEnd, 3)}};
    i32 shadows[3][3] = {{-1, -1, -1}, {-1}, {-1}};
    for (int i = 0; i < 3; ++i)
        list.entries[i].shadow = shadows[i];
    // Far more than a shadow holds. The plain format ignores shadows altogether, and the shadowed
    // one below copies eight bytes at most: 1, 0, and the third number stays -1.
    list.entries[0].length = 255;
    performList(list.header);
    EXPECT_EQ(shadows[0][0], -1);

    list.header.format = ParListFormat::shadowed;
    list.header.flags = ParListHeader::holdBack;
    // Holds the last entry back until the others are answered. As the second is refused, the third
    // never goes out and the drive sees two writes. For a written list even a warning is a
    // failure.
    list.header.held_back = 1;
    drive.refuse(Requests::nth(2), driveError::warning);
    drive.clearLog();
    performList(list.header);
    EXPECT_THAT(shadows[0], ElementsAre(1, 0, -1));
    EXPECT_EQ(shadows[1][0], -1);
    EXPECT_EQ(drive.writes().size(), 2);
    EXPECT_THAT(resultOf(list.header), ElementsAre(0, 1, 0, 0));
}

TEST_P(Lists, ABadHeaderIsReportedAndFreesTheMovementSlot)
{
    ParListEntry entry{.par_id = gain};
    // Each case gets past the checks of those before it. Spare bytes behind whole entries are
    // allowed, so 19 fails because it does not hold even one plain entry.
    const std::pair<ParListHeader, int> cases[] = {
        {{.length = 20}, 32181},
        {{.entries = &entry}, 32182},
        {{.length = 19, .entries = &entry, .format = ParListFormat::plain}, 32183},
        {{.length = 20, .entries = &entry, .format = ParListFormat{4}}, 32184},
    };
    for (const u16 action : {ncINIT, ncGET_PAR}) {
        for (auto [header, number] : cases) {
            header.flags = ParListHeader::movement;
            performList(header, action);
            EXPECT_THAT(machine.takeErrors(axis), ElementsAre(Error(number)));
            EXPECT_THAT(resultOf(header), ElementsAre(0, 1, 0, 0));
            // The header claims a movement, and a rejected list must not leave the axis occupied
            // by it.
            EXPECT_EQ(axis.move.move_mode, MoveMode::none);
        }
        // Without a header there are no result bytes to set, so the error record is the only sign
        // of the failure.
        axis.service.data_address = nullptr;
        perform(axis, ncPARAMETER_LIST, action);
        EXPECT_THAT(machine.takeErrors(axis), ElementsAre(Error{32180}));
    }
    EXPECT_THAT(drive.log(), IsEmpty());
}

TEST_P(Lists, ABadEntryEndsTheListWithItsIndex)
{
    const ParId unknown{2047};
    i32 value = 0;
    ParAddressEntry noAddress[] = {{swEnd, 0, &value}, {gain}};
    ParAddressEntry unknownRead[] = {{swEnd, 0, &value}, {unknown, 0, &value}};
    ParValueEntry reserved[] = {{reservedId}};
    ParTextEntry<10> unknownText[] = {{swEnd, "1"}, {unknown, "1"}};
    ParTextEntry<10> unterminated[] = {{swEnd, "1"}, {gain}};
    std::fill_n(unterminated[1].text, 10, '1');
    // The drive holds INT32_MIN here, and -2147483648 has eleven characters before the terminator.
    // This gives the same error as a text without an end.
    ParTextEntry<10> tooNarrow[] = {{ParId::swEndNeg}};

    // The expected record names the parameter, the error and the index of the bad entry, counted
    // from 0.
    const std::tuple<ParListHeader, u16, err_rec> cases[] = {
        {headerFor(noAddress, ParListFormat::address), ncINIT, {gain, Error{32236}, 1}},
        {headerFor(noAddress, ParListFormat::address), ncGET_PAR, {gain, Error{32236}, 1}},
        {headerFor(unknownRead, ParListFormat::address), ncGET_PAR, {unknown, Error{32185}, 1}},
        {headerFor(reserved, ParListFormat::value), ncINIT, {reservedId, Error{32191}, 1}},
        {headerFor(reserved, ParListFormat::value), ncGET_PAR, {reservedId, Error{32191}, 1}},
        {headerFor(unknownText, ParListFormat::shortText), ncINIT, {unknown, Error{32179}, 1}},
        {headerFor(unterminated, ParListFormat::shortText), ncINIT, {gain, Error{32177}, 1}},
        {headerFor(tooNarrow, ParListFormat::shortText), ncGET_PAR, {ParId::swEndNeg, Error{32177}, 0}},
    };
    for (auto [header, action, error] : cases) {
        performList(header, action);
        EXPECT_THAT(machine.takeErrorRecords(axis), ElementsAre(error));
        EXPECT_THAT(resultOf(header), ElementsAre(0, 1, 0, 0));
    }

    // The instance has to exist at the drive first. The same entry that failed above is then
    // accepted because the action carries ncRESERVED_PAR_IDS.
    drive.command(write(ParId::createInstance, toNumber(reservedId)));
    ParListHeader admitted = headerFor(reserved, ParListFormat::value);
    performList(admitted, ncINIT | ncRESERVED_PAR_IDS);
    EXPECT_EQ(admitted.done, 1);
}

// Only an entry that went out and was not answered leaves the caller unsure whether the drive has taken it.
TEST_P(Lists, AFailedListSaysWhetherAnEntryWentUnanswered)
{
    struct Case {
        u32 request;
        bool answered;
    };
    for (const Case each : {Case{1, false}, Case{3, false}, Case{1, true}, Case{3, true}}) {
        SCOPED_TRACE(testing::Message() << each.request << (each.answered ? " refused" : " unanswered"));
        TestList list{{write(swEnd, 1), write(swEnd, 2), write(swEnd, 3)}};
        if (each.answered)
            drive.refuse(Requests::nth(each.request));
        else
            drive.dropAnswer(Requests::nth(each.request));
        performList(list.header);
        EXPECT_THAT(resultOf(list.header), ElementsAre(0, 1, 0, 0));
        // The result bytes are the same for a refusal and for silence, so this one alone tells
        // them apart.
        EXPECT_EQ(list.header.unanswered, each.answered ? 0 : 1);
        drive.behave();
        machine.takeErrors(axis);
    }
}

TEST_P(Lists, AReadListGoesOnAfterAWarningAndFailsAtItsEnd)
{
    for (const Error answer : {driveError::warning, driveError::fault}) {
        i32 first = 5, second = 5;
        ParAddressEntry entries[] = {{swEnd, 0, &first}, {ParId::swEndNeg, 0, &second}};
        ParListHeader header = headerFor(entries, ParListFormat::address);
        drive.refuse(Requests::nth(1), answer);
        axis.service.data_address = &header;
        ASSERT_EQ(machine.action(&axis, ncPARAMETER_LIST, ncGET_PAR), ncOK);
        // Stops at the moment the error shows. After a warning the second value must already be
        // there by then, which proves that the error waits for the end of the list. After a fault
        // the second entry keeps its 5.
        ASSERT_TRUE(machine.runUntil([&] { return header.error == 1; }));
        EXPECT_EQ(first, 5);
        EXPECT_EQ(second, isWarning(answer) ? INT32_MIN : 5);
        settle();
        EXPECT_EQ(header.done, 0);
        EXPECT_THAT(machine.takeErrors(axis), ElementsAre(answer));
    }
}

TEST_P(Lists, TheHeaderIsClearedAndRememberedInTheAcceptingCall)
{
    TestList list{{write(swEnd, 1)}};
    // Stale results from an earlier use. They have to be gone when submit returns, before any
    // cycle has run, or a caller polling done would take them for the new outcome.
    std::fill_n(mutableBytesOf(list.header).begin(), 8, 0xFF);
    axis.service.data_address = &list.header;
    ASSERT_EQ(machine.submit(&axis, ncPARAMETER_LIST, ncINIT, slowClass), ncOK);
    EXPECT_THAT(bytesOf(list.header).first(8), Each(0));
    // The list must go on with the header it was given, whatever the axis points to later.
    axis.service.data_address = nullptr;
    settle();
    EXPECT_EQ(list.header.done, 1);
}

TEST_P(Lists, ANetworkInitialisationEndsTheCommandsItDropsAsFailed)
{
    TestList list{{write(swEnd, 1), write(ParId::startPositive, 1)}, ParListHeader::movement};
    axis.service.data_address = &list.header;
    ASSERT_EQ(machine.submit(&axis, ncPARAMETER_LIST, ncINIT), ncOK);
    objectOf(virtualAxis).cfg().stop.lock_count = 1;
    ASSERT_EQ(machine.submit(&virtualAxis, ncMOVE_STOP, ncSTOP), ncOK);
    // No cycle runs between these three commands, so the reset finds the list and the other axis'
    // stop still pending. It has to fail the list and also release the lock count, which is set by
    // hand above.
    ASSERT_EQ(machine.submit(&axis, ncNETWORK_CONTROL, ncINIT_RESET), ncOK);
    ASSERT_TRUE(machine.runUntil([&] { return axis.network.init == 1; }));
    EXPECT_THAT(resultOf(list.header), ElementsAre(0, 1, 0, 0));
    EXPECT_EQ(objectOf(virtualAxis).cfg().stop.lock_count, 0);

    makeReady();
    // The same list succeeds afterwards, so the dropped one has left nothing occupied.
    performList(list.header);
    EXPECT_EQ(list.header.done, 1);
}

INSTANTIATE_TEST_SUITE_P(Roads, Lists, everyListRoad());

} // namespace
} // namespace vrd7::host
