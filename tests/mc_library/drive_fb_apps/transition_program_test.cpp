/*
 * Checks which parameters the automat's program and its updates send to a simulated drive, and in
 * which order. The constructor first creates the transition network, because the program takes its
 * event sources from it. Each test then changes the inputs, builds a list through sendList() or
 * program() and compares the drive's writes, reduced to the parameters of interest by layout() or
 * only(). Lists build on each other: the axis keeps a shadow of the automat, so a later list
 * carries only the differences.
 */
#include "mc_library/drive_fb_apps/cam_transition/transition_program.h"
#include "tests/support/mc_machine.h"

namespace vrd7::mc {
namespace {

using namespace host;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

using Entries = std::vector<std::pair<u16, f64>>;

struct TransitionProgramTest : testing::Test {
    // The work is in a function of its own because ASSERT macros return from where they stand,
    // which a constructor does not allow.
    TransitionProgramTest() { createNetwork(); }

    // Builds a list in the NC task, sends it unless the builder says no, and answers what the drive received.
    Entries sendList(const std::function<bool(AutomatList&)>& build)
    {
        Ticket ticket = Ticket::none;
        // Without this the result would also contain the writes of the network or of an earlier
        // program.
        machine.drive().clearLog();
        bool sent = false;
        machine.controller().callAs(machine.ncTaskClass(), [&] {
            AutomatList list{axis, ticket};
            ASSERT_TRUE(list);
            // A builder that answers false has nothing to send. The list is dropped, and the
            // caller gets an empty result instead of a wait for an answer.
            if (build(list)) {
                EXPECT_TRUE(list.sendAsOwner(FbId::qvCamTransition, automatStart));
                sent = true;
            }
        });
        if (!sent)
            return {};
        machine.runUntil([&] { return listOutcome(axis) != ListOutcome::pending; });
        EXPECT_EQ(pollAutomatList(axis, ticket), ListOutcome::done);
        Entries result;
        // Values are taken as f64 whatever their type in the drive, so integers and floats fit in
        // one list of pairs.
        for (const Write& written : machine.drive().writes())
            result.emplace_back(raw(written.parId), written.number());
        return result;
    }

    Entries program()
    {
        // Begins the program, names the master and then adds the states. Of the start values, -400
        // and 3600 reach the drive as 504 and 505, which the first test checks.
        return sendList([&](AutomatList& list) {
            if (!list.beginProgram(FbId::qvCamTransition, transition::automat))
                return false;
            list.follow(ParId::receivedValue1);
            addTransitionProgram(list, inputs, {-400, 3600, 1000.0F}, TransitionNetwork{axis, instances});
            return true;
        });
    }

    // Claims, sends and waits as a real start would, then marks the instances as created. The
    // claim also fills in the numbers, among them `logic`, from which the first test forms its
    // event sources.
    void createNetwork()
    {
        Ticket ticket = Ticket::none;
        machine.controller().callAs(machine.ncTaskClass(), [&] {
            ListTransaction list{axis, ticket};
            ASSERT_EQ(TransitionNetwork::claim(axis, FbId::qvCamTransition, instances, false).outcome,
                      ClaimOutcome::taken);
            TransitionNetwork{axis, instances}.add(list, {ParId::receivedValue1, 250.0F, ParId::none, ParId::none});
            EXPECT_TRUE(list.send(FbId::qvCamTransition, {.reserved = true}));
        });
        machine.runUntil([&] { return listOutcome(axis) != ListOutcome::pending; });
        ASSERT_EQ(pollList(axis, ticket), ListOutcome::done);
        TransitionNetwork{axis, instances}.markCreated(false);
    }

    // The indexes and the events' values, in their order.
    static Entries layout(const Entries& entries)
    {
        Entries found;
        for (const auto& entry : entries)
            if (entry.first == raw(ParId::autStateIndex) || entry.first == raw(ParId::autEventIndex) ||
                entry.first == raw(ParId::autEventType) || entry.first == raw(ParId::autNextState) ||
                entry.first == raw(ParId::autEventAttribute) || entry.first == raw(ParId::autEventAction))
                found.push_back(entry);
        return found;
    }

    // The outer loop runs over the entries, so the result has the order of sending; the order of
    // the ids is of no account.
    static Entries only(const Entries& entries, std::initializer_list<ParId> ids)
    {
        Entries found;
        for (const auto& entry : entries)
            for (const ParId id : ids)
                if (entry.first == raw(id))
                    found.push_back(entry);
        return found;
    }

