/*
 * Writes to a network trace ring in plain memory and checks the bytes at the offsets that a reader
 * of the file format uses. The area is a header, a directory of codes and a ring of 20-byte
 * entries; writers add entries, and the control functions switch, hold, release or reset the ring.
 * Tests that need another ring size call start_trace again before they write, which empties the
 * area.
 */
#include "nc_manager/errors/entries.h"
#include "nc_manager/errors/net_trace.h"
#include "tests/nc_manager/errors/two_drives.h"

namespace vrd7::man {
namespace {

using testing::Each;
using testing::ElementsAre;

class NetTrace : public TwoDrives {
protected:
    // Writes entries whose events count up from 1.
    void write(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            write_global_info_net_trace(list, {++written});
    }

    std::vector<u32> events() const
    {
        std::vector<u32> result;
        // Offset 2 holds the number of entries in the ring, not the write index, so all slots come
        // out in order of place; after a wrap newer events can stand before older ones.
        for (unsigned index = 0; index < at<u16>(ring_header + 2); ++index)
            result.push_back(entry(index)[1]);
        return result;
    }

    // Code, interface kind, interface index, node and data kind.
    std::vector<u32> directory(std::size_t index) const
    {
        const std::size_t start = 24 + 12 * index;
        return {at<u32>(start), at<u8>(start + 6), at<u8>(start + 7), at<u8>(start + 8), at<u8>(start + 10)};
    }

    u8 enabled() const { return at<u8>(ring_header + 4); }
    u16 restart_index() const { return at<u16>(ring_header + 6); }

