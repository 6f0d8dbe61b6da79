/*
 * Builds the cross cutter's network of function block instances in the simulated drive, first
 * checking the entries that create and wire it and then what the wired instances do. sendNetwork
 * carries the tests: it claims the slots, lets CutterNetwork fill a list, sends it, waits for its
 * end and marks the instances as created. The slot numbers and that mark outlive a call, so a
 * second call in the same test meets a network that exists. For the behaviour in the drive, the
 * tests set the automat's state and cam type by hand and read the results back.
 */
#include "mc_library/drive_fb_apps/cross_cutter/cutter_network.h"
#include "tests/support/mc_machine.h"

namespace vrd7::mc {
namespace {

using namespace host;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

struct CutterNetworkTest : testing::Test {
    // Claims, builds the network into a list, sends it and waits for its end.
    ListOutcome sendNetwork(AxisView slave, const std::function<void(ListBuilder&, const CutterNetwork&)>& more = {})
    {
        // A fresh ticket per call ties the poll below to the list sent here.
        Ticket ticket = Ticket::none;
        bool listSent = false;
        // Clearing the log first lets sent() and writes() show this list alone, and nothing at all
        // when no list goes out.
        machine.drive().clearLog();
        // ASSERT_* needs a function that returns void, which this lambda is and sendNetwork is
        // not. A failed one leaves only the lambda; GoogleTest keeps the failure, and listSent
        // stays false.
        machine.controller().callAs(machine.ncTaskClass(), [&] {
            ListTransaction list{slave, ticket};
            ASSERT_TRUE(list);
            // The claim must come before the network's entries are built: they are addressed by
            // slot numbers, which are all 0 until a first claim fills them.
            ASSERT_EQ(claimInstances(slave, CutterNetwork::claims(FbId::qvCrossCutterControl, instances)).outcome,
                      ClaimOutcome::taken);
            const CutterNetwork network{slave, instances};
            network.add(list);
            if (more)
                more(list, network);
            // The list stays empty when the instances exist and the caller adds nothing new. There
            // is then no transfer to wait for, and the call counts as done.
            if (list.size() > 0) {
                listSent = true;
                EXPECT_TRUE(list.send(FbId::qvCrossCutterControl, {.movement = true, .reserved = true}));
            }
        });
        if (!listSent)
            return ListOutcome::done;
        machine.runUntil([&] { return listOutcome(slave) != ListOutcome::pending; });
        const ListOutcome outcome = pollList(slave, ticket);
        // Marked only after the whole list has succeeded. The network built in the lambda is gone
        // by now, so a new one over the same instances sets the mark.
        if (outcome == ListOutcome::done)
            CutterNetwork{slave, instances}.markCreated();
        return outcome;
    }

    ParId of(ParId parameter, u16 slot) const { return instanceParId(parameter, slot); }
    // Values are compared as numbers, also where a value is itself a parameter id, as in the links
    // between instances. An f64 holds any 32-bit integer exactly.
    std::vector<std::pair<u16, f64>> sent()
    {
        std::vector<std::pair<u16, f64>> found;
        for (const Write& written : machine.drive().writes())
            found.emplace_back(raw(written.parId), written.number());
        return found;
    }
    f64 number(ParId id) { return machine.drive().number(id); }
    // Stands in for a running automat by setting what it would report; the two cycles give the
    // instances time to follow.
    void show(u8 state, u8 camType)
    {
        machine.drive().setValue(ParId::autActualState, state);
        machine.drive().setValue(ParId::autActualCamType, camType);
        machine.runCycles(2);
    }

