/*
 * Checks, entry by entry, which parameter writes a simulated drive receives when the cam-in
 * builders program, update, start, exit or restart its cam automat. The expected entries are
 * compared with the answer of sendList, which builds one list in the NC task, waits for its
 * outcome and hands back the drive's log. The calls within a test share the machine, the axis and
 * the instance slots, so what an earlier list sent decides what a later one still has to send.
 * Updates and commands use the network instances, hence createNetwork runs before them.
 */
#include "mc_library/drive_fb_apps/cam_coupling/cam_in_program.h"
#include "tests/support/mc_machine.h"

namespace vrd7::mc {
namespace {

using namespace host;
using testing::ElementsAreArray;
using testing::IsEmpty;

struct CamInProgramTest : testing::Test {
    // Builds a list in the NC task, sends it unless the builder says no, and answers what the drive received.
    std::vector<Write> sendList(const std::function<bool(AutomatList&)>& build,
                                ListOutcome expected = ListOutcome::done)
    {
        Ticket ticket = Ticket::none;
        // Emptied before the build, so that the answer holds no writes of an earlier list or of
        // createNetwork.
        machine.drive().clearLog();
        bool sent = false;
        machine.controller().callAs(machine.ncTaskClass(), [&] {
            AutomatList list{axis, ticket};
            // A failed ASSERT leaves only the lambda: sent stays false, and the caller gets an
            // empty answer.
            ASSERT_TRUE(list);
            if (build(list)) {
                EXPECT_TRUE(list.sendAsOwner(FbId::qvCamIn, automatStart));
                sent = true;
            }
        });
        // A builder that answers false lets its list go out of scope unsent, so there is no
        // outcome to wait for. The IsEmpty expectations on update rely on this empty answer.
        if (!sent)
            return {};
        machine.runUntil([&] { return listOutcome(axis) != ListOutcome::pending; });
        // The wait ends with a refusal as well as with success, so this comparison is what tells
        // them apart.
        EXPECT_EQ(pollAutomatList(axis, ticket), expected);
        std::vector<Write> automat;
        for (const Write& written : machine.drive().writes())
            automat.push_back(written);
        return automat;
    }

    std::vector<Write> program(const CamInProgram& given)
    {
        return sendList([&](AutomatList& list) {
            if (!list.beginProgram(FbId::qvCamIn, camInAutomat))
                return false;
            // Shows up as {503, 542} in the first program, ahead of the values of given, and is
            // absent from the next one because it did not change.
            list.follow(ParId{542});
            addCamInProgram(list, given);
            return true;
        });
    }

    // Integer and floating-point values both become f64, so that one table can hold 7200 as well
    // as 12.5.
    static std::vector<std::pair<u16, f64>> numbers(const std::vector<Write>& writes)
    {
        std::vector<std::pair<u16, f64>> result;
        for (const Write& written : writes)
            result.emplace_back(raw(written.parId), written.number());
        return result;
    }

    void createNetwork()
    {
        Ticket ticket = Ticket::none;
        machine.controller().callAs(machine.ncTaskClass(), [&] {
            ListTransaction list{axis, ticket};
            ASSERT_EQ(claimInstances(axis, CamInNetwork::claims(FbId::qvCamIn, instances)).outcome,
                      ClaimOutcome::taken);
            // Uses the same values member as update does, so an update finds the network unchanged
            // until a test alters that member.
            CamInNetwork{axis, instances}.add(list, values);
            EXPECT_TRUE(list.send(FbId::qvCamIn, {.reserved = true}));
        });
        machine.runUntil([&] { return listOutcome(axis) != ListOutcome::pending; });
        // If the list was not carried out, this leaves before markCreated, but it leaves only
        // createNetwork and not the calling test.
        ASSERT_EQ(pollList(axis, ticket), ListOutcome::done);
        CamInNetwork{axis, instances}.markCreated();
    }

    std::vector<Write> update(const CamInProgram& given, bool idle)
    {
        return sendList([&](AutomatList& list) {
            return addCamInUpdate(list, given, idle, CamInNetwork{axis, instances}, values);
        });
    }

    ParId of(ParId parameter, u16 slot) const { return instanceParId(parameter, slot); }