    static constexpr u32 hold = 0xFFCB;
    u16 written = 0;
};

TEST_F(NetTrace, TheAreaDescribesItself)
{
    EXPECT_EQ(area.size(), ring_header + 16 + 20 * 50);
    EXPECT_EQ(at<Addr32<u8>>(0).get(), &area[ring_header]);
    // 43 records are 1 global, 2 for each of 3 interfaces and 18 for each of 2 drives; the last
    // two bytes are the version 0x5012, low byte first.
    EXPECT_THAT(area.subspan(4, 20), ElementsAre(directory_records, 0, 0, 0, 0xBD, 0x37, 0x86, 0x35, 0, 0, 0, 0, 0, 0,
                                                 0, 0, 0, 0x80, 0x12, 0x50));
    EXPECT_THAT(area.subspan(ring_header, 8), ElementsAre(0, 0, 50, 0, 1, 7, 0, 0));
    EXPECT_EQ(global.net_trace.on, 1);

    EXPECT_THAT(directory(0), ElementsAre(6000, 254, 0, 0, 7));
    EXPECT_THAT(directory(1), ElementsAre(1'000'180, 1, 0, 255, 1));
    EXPECT_THAT(directory(4), ElementsAre(1'016'000, 1, 1, 255, 7));
    EXPECT_THAT(directory(5), ElementsAre(2'000'180, 129, 0, 255, 1));
    const u32 codes[] = {1294, 1295, 1296, 1297, 2422, 2423, 2424, 2425, 256, 132, 142, 0, 0, 0, 0, 6003, 6257, 6511};
    const u32 kinds[] = {2, 3, 4, 5, 2, 3, 4, 5, 6, 6, 6, 2, 3, 4, 5, 7, 7, 8};
    // Records 0 to 6 are the global one and those of the interfaces, so the first drive starts at
    // 7. Several codes include the node: the last one is 6508 + 3 = 6511 here and 6508 + 1 = 6509
    // for the other drive.
    for (unsigned i = 0; i < 18; ++i)
        EXPECT_THAT(directory(7 + i), ElementsAre(1'010'000 + codes[i], 1, 1, 3, kinds[i]));
    EXPECT_THAT(directory(directory_records - 1), ElementsAre(2'006'509, 129, 0, 1, 8));
}

TEST_F(NetTrace, ALargeRingHas32BitIndexes)
{
    // 66000 exceeds 16 bits, so the area uses its wider headers: 65600 writes and the entry of the
    // hold leave the write index and the restart index at 65601.
    start_trace(66000);
    write(65600);
    hold_net_trace(list, global);

    EXPECT_EQ(area.size(), ring_header + 28 + 20 * 66000);
    EXPECT_THAT(area.first(8), Each(0));
    EXPECT_EQ(at<Addr32<u8>>(12).get(), &area[ring_header]);
    EXPECT_EQ(at<u32>(16), directory_records);
    EXPECT_THAT((at<std::array<u32, 7>>(ring_header)), ElementsAre(0, 0x0701, 0, 0, 65601, 66000, 65601));
    EXPECT_EQ(at<u16>(ring_header + 28 + 20 * 65600 + 8), hold);
}

TEST_F(NetTrace, EachWriterHasItsCodeAndLayout)
{
    now = 1234;
    // Eight bytes fill the four data words; the ninth, 0xEE, must not run over into the bytes
    // behind them.
    const u8 frame[] = {1, 0, 2, 0, 3, 0, 4, 0, 0xEE};
    wr_net_trace(drive, trace_code::acyclic_read_request, frame, {5, 6, {1, 2}});
    write_info_net_trace(drive.virtual_axis(2), {TraceEvent::ncAction, 7, 8});
    // Leaves no entry for object type 255, so the next call fills entry 2.
    write_info_net_trace(drive, {.object_type = 255}, {TraceEvent::ncAction});
    write_info_net_trace_pardat1B(drive, TraceScope::module, {}, ParId::motorPolePairs, 9);
    write_info_net_trace_pardat4B(drive, TraceScope::global, {}, TraceEvent::taskClass, 0x00020001);
    write_status4B_net_trace(records.modules[1], {1, 0}, ParId::statusBits, 0x100);
    write_info_net_trace(list.manager_mod, {12, 0}, {TraceEvent::ncAction});

    EXPECT_EQ(at<u32>(ring_header + 16), 1234);
    EXPECT_THAT(area.subspan(ring_header + 16 + 16, 2), ElementsAre(5, 6));
    EXPECT_THAT(entry(0), ElementsAre(1'012'424, 1, 2, 3, 4, 1, 2));
    EXPECT_THAT(entry(1), ElementsAre(1'016'003, 65490, 7, 8, 0, 4, 2));
    EXPECT_THAT(entry(2), ElementsAre(1'016'000, 47, 9, 0, 0, 0, 0));
    EXPECT_THAT(entry(3), ElementsAre(6000, 65486, 1, 2, 0, 0, 0));
    EXPECT_THAT(entry(4), ElementsAre(2'000'254, 178, 0x100, 0, 0, 1, 0));
    EXPECT_THAT(entry(5), ElementsAre(6000, 65490, 0, 0, 0, 12, 0));
}

TEST_F(NetTrace, AHoldKeepsTheEntriesBeforeIt)
{
    start_trace(6);
    write(2);
    hold_net_trace(list, global);
    write(1);
    hold_net_trace(list, global);
    write(4);
    // Events 1 and 2 and the hold take slots 0 to 2, then 3 to 5 fill the rest. The second hold
    // changes nothing, and the wrap goes to slot 3, so 6 and 7 replace 3 and 4.
    EXPECT_THAT(events(), ElementsAre(1, 2, hold, 6, 7, 5));
    EXPECT_EQ(entry(2)[2], 3);
    EXPECT_EQ(restart_index(), 3);
    EXPECT_EQ(global.net_trace.hold_set, 1);

    release_net_trace(list, global);
    EXPECT_EQ(global.net_trace.hold_set, 0);
    write(1);
    // The release adds an entry of its own in slot 5, after which the wrap goes to slot 0 again
    // and 8 replaces 1.
    EXPECT_THAT(events(), ElementsAre(8, 2, hold, 6, 7, hold));
    hold_net_trace(list, global);
    EXPECT_EQ(restart_index(), 2);
}

TEST_F(NetTrace, AHoldAtTheLastEntryStaysInsideTheRing)
{
    start_trace(3);
    write(2);
    hold_net_trace(list, global);
    write(5);
    // The hold lies in the last slot, 2, and index 3 would be outside, so the restart stays at 2
    // and each later event overwrites that one slot.
    EXPECT_THAT(events(), ElementsAre(1, 2, 7));
    EXPECT_EQ(restart_index(), 2);
}

TEST_F(NetTrace, ARingWithoutEntriesTakesTheCommandsButNoEntry)
{
    start_trace(0);
    EXPECT_EQ(global.net_trace.on, 0);
    switch_net_trace(list, global, true);
    hold_net_trace(list, global);
    write(3);
    EXPECT_EQ(global.net_trace.on, 1);
    EXPECT_EQ(global.net_trace.hold_set, 1);
    EXPECT_EQ(write_index(), 0);
    EXPECT_EQ(restart_index(), 0);
}

TEST_F(NetTrace, TheStartUpPartIsHeldWhenAskedForAndSmallEnough)
{
    const struct {
        bool asked;
        unsigned entries;
        u16 restart;
    } rows[] = {{true, 4, 5}, {false, 4, 0}, {true, 5, 0}, {true, 11, 0}};
    for (const auto& row : rows) {
        global.net_trace.startup_held = 0;
        start_trace(10);
        list.net_trace.hold_startup = row.asked;
        write(row.entries);
        hold_startup_net_trace(list, global);
        EXPECT_EQ(restart_index(), row.restart) << row.entries;
        EXPECT_EQ(global.net_trace.startup_held, row.restart != 0);
    }
}

TEST_F(NetTrace, AResetEmptiesTheRingAndLeavesTheSwitch)
{
    // On comes first because the switch outlives the reset: after an off round the 60 writes would
    // leave nothing to clear.
    for (const bool on : {true, false}) {
        write(60);
        hold_net_trace(list, global);
        switch_net_trace(list, global, on);
        global.net_trace.reset_requested = 1;
        rzt_cmd_reset_network_trace(list, global);

        EXPECT_THAT(area.subspan(ring_header + 16), Each(0));
        EXPECT_THAT(bytesOf(global.net_trace).first(4), ElementsAre(on, 0, 0, 0));
        EXPECT_EQ(enabled(), on);
        EXPECT_EQ(restart_index(), 0);
        write(1);
        EXPECT_EQ(write_index(), on ? 1 : 0);
    }
}

TEST_F(NetTrace, StandsStillWhileItIsCopiedEvenWhenSwitchedOn)
{
    {
        const paused_net_trace pause{list};
        // The switch is remembered but takes effect only when pause is destroyed, so event 1 is
        // lost and event 2 takes slot 0.
        switch_net_trace(list, global, true);
        write(1);
        EXPECT_EQ(enabled(), 0);
        EXPECT_EQ(pause.area().size(), area.size());
    }
    write(1);
    EXPECT_EQ(entry(0)[1], 2);
}

TEST_F(NetTrace, AnEntryBridgesALongSilence)
{
    now = 0xF000'0000;
    write(1);
    // The sum passes 2^32 and wraps, so the distance must be taken unsigned. Exactly 2130706432
    // ticks need no entry, one more does, and the guard call after that adds none because the new
    // entry starts the distance afresh.
    now += 2130706432;
    guard_net_trace_clock(list);
    EXPECT_EQ(write_index(), 1);
    now += 1;
    guard_net_trace_clock(list);
    guard_net_trace_clock(list);
    EXPECT_EQ(write_index(), 2);
    EXPECT_EQ(entry(1)[1], 65448);
}

TEST_F(NetTrace, BlockEventsNeedTheirSwitchAndSurviveABadHandle)
{
    const void* axis = drive.real_axis(2).p_user;
    const u32 unbound = 0;
    NetTraceInfo_MC_FB(&list, axis, 0, 65470, 37, 29217, 0);
    EXPECT_EQ(write_index(), 0);

    list.net_trace.fb_events_on = true;
    // Mode 3 comes first as it writes nothing; otherwise it would shift the entries expected for
    // 0, 1 and 2.
    for (const u16 mode : {3, 0, 1, 2})
        NetTraceInfo_MC_FB(&list, axis, mode, 65470, 37, 29217, 0);
    NetTraceInfo_MC_FB(&list, &unbound, 0, 65495, 37, 0, 0);
    EXPECT_THAT(entry(0), ElementsAre(1'016'003, 65470, 37, 29217, 0, 1, 2));
    EXPECT_THAT(entry(1), ElementsAre(1'016'000, 65470, 37, 29217, 0, 0, 0));
    EXPECT_THAT(entry(2), ElementsAre(6000, 65470, 37, 29217, 0, 0, 0));
    EXPECT_THAT(entry(3), ElementsAre(6000, 65495, 37, 0, 0, 0, 0));
}

TEST_F(NetTrace, ValuesOfOtherModulesAreGlobalUnlessTheObjectIsOurs)
{
    // Has to be set because NetTraceInfo_pardat6B takes no list, and cleared again because the
    // pointer outlives the test.
    p_nc_list_GLOBAL = &list;
    nc_obj& axis = drive.real_axis(2);
    const u8 value[] = {1, 0, 2, 0, 3, 0};
    // The caller's 8 and 9 appear only in the global entries; for an own axis its type 1 and
    // channel 2 replace them.
    NetTraceInfo_pardat6B(axis.p_user, 0, 8, 9, ParId::statusBits, value);
    NetTraceInfo_pardat6B(nullptr, 0, 8, 9, ParId::statusBits, value);
    axis.hw_id = HardwareId::cnc;
    NetTraceInfo_pardat6B(axis.p_user, 0, 8, 9, ParId::statusBits, value);
    p_nc_list_GLOBAL = nullptr;

    EXPECT_THAT(entry(0), ElementsAre(1'016'003, 178, 1, 2, 3, 1, 2));
    EXPECT_THAT(entry(1), ElementsAre(6000, 178, 1, 2, 3, 8, 9));
    EXPECT_EQ(entry(2), entry(1));
}

} // namespace
} // namespace vrd7::man