    McMachine machine{{.drives = {{.axes = {{.name = "Axis"}, {.name = "Virtual", .type = ncV_AXIS}}}}}};
    AxisView twin = recordOf(machine.initialisedAxis("Virtual"));
    AxisView axis = recordOf(machine.initialisedAxis());
    u16 arith = 0, bit = 0, latch = 0, var = 0, delay = 0, count = 0, evwr = 0, mux = 0, logic = 0;
    // Bound to the nine members above, so a claim made through it shows in them: bit reads 0
    // before the first list and 7 after it.
    CutterInstances instances{arith, bit, latch, var, delay, count, evwr, mux, logic};
};

// Every group with its create entry first, in the order of the table; an entry of the DELAY's group wires the COUNT.
TEST_F(CutterNetworkTest, TheFirstListCreatesAndWiresTheNineInstances)
{
    ASSERT_EQ(sendNetwork(axis), ListOutcome::done);
    // A block with several instances is named by its lowest slot. The four EVWRs from 4 take slots
    // 4 to 7, so 0x8A23 + e is 0x8A27; the two MUXes from 6 take 6 and 7.
    EXPECT_EQ(bit, 7);
    EXPECT_EQ(mux, 6);
    EXPECT_EQ(evwr, 4);
    const u16 b = bit, v = var, c = count, d = delay, e = evwr, m = mux, g = logic, a = arith, l = latch;
    using E = std::pair<u16, f64>;
    // Order counts here. Except in the 0x8860 group, the parameter named by a create entry gets
    // its working value last, after the inputs. The COUNT's input 0xAE08 waits for the DELAY,
    // whose output it names. The EVWRs work in pairs: one takes the constant 2 or 5 from 0x8860 or
    // 0x8868, the next the cycle length from 0x8800. A MUX has seven inputs, for the states 0 to
    // 6.
    const std::vector<E> expected = {
        {777, 0xAA00 + b},        {0xAA00 + b, 0},          {0xAA88 + b, 529},        {0xAA90 + b, 900},
        {0xAA98 + b, 517},        {0xAA08 + b, 1},          {0xAA10 + b, 3},          {0xAA18 + b, 255},
        {0xAA48 + b, 0},          {0xAA50 + b, 6},          {0xAA58 + b, 8},          {0xAA00 + b, 4},
        {777, 0x8860 + v},        {0x8860 + v, 2},          {0x8868 + v, 5},          {777, 0xAE00 + c},
        {0xAE10 + c, 0x8800 + v}, {0xAE00 + c, 5},          {777, 0x9400 + d},        {0xAE08 + c, 0x9410 + d},
        {0x9408 + d, 0},          {0x9400 + d, 0x8800 + v}, {777, 0x8A23 + e},        {0x8A0B + e, 0x8860 + v},
        {0x8A1B + e, 507},        {0x8A03 + e, 0xAE48 + c}, {0x8A13 + e, 1},          {0x8A23 + e, 2},
        {777, 0x8A22 + e},        {0x8A0A + e, 0x8800 + v}, {0x8A1A + e, 511},        {0x8A02 + e, 0xAE48 + c},
        {0x8A12 + e, 1},          {0x8A22 + e, 2},          {777, 0x8A21 + e},        {0x8A09 + e, 0x8868 + v},
        {0x8A19 + e, 507},        {0x8A01 + e, 0xAE48 + c}, {0x8A11 + e, 1},          {0x8A21 + e, 2},
        {777, 0x8A20 + e},        {0x8A08 + e, 0x8800 + v}, {0x8A18 + e, 511},        {0x8A00 + e, 0xAE48 + c},
        {0x8A10 + e, 1},          {0x8A20 + e, 2},          {777, 0xA401 + m},        {0xA401 + m, 0},
        {0xA409 + m, 517},        {0xA411 + m, 6},          {0xA439 + m, 292},        {0xA441 + m, 310},
        {0xA449 + m, 310},        {0xA451 + m, 292},        {0xA459 + m, 292},        {0xA461 + m, 310},
        {0xA469 + m, 292},        {0xA401 + m, 1},          {777, 0x8400 + g},        {0x8408 + g, 529},
        {0x8410 + g, 0xA419 + m}, {0x8400 + g, 8},          {777, 0xA400 + m},        {0xA400 + m, 0},
        {0xA408 + m, 517},        {0xA410 + m, 6},          {0xA438 + m, 292},        {0xA440 + m, 0x8808 + v},
        {0xA448 + m, 0x8800 + v}, {0xA450 + m, 292},        {0xA458 + m, 292},        {0xA460 + m, 0x8800 + v},
        {0xA468 + m, 292},        {0xA400 + m, 1},          {777, 0x8600 + a},        {0x8600 + a, 0},
        {0x8608 + a, 619},        {0x8610 + a, 0xA418 + m}, {0x8600 + a, 1},          {777, 0x9E00 + l},
        {0x9E00 + l, 0},          {0x9E08 + l, 0x8618 + a}, {0x9E10 + l, 0x8418 + g}, {0x9E18 + l, 0},
        {0x9E00 + l, 4}};
    EXPECT_THAT(sent(), ElementsAreArray(expected));
    EXPECT_THAT(heldLocks(axis.user()), IsEmpty());
}

// Another instance record, or a later start, finds the instances; after a restart of the drive they are made anew,
// and the latch offset goes out again.
TEST_F(CutterNetworkTest, TheInstancesAreCreatedOncePerDriveStart)
{
    const auto withOffset = [](ListBuilder& list, const CutterNetwork& network) {
        network.addFirstCutOffset(list, 1500);
    };
    ASSERT_EQ(sendNetwork(axis, withOffset), ListOutcome::done);
    // The same offset again adds no entry, whereas the 1600 below goes out as a single write.
    ASSERT_EQ(sendNetwork(axis, withOffset), ListOutcome::done);
    EXPECT_THAT(machine.drive().writes(), IsEmpty());
    ASSERT_EQ(sendNetwork(
                  axis, [](ListBuilder& list, const CutterNetwork& network) { network.addFirstCutOffset(list, 1600); }),
              ListOutcome::done);
    EXPECT_THAT(machine.drive().writes(), ElementsAre(write(of(ParId::var1I32, var), 1600)));

    machine.drive().powerCycle();
    // Wait for the flag to fall before waiting for it to rise; otherwise the second wait could end
    // at once on the flag from before the restart.
    ASSERT_TRUE(machine.runUntil([&] { return !axis->init_done; }));
    machine.takeErrors(axis.user());
    ASSERT_TRUE(machine.runUntil([&] { return axis->init_done; }));
    ASSERT_EQ(sendNetwork(axis, withOffset), ListOutcome::done);
    // The 85 entries of the full table, 13 of them creates, and the latch offset.
    EXPECT_EQ(machine.drive().writes().size(), 85U + 1U);
    EXPECT_EQ(number(of(ParId::var1I32, var)), 1500);
}

TEST_F(CutterNetworkTest, AVirtualSlavesNetworkWatchesItsOwnAutomat)
{
    ASSERT_EQ(sendNetwork(twin), ListOutcome::done);
    // These inputs and outputs hold parameter ids, so they are read back as ParId. One link is
    // checked in each of four block types.
    EXPECT_EQ(machine.drive().value(of(ParId::bitInput2, bit)).as<ParId>(), ParId::autStatusVirtual);
    EXPECT_EQ(machine.drive().value(of(ParId::arithInput1, arith)).as<ParId>(), ParId::autMasterCamOffsetVirtual);
    EXPECT_EQ(machine.drive().value(of(ParId::evwrOutput, evwr)).as<ParId>(), ParId::autCompMasterDistanceVirtual);
    EXPECT_EQ(machine.drive().value(of(ParId::logicInput1, logic)).as<ParId>(), ParId::autActualCamTypeVirtual);
}

// In the drive: the word packs cam type, status and state; a new cycle length reaches the compensations of states 2
// and 5 once; the latch takes the cam offset plus the state's offset when a compensation begins in states 1, 2 and 5.
TEST_F(CutterNetworkTest, TheNetworkPacksTheAutomatsPhaseCarriesTheCycleAndLatchesAtEachCut)
{
    ASSERT_EQ(sendNetwork(
                  axis, [](ListBuilder& list, const CutterNetwork& network) { network.addFirstCutOffset(list, 1500); }),
              ListOutcome::done);
    const CutterNetwork network{axis, instances};
    machine.drive().setValue(ParId::autStatus, u8{3});
    show(2, 1);
    // The state starts at bit 8, the status at bit 6 and the cam type at bit 0: 512 + 192 + 1 =
    // 705.
    EXPECT_EQ(number(network.phaseWord()), 2 * 256 + 3 * 64 + 1);

    // The automat's state record as the event writers address it.
    const auto compensation = [&](u8 state) {
        // Reading a state's record moves the index, and it stays there for the next access to
        // autCompMasterDistance.
        EXPECT_EQ(machine.drive().command(write(ParId::autStateIndex, state)), accepted);
        return number(ParId::autCompMasterDistance);
    };
    const f64 before = compensation(1);
    EXPECT_EQ(machine.drive().command(write(network.cycleLength(), 4000)), accepted);
    machine.runCycles(3);
    EXPECT_EQ(compensation(2), 4000);
    EXPECT_EQ(compensation(5), 4000);
    // Must be the last of the three reads: it leaves the index on state 1, so the 10 written next
    // lands in that state's record.
    EXPECT_EQ(compensation(1), before);
    // Without a new cycle length they write nothing.
    EXPECT_EQ(machine.drive().command(write(ParId::autCompMasterDistance, 10)), accepted);
    machine.runCycles(3);
    EXPECT_EQ(compensation(5), 4000);
    EXPECT_EQ(compensation(1), 10);

    machine.drive().setValue(ParId::autMasterCamOffset, 20000);
    const ParId latched = network.latchedPosition();
    struct Case {
        u8 state;
        f64 latched;
    };
    // State 1 adds the first cut offset, 20000 + 1500 = 21500; states 2 and 5 add the cycle
    // length, 20000 + 4000 = 24000.
    for (const Case c : {Case{1, 21500}, Case{2, 24000}, Case{5, 24000}}) {
        machine.drive().setValue(latched, 0);
        // The state changes while the cam type is 0, so that the later rise to 1 is the only thing
        // that can latch.
        show(c.state, 0);
        EXPECT_EQ(number(latched), 0) << "in the cam of state " << int{c.state};
        show(c.state, 1);
        EXPECT_EQ(number(latched), c.latched) << "state " << int{c.state};
    }
    // The same rise of the cam type in the remaining states must leave the zeroed latch alone.
    for (const u8 state : {0, 3, 4, 6}) {
        machine.drive().setValue(latched, 0);
        show(state, 0);
        show(state, 1);
        EXPECT_EQ(number(latched), 0) << "state " << int{state};
    }
}

} // namespace
} // namespace vrd7::mc
