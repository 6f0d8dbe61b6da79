#include "mc_library/drive_fb_apps/cross_cutter/cutter_program.h"
#include "tests/support/mc_machine.h"

namespace vrd7::mc {
namespace {

using namespace host;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

using Entries = std::vector<std::pair<u16, f64>>;

struct CutterProgramTest : testing::Test {
    CutterProgramTest() { createNetwork(); }

    // Builds a list in the NC task, sends it unless the builder says no, and answers what the drive received.
    Entries sendList(const std::function<bool(AutomatList&)>& build)
    {
        Ticket ticket = Ticket::none;
        machine.drive().clearLog();
        bool sent = false;
        machine.controller().callAs(machine.ncTaskClass(), [&] {
            AutomatList list{axis, ticket};
            ASSERT_TRUE(list);
            if (build(list) && list.size() > 0) {
                EXPECT_TRUE(list.sendAsOwner(FbId::qvCrossCutterControl, automatStart));
                sent = true;
            }
        });
        if (!sent)
            return {};
        machine.runUntil([&] { return listOutcome(axis) != ListOutcome::pending; });
        EXPECT_EQ(pollAutomatList(axis, ticket), ListOutcome::done);
        Entries result;
        for (const Write& written : machine.drive().writes())
            result.emplace_back(raw(written.parId), written.number());
        return result;
    }

    Entries program()
    {
        return sendList([&](AutomatList& list) {
            return addCutterProgram(list, FbId::qvCrossCutterControl, inputs, ParId::receivedValue1,
                                    CutterNetwork{axis, instances});
        });
    }

    Entries cutEnableChange(u8 actualState)
    {
        return sendList([&](AutomatList& list) { return addCutEnableChange(list, inputs, actualState, signalledIn); });
    }

    void createNetwork()
    {
        Ticket ticket = Ticket::none;
        machine.controller().callAs(machine.ncTaskClass(), [&] {
            ListTransaction list{axis, ticket};
            ASSERT_EQ(claimInstances(axis, CutterNetwork::claims(FbId::qvCrossCutterControl, instances)).outcome,
                      ClaimOutcome::taken);
            CutterNetwork{axis, instances}.add(list);
            EXPECT_TRUE(list.send(FbId::qvCrossCutterControl, {.reserved = true}));
        });
        machine.runUntil([&] { return listOutcome(axis) != ListOutcome::pending; });
        ASSERT_EQ(pollList(axis, ticket), ListOutcome::done);
        CutterNetwork{axis, instances}.markCreated();
    }

    static Entries only(const Entries& entries, std::initializer_list<ParId> ids)
    {
        Entries found;
        for (const auto& entry : entries)
            for (const ParId id : ids)
                if (entry.first == raw(id))
                    found.push_back(entry);
        return found;
    }