    // Members are initialised in the order of declaration: the machine must stand before axis,
    // which is taken from it, and the slot numbers before instances.
    McMachine machine{{.drives = {{.axes = {{.name = "Axis"}}}}}};
    AxisView axis = recordOf(machine.initialisedAxis());
    // With no entry or exit cam given, states 1 and 3 are programmed as compensations, of 400 over
    // 300 and of 500 over 200.
    CamInProgram inputs{.mode = 6,
                        .main = {5, 2, 3},
                        .leadInMasterDistance = 400,
                        .leadInSlaveDistance = 300,
                        .leadInCamPosition = 100,
                        .leadOutMasterDistance = 500,
                        .leadOutSlaveDistance = 200,
                        .start = -400,
                        .length = 7200,
                        .maxMasterSpeed = 900.0F};
    u16 bit = 0, arith = 0, cmp = 0, mux = 0, evwr = 0, var = 0, logic = 0;
    CamInInstances instances{bit, arith, cmp, mux, evwr, var, logic};
    CamInNetworkValues values{ParId{542}, 40.0F, 250.0F};
};

// Index entries only before values that changed: the defaults of the take-over need none.
TEST_F(CamInProgramTest, ATakeOverResetsTheAutomatAndSendsTheFourStatesInTheirOrder)
{
    // Order counts: 507 selects a state, 508 counts up from 0 within it, and the entries behind
    // them belong to that place. The main cam {5, 2, 3} appears as 509, 519 and 520 in states 1
    // and 2, the lead-in distances as 511 and 512 in state 1, and the lead-out distances as the
    // same two in state 3.
    const std::pair<u16, f64> expected[] = {
        {194, 255},
        {194, 0},
        {194, 1},
        {194, 2},
        {194, 3},
        {920, 2},
        {503, 542},
        {506, 900},
        {504, -400},
        {505, 7200},
        // 0: start event to the lead-in; signal 1 at the end, the start position, signal 2.
        {507, 0},
        {508, 0},
        {513, 15},
        {515, 1},
        {508, 1},
        {513, 91},
        {514, 12},
        {508, 2},
        {513, 10},
        {508, 3},
        {513, 92},
        {515, 255},
        // 1: the compensation into the main cam.
        {507, 1},
        {509, 5},
        {519, 2},
        {520, 3},
        {510, 30},
        {511, 400},
        {512, 300},
        {1077, 100},
        {508, 0},
        {513, 92},
        {514, 12},
        {515, 3},
        {508, 1},
        {513, 13},
        {515, 2},
        {508, 2},
        {513, 12},
        {514, 12},
        {515, 2},
        {508, 3},
        {513, 93},
        {515, 3},
        {508, 4},
        {513, 94},
        {515, 255},
        // 2: the main cam.
        {507, 2},
        {509, 5},
        {519, 2},
        {520, 3},
        {508, 0},
        {513, 15},
        {515, 3},
        {508, 1},
        {513, 92},
        {514, 12},
        {515, 3},
        {508, 2},
        {513, 13},
        {515, 2},
        {508, 3},
        {513, 93},
        {515, 3},
        {508, 4},
        {513, 94},
        {515, 255},
        // 3: the compensation out of it, to rest.
        {507, 3},
        {509, 0xFFFE},
        {519, 2},
        {520, 0},
        {510, 30},
        {511, 500},
        {512, 200},
        {508, 0},
        {513, 91},
        {514, 12},
        {515, 1},
        {508, 1},
        {513, 12},
        {514, 12},
        {515, 255},
        {508, 2},
        {513, 94},
        {514, 12},
        {515, 255},
        {508, 3},
        {513, 13},
        {515, 255},
        {518, 15}};
    EXPECT_THAT(numbers(program(inputs)), ElementsAreArray(expected));
}

// The same owner again: no reset, and only what differs. Cams of the table's entry 253 go as 253.
TEST_F(CamInProgramTest, AProgramOfTheSameOwnerCarriesOnlyItsChanges)
{
    program(inputs);
    // The closing {518, 15} goes out with a program even when nothing else differs.
    EXPECT_THAT(numbers(program(inputs)), ElementsAreArray({std::pair<u16, f64>{518, 15}}));

    // Traced against the first program: the start event now leads to state 2 instead of 1. State 1
    // takes the entry cam, and its 1077 falls from 100 to 0 and its 510 from 30 to 0. State 2
    // changes only its cam, as the factors 2 and 3 stay. State 3 takes the exit cam and also drops
    // 510 to 0.
    CamInProgram other = inputs;
    other.mode = 11;
    other.main.index = camInLine;
    other.entry = CamInCam{253, 4, 5};
    other.exit = CamInCam{7, 6, -7};
    // It starts in the cam: the start position and interval stay as they are.
    const std::pair<u16, f64> expected[] = {{495, 2}, {507, 0}, {508, 0},  {515, 2},  {507, 1}, {509, 253},
                                            {519, 4}, {520, 5}, {1077, 0}, {510, 0},  {507, 2}, {509, 0xFFFF},
                                            {507, 3}, {509, 7}, {519, 6},  {520, -7}, {510, 0}, {518, 15}};
    EXPECT_THAT(numbers(program(other)), ElementsAreArray(expected));
}

// Only what changed, between the lock entries; the compensation modes only while the automat is idle or the mode
// uses the state.
TEST_F(CamInProgramTest, AnUpdateCarriesWhatChangedOrNothing)
{
    inputs.mode = 0;
    program(inputs);
    createNetwork();
    EXPECT_THAT(update(inputs, false), IsEmpty());

    // State 2 sends 520 alone, since its master factor is still 2. State 1 now has an entry cam,
    // but its 510 is held back, because mode 0 is running and the automat is not idle.
    inputs.main.slaveFactor = -3;
    inputs.entry = CamInCam{9, 1, 1};
    EXPECT_THAT(numbers(update(inputs, false)),
                ElementsAreArray(std::initializer_list<std::pair<u16, f64>>{
                    {527, 1}, {507, 1}, {509, 9}, {519, 1}, {520, 1}, {507, 2}, {520, -3}, {527, 0}}));
    // Only the slave factor differs from the last update, yet 510 goes along: it is the change
    // held back before, which idle now lets through.
    inputs.entry = CamInCam{9, 1, 2};
    EXPECT_THAT(numbers(update(inputs, true)), ElementsAreArray(std::initializer_list<std::pair<u16, f64>>{
                                                   {527, 1}, {507, 1}, {520, 2}, {510, 0}, {527, 0}}));

    // A changed network value travels in the same list, between the same two 527 entries, but is
    // addressed to the claimed instance.
    values.exitPosition = 12.5F;
    EXPECT_THAT(numbers(update(inputs, false)), ElementsAreArray(std::initializer_list<std::pair<u16, f64>>{
                                                    {527, 1}, {raw(of(ParId::cmpThreshold, cmp)), 12.5}, {527, 0}}));
}

TEST_F(CamInProgramTest, AnUpdateOfACouplingThatLeadsOutWithoutAnExitCamAlwaysSendsTheLeadInFactor)
{
    program(inputs);
    createNetwork();
    for (const u16 mode : {4, 6, 11}) {
        inputs.mode = mode;
        // Programs the new mode first, so that the update has no change of the automat left to
        // send. The factor is expected in each pass, although the pass before has already sent the
        // same number.
        program(inputs);
        EXPECT_THAT(numbers(update(inputs, false)),
                    testing::Contains(std::pair<u16, f64>{raw(of(ParId::arithFactor2, arith + 1)), -40.0}))
            << mode;
    }
    // The mode is still 11 from the last pass, so the exit cam alone makes the difference between
    // an update and none.
    inputs.exit = CamInCam{7, 1, 1};
    program(inputs);
    EXPECT_THAT(update(inputs, false), IsEmpty());
}

TEST_F(CamInProgramTest, EachCommandSignalsWhatItsModeAsks)
{
    program(inputs);
    createNetwork();
    const u16 request = raw(of(ParId::var0I32, var));
    using Entries = std::vector<std::pair<u16, f64>>;
    // The controller is off: the drive takes the signals, but refuses to start or restart the automat.
    const auto command = [&](const std::function<void(AutomatList&, const CamInNetwork&)>& add,
                             ListOutcome outcome = ListOutcome::done) {
        return numbers(sendList(
            [&](AutomatList& list) {
                add(list, CamInNetwork{axis, instances});
                return true;
            },
            outcome));
    };
    // The drive's log also holds the entries of a refused list, so these cases can still compare
    // them, 502 included.
    constexpr ListOutcome refused = ListOutcome::failed;
    // byNetwork does not decide alone: modes 0 and 7 have it set and send no request. Where a
    // request is due, as in modes 6 and 11, it goes ahead of the signal.
    const struct {
        u16 mode;
        bool byNetwork;
        Entries entries;
    } exits[] = {{7, true, {{518, 7}, {516, 8}}},
                 {0, true, {{518, 13}, {516, 2}}},
                 {4, false, {{518, 13}, {516, 2}}},
                 {6, true, {{request, 1}, {518, 13}, {516, 2}}},
                 {11, true, {{request, 1}, {518, 13}, {516, 2}}}};
    for (const auto& exit : exits)
        EXPECT_EQ(command([&](AutomatList& list, const CamInNetwork& network) {
                      addCamInExit(list, exit.mode, exit.byNetwork, network);
                  }),
                  exit.entries)
            << exit.mode;
    EXPECT_EQ(command([](AutomatList& list, const CamInNetwork&) { addCamInRestart(list); }, refused),
              (Entries{{502, 273}}));

    // The distance goes against its shadow: the same one again is not sent.
    EXPECT_EQ(command([](AutomatList& list,
                         const CamInNetwork& network) { addCamInStart(list, 0, 250, false, false, network); },
                      refused),
              (Entries{{518, 14}, {516, 1}, {549, 250}, {502, 260}}));
    // No 549 here: 250 is already in the shadow, even though the list that carried it ended as
    // refused. Without a 502 entry there is nothing to refuse, so the outcome is done.
    EXPECT_EQ(command([](AutomatList& list, const CamInNetwork& network) {
                  addCamInStart(list, 7, 250, true, true, network);
              }),
              (Entries{{request, 0}}));
    // 30 differs from the 250 in the shadow, so 549 is sent again. Unlike the start in mode 0,
    // mode 11 sends no 518 and 516 before the command.
    EXPECT_EQ(command([](AutomatList& list,
                         const CamInNetwork& network) { addCamInStart(list, 11, 30, false, false, network); },
                      refused),
              (Entries{{549, 30}, {502, 260}}));
}

} // namespace
} // namespace vrd7::mc