    // Must come before the axis, which is taken from it when the members are initialised.
    McMachine machine{{.drives = {{.axes = {{.name = "Axis"}}}}}};
    AxisView axis = recordOf(machine.initialisedAxis());
    u16 arith = 0, cmp = 0, mux = 0, evwr = 0, var = 0, logic = 0, pid = 0;
    TransitionInstances instances{arith, cmp, mux, evwr, var, logic, pid};
    // The applied cycle distances equal the cycle distances here. Only a test that sets them apart
    // shows which state takes which.
    TransitionProgram inputs{.options = 7,
                             .camIndex = 5,
                             .masterFactor = 2,
                             .slaveFactor = 3,
                             .camPeriod = 1000,
                             .masterInterval = 3600,
                             .leadInCamPosition = 100,
                             .leadInMaster = 400,
                             .leadInSlave = 300,
                             .leadOutMaster = 500,
                             .leadOutSlave = 200,
                             .cycleMaster = 60,
                             .cycleSlave = 70,
                             .appliedCycleMaster = 60,
                             .appliedCycleSlave = 70,
                             .followUpSlave = 0};
};

TEST_F(TransitionProgramTest, TheFirstProgramResetsTheAutomatAndWritesEveryStateInItsOrder)
{
    // How to read the layout: {507, 0}, {508, 0}, {513, 15}, {528, 1}, {515, 6} is state 0, event
    // 0, with type 15, action 1 and next state 6. Event 1 follows with its type alone, because its
    // other values equal those after the reset.
    const Entries sent = program();
    // 255 comes first, then one write for each of the seven states, 0 to 6. The states themselves
    // are written in another order: 0, 6, then 1 to 5.
    EXPECT_THAT(only(sent, {ParId::autReset}),
                ElementsAre(std::pair{194, 255}, std::pair{194, 0}, std::pair{194, 1}, std::pair{194, 2},
                            std::pair{194, 3}, std::pair{194, 4}, std::pair{194, 5}, std::pair{194, 6}));
    // The event sources depend on the claimed logic number, so they are computed from it and not
    // given as fixed values.
    EXPECT_THAT(
        only(sent, {ParId::autMasterSource, ParId::autStartPosition, ParId::autStartMode, ParId::autStartInterval,
                    ParId::autEventSource1, ParId::autEventSource2, ParId::autEventSource3}),
        ElementsAre(std::pair{503, 542}, std::pair{504, -400}, std::pair{926, 1}, std::pair{505, 3600},
                    std::pair{611, 0x841B + logic}, std::pair{937, 0x841A + logic}, std::pair{938, 0x8419 + logic}));
    // 507 and 508, then type, attribute, action and next state where they differ from the reset's: a state a line.
    // clang-format off
    const Entries expected = {
        {507, 0}, {508, 0}, {513, 15}, {528, 1}, {515, 6}, {508, 1}, {513, 10}, {508, 2}, {513, 16}, {514, 12},
        {507, 6}, {508, 0}, {513, 12}, {514, 12}, {515, 1},
        {507, 1}, {508, 0}, {513, 18}, {514, 12}, {515, 3}, {508, 1}, {513, 17}, {515, 3}, {508, 2}, {513, 12},
        {514, 12}, {515, 2},
        {507, 2}, {508, 0}, {513, 18}, {514, 12}, {515, 3}, {508, 1}, {513, 17}, {515, 3}, {508, 2}, {513, 91},
        {514, 12}, {528, 1}, {515, 5},
        {507, 3}, {508, 0}, {513, 16}, {514, 12}, {528, 1}, {515, 4}, {508, 1}, {513, 12}, {514, 12},
        {507, 4}, {508, 0}, {513, 10}, {515, 6},
        {507, 5}, {508, 0}, {513, 18}, {514, 12}, {515, 3}, {508, 1}, {513, 17}, {515, 3}, {508, 2}, {513, 12},
        {514, 12}, {515, 2}};
    // clang-format on
    EXPECT_THAT(layout(sent), ElementsAreArray(expected));
    // State 1 leads in from the cam position, one master increment short.
    EXPECT_THAT(only(sent, {ParId::autCompMode, ParId::autEntryDistance, ParId::autCompMasterDistance}),
                testing::IsSupersetOf({std::pair{1077, 100}, std::pair{511, 399}}));
}

// The same program again: the automat is stopped, and nothing else goes out.
TEST_F(TransitionProgramTest, AProgramThatTheDriveHasSendsOnlyTheStopAndTheStart)
{
    // Fills the shadow; its result is not needed. The comparison with that shadow is what keeps
    // the second program short.
    program();
    const Entries again = program();
    EXPECT_THAT(only(again, {ParId::autCommand}), ElementsAre(std::pair{502, 261}));
    EXPECT_THAT(layout(again), IsEmpty());
    EXPECT_THAT(only(again, {ParId::autReset}), IsEmpty());
}

// Without options the exits lead back to state 0, and states 3 to 5 are not written.
TEST_F(TransitionProgramTest, WithoutOptionsTheProgramHasFourStates)
{
    inputs.options = 0;
    inputs.followUpSlave = 5;
    const Entries states = only(program(), {ParId::autStateIndex});
    EXPECT_THAT(states, ElementsAre(std::pair{507, 0}, std::pair{507, 6}, std::pair{507, 1}, std::pair{507, 2}));
    // Builds the same program a second time, without naming the master, and finds all events
    // already as wanted. The comma expression makes the builder answer true once the program is
    // added.
    const Entries sent = layout(sendList([&](AutomatList& list) {
        return list.beginProgram(FbId::qvCamTransition, transition::automat) &&
               (addTransitionProgram(list, inputs, {-400, 3600, 1000.0F}, TransitionNetwork{axis, instances}), true);
    }));
    EXPECT_THAT(sent, IsEmpty());
    // With the options of the fixture, this event leads to state 3 instead, as the {515, 3} in the
    // first test shows.
    EXPECT_EQ(axis->aut_shadow.states[1].events[0].next_state, transition::waiting);
    EXPECT_EQ(axis->aut_shadow.states[1].events[2].next_state, transition::followUp);
    EXPECT_EQ(axis->aut_shadow.states[0].events[0].next_state, transition::leadIn);
}

// The lead-out's next state: the rest of the interval, unless the distances fill whole intervals; formed in 64 bits.
TEST_F(TransitionProgramTest, TheLeadOutWaitsOutThePartOfAnIntervalThatIsLeft)
{
    struct Case {
        i32 factor;
        i64 period;
        i32 interval;
        u8 next;
    };
    // The distance is factor times period plus lead-in 400 and lead-out 500. 2 * 1000 + 900 = 2900
    // leaves 700 of 3600, while 2 * 1350 + 900 = 3600 leaves nothing. 3 * 1431655765 is
    // 4294967295, and with 900 more it is a multiple of 5; in 32 bits the product would wrap to -1
    // and a rest would appear. One more in the period leaves a rest of 3.
    for (const Case& given :
         {Case{2, 1000, 3600, transition::restOfInterval}, Case{2, 1350, 3600, transition::nextStart},
          Case{3, 1'431'655'765, 5, transition::nextStart}, Case{3, 1'431'655'766, 5, transition::restOfInterval}}) {
        inputs.masterFactor = given.factor;
        inputs.camPeriod = given.period;
        inputs.masterInterval = given.interval;
        program();
        // Reads the shadow and not the log, because a value that stays the same from one case to
        // the next is not sent.
        EXPECT_EQ(axis->aut_shadow.states[3].events[0].next_state, given.next) << given.period;
    }
}

// An update writes only what changed, under the lock; with nothing changed it adds nothing.
TEST_F(TransitionProgramTest, AnUpdateWritesWhatChangedUnderTheLock)
{
    program();
    // The update compares with what the program has just written, finds no difference and answers
    // false, so no list goes out, not even the lock.
    EXPECT_THAT(sendList([&](AutomatList& list) { return addTransitionUpdate(list, inputs); }), IsEmpty());

    inputs.leadOutMaster = 700;
    inputs.cycleMaster = 80;
    // The cycle distance goes to state 2 and the lead-out distance to state 3, both as 511 behind
    // their state index. The lead-out is sent in full, unlike the lead-in, which the program
    // shortens by one. 2000 + 400 + 700 = 3100 still falls short of 3600, so the next state stays
    // as it was.
    EXPECT_THAT(sendList([&](AutomatList& list) { return addTransitionUpdate(list, inputs); }),
                ElementsAre(std::pair{527, 2}, std::pair{507, 2}, std::pair{511, 80}, std::pair{507, 3},
                            std::pair{511, 700}, std::pair{527, 0}));
    // Now the applied distance follows the cycle distance. Only state 5 takes it; state 2 already
    // has its 80 from the update above.
    inputs.appliedCycleMaster = 80;
    inputs.masterFactor = 4;
    // The factor goes to states 1, 2 and 5, and all of it stands between the two writes of 527, so
    // the changes form one locked group.
    EXPECT_THAT(sendList([&](AutomatList& list) { return addTransitionFactors(list, inputs); }),
                ElementsAre(std::pair{527, 2}, std::pair{507, 1}, std::pair{519, 4}, std::pair{507, 2},
                            std::pair{519, 4}, std::pair{507, 5}, std::pair{519, 4}, std::pair{511, 80},
                            std::pair{527, 0}));
    // The list before has brought the shadow up to date, so the same inputs give nothing more to
    // send.
    EXPECT_THAT(sendList([&](AutomatList& list) { return addTransitionFactors(list, inputs); }), IsEmpty());
}

} // namespace
} // namespace vrd7::mc
