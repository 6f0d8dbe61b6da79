/*
 * Drives complete setup runs against the simulated drive and checks three things: the parameters
 * written, the results read back, and how the run ends. A test fills the axis record, starts a run
 * through the fixture, cycles the machine until setup.active is 0 and then compares the drive's
 * log with the record. The drive model supplies results, quality and error bits, so a test sets
 * them before the run that is to see them. Failing, refused, stopped and reset runs are told apart
 * by the done and error bytes of the record concerned.
 */
#include "host/drive/units/setup_runs.h"
#include "tests/nc_manager/commands/wire_fields.h"

namespace vrd7::host {
namespace {

using namespace testing;

class SetupRun : public ActionTest {
protected:
    SetupRuns& model = drive.channel().unit<SetupRuns>();

    // perform returns while the run is still under way, so results may be looked at only after
    // this. The end shows in active, and kind has to be back at 0 by the same moment.
    void awaitEnd()
    {
        ASSERT_TRUE(machine.runUntil([&] { return axis.setup.active == 0; }));
        EXPECT_EQ(axis.setup.kind, 0);
    }

    void run(u16 subject)
    {
        drive.clearLog();
        perform(axis, subject, ncSTART);
        awaitEnd();
    }

    std::vector<int> readBack() const
    {
        std::vector<int> ids;
        for (const ParId id : drive.reads()) {
            // Reads of the state and the quality belong to following the run. Without them the
            // list holds only the results, in the order in which they were fetched.
            if (id != ParId::identState && id != ParId::identQuality)
                ids.push_back(toNumber(id));
        }
        return ids;
    }
};

// The order is done, error: 1, 0 is a good end, 0, 1 a failure, and 0, 0 a run that was stopped.
template <typename Kind>
std::array<u8, 2> outcomeOf(const Kind& kind)
{
    return {kind.done, kind.error};
}

TEST_F(SetupRun, EachKindSendsItsFieldsAndEndsWithItsDoneByte)
{
    struct Case {
        u16 subject;
        u16 doneAt;
        std::vector<Write> head;
        // A field is a parameter id, its byte offset in the axis record and, where given, its
        // length. {1125, 964, 2} is thus the two bytes right behind the done and error bytes at
        // 962, and moving a member of the record breaks this table.
        std::vector<WireField> fields;
    };
    const auto fixed = [](u16 id, f64 number) { return write(ParId{id}, number); };
    // The pattern has to come first: the controller's two values below lie in the filled range,
    // and the table copies the sub_mode of both motors from it.
    fillWithPattern(axis, 774, 1036);
    axis.setup.controller.sub_mode = 2;
    axis.setup.controller.option0 = 1;
    // clang-format off
    const Case cases[] = {
        {ncSETUP_CONTROLLER, 962, {fixed(995, 30), fixed(1111, 1)},
         {{1125, 964, 2}, {1101, 968}, {1102, 972}, {1103, 976}, {1104, 980}, {1112, 984}, {1110, 988}, {1119, 992},
          {1120, 996}, {1124, 1000, 2}, {1121, 1004}, {1122, 1008}, {1123, 1012}}},
        {ncSETUP_MOTOR_INDUCTION, 774,
         {fixed(995, 10), fixed(1125, 0), fixed(1125, axis.setup.induction.sub_mode), fixed(975, 1)},
         {{977, 784}, {986, 788}, {979, 792}, {990, 796}, {989, 800}, {1283, 804}, {976, 808, 1}, {978, 812}, {980, 816},
          {981, 820}, {982, 824}, {983, 828}, {984, 832}, {985, 836}, {987, 840}, {988, 844}, {974, 848}, {991, 809, 1},
          {992, 852}, {993, 856}}},
        {ncSETUP_MOTOR_SYNCHRON, 862,
         {fixed(995, 10), fixed(1125, 0), fixed(1125, axis.setup.synchron.sub_mode), fixed(975, 2)},
         {{976, 870, 1}, {977, 872}, {986, 876}, {979, 880}, {982, 884}, {983, 888}, {987, 892}, {1283, 896}, {978, 904},
          {980, 908}, {981, 912}, {984, 916}, {985, 920}, {974, 924}, {991, 900, 1}, {992, 928}, {993, 932}}},
        {ncSETUP_MOTOR_PHASING, 938, {fixed(995, 10)}, {{1125, 948, 2}, {275, 952}, {874, 956}}},
        {ncSETUP_ISQ_RIPPLE, 1018, {fixed(995, 10)}, {{1125, 1024, 2}, {878, 1032}, {1131, 1027, 1}, {1134, 1028}}},
    };
    // clang-format on
    for (const Case& kind : cases) {
        SCOPED_TRACE(kind.subject);
        std::vector<Write> expected = kind.head;
        for (const Write& field : writesFrom(axis, kind.fields))
            expected.push_back(field);
        // 260 is 0x104, the bytes 4 and 1 with the low one first. A stop sends 5 and 1 to the same
        // id.
        expected.push_back(fixed(997, 260));
        run(kind.subject);
        EXPECT_EQ(drive.writes(), expected);
        EXPECT_THAT(bytesOf(axis).subspan(kind.doneAt, 2), ElementsAre(1, 0));
    }
    EXPECT_THAT((std::array{axis.setup.induction.quality, axis.setup.synchron.quality, axis.setup.ripple.quality}),
                Each(90));
}

TEST_F(SetupRun, OptionalValuesGoOnlyWhenGiven)
{
    run(ncSETUP_MOTOR_INDUCTION);
    // Nothing has filled the motor record here. Of its twenty fields only the six up to 1283 still
    // go out, and those from 976 on are left out.
    EXPECT_THAT(writtenIds(), ElementsAre(995, 1125, 1125, 975, 977, 986, 979, 990, 989, 1283, 997));
    axis.setup.controller.option1 = 1;
    run(ncSETUP_CONTROLLER);
    EXPECT_THAT(drive.writes(),
                IsSupersetOf({write(ParId{1111}, 2), write(ParId{116}, Value::of(u16{10000}, u16{10000}))}));
}

TEST_F(SetupRun, TheSubModeAtTheStartDecidesWhatIsReadBack)
{
    const std::pair<u16, std::vector<int>> cases[] = {
        {31, {}},
        {0x4001, {}},
        {0x22, {328, 301, 24, 746, 89, 87, 747, 102, 103}},
        {0x1, {328, 105, 100, 104, 103, 102, 101}},
        {0x80, {328, 253, 283, 255, 1030, 1033, 1036, 1039, 1042, 1045, 824, 827}},
        {0x200, {328, 1032, 1035, 1038, 1041, 1044, 1047, 826, 829}},
    };
    for (const auto& [subMode, expected] : cases) {
        axis.setup.controller.sub_mode = subMode;
        drive.clearLog();
        perform(axis, ncSETUP_CONTROLLER, ncSTART);
        // Changed while the run is under way: the reads must still follow the value present at the
        // start.
        axis.setup.controller.sub_mode = 0x2;
        awaitEnd();
        EXPECT_EQ(readBack(), expected) << subMode;
    }

    model.results = {write(ParId{253}, 3.5), write(ParId{1043}, 0.25), write(ParId{47}, 4),
                     write(ParId{63}, Value::of(u32{77}))};
    run(ncSETUP_CONTROLLER);
    // The loop has left sub_mode at 0x2. That reads 328, three more values and eight for each of
    // three filters, 28 in all.
    EXPECT_EQ(readBack().size(), 1 + 3 + 3 * 8);
    EXPECT_EQ(axis.controller.speed_gain, 3.5F);
    EXPECT_EQ(axis.controller.isq_filter[1].coefficients[3], 0.25F);
    run(ncSETUP_MOTOR_PHASING);
    EXPECT_EQ(axis.setup.phasing.pole_pairs, 4);
    EXPECT_EQ(axis.setup.phasing.commutation_offset, 77);
}

TEST_F(SetupRun, EveryFailureEndsWithTheErrorByte)
{
    const std::function<void()> faults[] = {
        [&] { drive.refuse(ParId::phasingTime); }, // the drive still shows the good run before
        [&] { drive.refuse(ParId::identState); },
        [&] { drive.refuse(ParId::motorPolePairs); },
        [&] { model.errorBits = 0x8; },
        [&] { model.quality = 0; },
    };
    for (const auto& fault : faults) {
        // Refusals and error bits are put back for each round but quality is not, so the entry
        // that clears it has to stay last.
        drive.behave();
        model.errorBits = 0;
        run(ncSETUP_MOTOR_PHASING);
        ASSERT_THAT(outcomeOf(axis.setup.phasing), ElementsAre(1, 0));
        fault();
        run(ncSETUP_MOTOR_PHASING);
        EXPECT_THAT(outcomeOf(axis.setup.phasing), ElementsAre(0, 1));
    }

    machine.controller().fail("RtkWriteFifo");
    run(ncSETUP);
    EXPECT_THAT(outcomeOf(axis.setup), ElementsAre(0, 1));
    EXPECT_THAT(drive.writes(), IsEmpty());
}

TEST_F(SetupRun, ARunningOneTurnsStartsAndSavesDownAndGoesOn)
{
    perform(axis, ncSETUP_MOTOR_PHASING, ncSTART);
    perform(axis, ncSETUP_ISQ_RIPPLE, ncSTART);
    perform(axis, ncSETUP_MOTOR_PHASING, ncSTART);
    perform(axis, ncSETUP_MOTOR_PHASING, ncSAVE);
    EXPECT_THAT(machine.takeErrors(axis), AllOf(SizeIs(3), Each(Error{32302})));
    EXPECT_EQ(axis.setup.kind, 143);
    // A sum of 2 needs both bytes set. The phasing record belongs to the run in progress, so the
    // refused second start must leave no error there.
    EXPECT_EQ(axis.setup.ripple.error + axis.setup.error, 2);
    awaitEnd();
    EXPECT_THAT(outcomeOf(axis.setup.phasing), ElementsAre(1, 0));
    EXPECT_EQ(drive.writesOf(ParId::identCommand).size(), 1);
}

TEST_F(SetupRun, AStopInAnyCycleEndsItAndLeavesTheAxisFreeToMove)
{
    model.duration = Duration{150'000};
    for (int cycles = 0; cycles < 140; ++cycles) {
        SCOPED_TRACE(cycles);
        drive.clearLog();
        ASSERT_EQ(machine.submit(&axis, ncSETUP_MOTOR_PHASING, ncSTART, slowClass), ncOK);
        machine.runCycles(cycles);
        // Sampled before the stop, because 0, 0 is expected only if the drive was really running.
        // In the other cycles the outcome is left open.
        const bool wasRunning = model.isRunning();
        ASSERT_EQ(machine.submit(&axis, ncSETUP, ncSTOP), ncOK);
        EXPECT_EQ(axis.setup.kind, 261);
        settle();
        EXPECT_EQ(drive.writes().back(), write(ParId{997}, Value::of(u8{5}, u8{1})));
        EXPECT_EQ(axis.setup.active + axis.setup.kind, 0);
        if (wasRunning) {
            EXPECT_THAT(outcomeOf(axis.setup.phasing), ElementsAre(0, 0));
        }
    }
    makeReady();
    EXPECT_EQ(machine.submit(&axis, ncMOVE_POSITIVE, ncSTART), ncOK);
}

TEST_F(SetupRun, ItOutlastsANetworkInitialisationOnlyIfTheDriveDoes)
{
    for (const u16 action : {ncINIT, ncINIT_RESET}) {
        perform(axis, ncSETUP_ISQ_RIPPLE, ncSTART);
        perform(axis, ncNETWORK_CONTROL, action);
        awaitEnd();
        // After a plain ncINIT the run still ends as done, while ncINIT_RESET ends it with the
        // error byte.
        EXPECT_THAT(outcomeOf(axis.setup.ripple), ElementsAre(action == ncINIT, action != ncINIT));
    }
}

TEST_F(SetupRun, AStopThatFailsSetsTheRunsErrorByte)
{
    perform(axis, ncSETUP_ISQ_RIPPLE, ncSTART);
    // Refused only once the start is through, so that the stop is what fails. The run must still
    // become inactive.
    drive.refuse(ParId::identCommand);
    perform(axis, ncSETUP, ncSTOP);
    EXPECT_THAT(outcomeOf(axis.setup.ripple), ElementsAre(0, 1));
    EXPECT_EQ(axis.setup.active, 0);
}

} // namespace
} // namespace vrd7::host