    McMachine machine{{.drives = {{.axes = {{.name = "Axis", .period = 3600}}}}}};
    AxisView axis = recordOf(machine.readyAxis());
    u16 arith = 0, bit = 0, latch = 0, var = 0, delay = 0, count = 0, evwr = 0, mux = 0, logic = 0;
    CutterInstances instances{arith, bit, latch, var, delay, count, evwr, mux, logic};
    u8 signalledIn = noSignalState;
    CutterProgram inputs{.startMode = cutter::startAtOnce,
                         .running = false,
                         .cutting = false,
                         .correctsThroughState6 = false,
                         .camIndex = 3,
                         .syncFactor = 400,
                         .syncSlaveLength = 900,
                         .startCompensation = 2500,
                         .firstSlaveDistance = 1200,
                         .cycleLength = 5000,
                         .correctedCycleLength = 5100,
                         .correction = 100,
                         .halfPeriod = 1800,
                         .period = 3600,
                         .pendingShift = 0,
                         .masterStart = -700,
                         .startInterval = 5000,
                         .masterMaxSpeed = 2000.0F};
};

// The reset of the automat, the common part, the seven states in their order with only what differs from the reset,
// the start, and the latch offset of the first cut: the start compensation and half the synchronous master factor.
TEST_F(CutterProgramTest, TheFirstProgrammeResetsTheAutomatAndStartsIt)
{
    inputs.cutting = true;
    inputs.camIndex = cutter::lineCam;
    const Entries sent = program();
    // clang-format off
    const Entries expected = {
        {194, 255}, {194, 0}, {194, 1}, {194, 2}, {194, 3}, {194, 4}, {194, 5}, {194, 6}, {920, 2},
        {503, 542}, {505, 5000}, {506, 2000},
        {507, 0}, {508, 0}, {513, 12}, {515, 1},
        {507, 1}, {509, 0xFFFF}, {510, 31}, {519, 400}, {520, 900}, {511, 2500}, {512, 1200},
        {508, 0}, {513, 94}, {514, 12}, {515, 3}, {508, 1}, {513, 92}, {515, 6}, {508, 2}, {513, 12}, {514, 12},
        {515, 2},
        {507, 2}, {509, 0xFFFF}, {510, 31}, {519, 400}, {520, 900}, {511, 5100}, {512, 3600},
        {508, 0}, {513, 94}, {514, 12}, {515, 3}, {508, 1}, {513, 92}, {515, 6}, {508, 2}, {513, 12}, {514, 12},
        {515, 5}, {508, 3}, {513, 12}, {514, 12}, {515, 2},
        {507, 3}, {509, 0xFFFE}, {510, 31}, {519, 400}, {520, 0}, {511, 2500}, {512, 1800},
        {508, 0}, {513, 94}, {514, 12}, {515, 1}, {508, 1}, {513, 12}, {514, 12}, {515, 4},
        {507, 4}, {509, 0xFFFE}, {510, 31}, {519, 400}, {520, 0}, {511, 5000},
        {508, 0}, {513, 94}, {514, 12}, {515, 1}, {508, 1}, {513, 12}, {514, 12}, {515, 4},
        {507, 5}, {509, 0xFFFF}, {510, 31}, {519, 400}, {520, 900}, {511, 5100}, {512, 3600},
        {508, 0}, {513, 94}, {514, 12}, {515, 3}, {508, 1}, {513, 92}, {515, 6}, {508, 2}, {513, 12}, {514, 12},
        {515, 2},
        {507, 6}, {509, 0xFFFF}, {510, 31}, {519, 400}, {520, 900}, {511, 100},
        {508, 0}, {513, 94}, {514, 12}, {515, 3}, {508, 1}, {513, 93}, {514, 12}, {515, 5}, {508, 2}, {513, 12},
        {514, 12}, {515, 2},
        {518, 15}, {502, 260}, {0x8808 + var, 2700}};
    // clang-format on
    EXPECT_THAT(sent, ElementsAreArray(expected));
    EXPECT_EQ(axis->coupling.aut_data_owner, FbId::qvCrossCutterControl);
}

// The same programme again: only the start, as the automat has the rest.
TEST_F(CutterProgramTest, AProgrammeThatTheDriveHasSendsOnlyTheStart)
{
    EXPECT_THAT(program(), testing::Not(IsEmpty()));
    EXPECT_THAT(program(), IsEmpty());
    inputs.cutting = true;
    EXPECT_THAT(program(), ElementsAre(std::pair{518, 15}, std::pair{502, 260}));
}

// StartMode 256 starts at the master start position; 273 leaves state 0's event as it is; the line's cam index goes
// to the synchronous states, the compensations keep theirs.
TEST_F(CutterProgramTest, TheStartModeChoosesTheStartEvent)
{
    inputs.startMode = cutter::startAtPosition;
    inputs.camIndex = cutter::lineCam;
    EXPECT_THAT(only(program(), {ParId::autStartPosition}), ElementsAre(std::pair{504, -700}));
    EXPECT_EQ(axis->aut_shadow.states[0].events[0].type, 10);
    for (const u8 state : {1, 2, 5, 6})
        EXPECT_EQ(axis->aut_shadow.states[state].cam_index, autLinearCam) << int{state};
    for (const u8 state : {3, 4})
        EXPECT_EQ(axis->aut_shadow.states[state].cam_index, autNoCam) << int{state};

    inputs.startMode = cutter::startAsHeld;
    EXPECT_THAT(program(), IsEmpty());
    EXPECT_EQ(axis->aut_shadow.states[0].events[0].type, 10) << "as the automat holds it";
}

// While the automat runs under the block, a changed programme goes out under the lock and leaves the compensations of
// states 2 and 5 to the network; the signals follow the lock. Nothing changed: nothing goes out.
TEST_F(CutterProgramTest, WhileItRunsAChangeGoesOutUnderTheLock)
{
    // A phase shift's generator, whose target a programme that sets the coupling up takes back, and no other.
    const DriveFb generator{axis, ZknType::mpgen, ZknFindAlloc(axis, {FbId::qvPhasing}, ZknType::mpgen).first};
    Ticket ticket = Ticket::none;
    machine.controller().callAs(machine.ncTaskClass(), [&] {
        ListTransaction list{axis, ticket};
        generator.create(list, ParId::mpgenMode);
        EXPECT_TRUE(list.send(FbId::qvPhasing, {.reserved = true}));
    });
    machine.runUntil([&] { return listOutcome(axis) != ListOutcome::pending; });
    ASSERT_EQ(pollList(axis, ticket), ListOutcome::done);
    generator.markCreated();
    const auto target = std::pair<u16, f64>{raw(generator[ParId::mpgenTarget]), 0};
    EXPECT_EQ(program().front(), target);
    inputs.running = true;
    EXPECT_THAT(program(), IsEmpty());

    inputs.correctedCycleLength = 5300;
    inputs.syncSlaveLength = 950;
    inputs.pendingShift = 40;
    inputs.correctsThroughState6 = true;
    inputs.startCompensation = 2600;
    const Entries sent = program();
    EXPECT_THAT(sent, testing::Not(testing::Contains(target)));
    EXPECT_THAT(only(sent, {ParId::autReset, ParId::autCommand}), IsEmpty());
    EXPECT_THAT(only(sent, {ParId::autCompMasterDistance}), ElementsAre(std::pair{511, 2600}, std::pair{511, 2400}))
        << "states 1 and 3";
    EXPECT_THAT(only(sent, {ParId::autParLock, ParId::autSetSignal}),
                ElementsAre(std::pair{527, 1}, std::pair{527, 0}, std::pair{516, 2}, std::pair{516, 4}));
    EXPECT_EQ(sent.front(), (std::pair<u16, f64>{527, 1}));
    EXPECT_EQ(sent.back(), (std::pair<u16, f64>{0x8808 + var, 2800}));
    EXPECT_EQ(axis->aut_shadow.states[5].comp_slave_distance, 3640);
    EXPECT_EQ(axis->aut_shadow.states[2].comp_master_distance, 5100) << "as the programme set it up";
}

// CutEnable while the automat runs: the fourth signal, or its reset when the automat has not yet acted on it; going
// idle, state 1 is told to bring the knife back by the other half of the period. Not running: only the start.
TEST_F(CutterProgramTest, ACutEnableChangeSignalsOrStarts)
{
    program();
    inputs.running = true;
    inputs.cutting = false;
    EXPECT_THAT(cutEnableChange(2), ElementsAre(std::pair{527, 1}, std::pair{507, 1}, std::pair{512, 1800},
                                                std::pair{527, 0}, std::pair{516, 8}));
    EXPECT_EQ(signalledIn, 2);
    inputs.cutting = true;
    EXPECT_THAT(cutEnableChange(2), ElementsAre(std::pair{518, 8}));
    EXPECT_EQ(signalledIn, noSignalState);
    inputs.cutting = false;
    EXPECT_THAT(cutEnableChange(3), ElementsAre(std::pair{516, 8})) << "state 1 has it already";
    EXPECT_THAT(cutEnableChange(3), ElementsAre(std::pair{518, 8})) << "not yet acted on";

    inputs.running = false;
    EXPECT_THAT(cutEnableChange(0), IsEmpty());
    inputs.cutting = true;
    inputs.startMode = cutter::startAsHeld;
    EXPECT_THAT(cutEnableChange(0), ElementsAre(std::pair{518, 15}, std::pair{502, 273}));
}

} // namespace
} // namespace vrd7::mc
