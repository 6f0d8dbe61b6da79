/*
 * Performs the initialisation actions of a real and a virtual axis and compares what the drive
 * receives with the fields of the axis record. Most tests fill the record, call perform and then
 * check the order of the writes, the init flag of the group and the error records. ncGLOBAL runs
 * through the groups one after the other, and its own flag depends on theirs. How an action goes
 * on after a refusal depends on whether a library is in use, so several tests run with and without
 * pretendLibrary.
 */
#include "tests/nc_manager/commands/wire_fields.h"

namespace vrd7::host {
namespace {

using namespace testing;
using Init = ActionTest;

TEST_F(Init, EachGroupSendsItsFieldsInOrder)
{
    // A field gives a ParID and the offset of its value in the record; a third number is the width
    // in bytes, as for 824 at 492 and 827 at 494. The fields stand in the order of sending, which
    // is not that of the offsets: 1033 at 472 follows 747 at 592. resultAt is the init flag and
    // lies before the filled range, so the pattern does not set it.
    struct Case {
        VRD7AXIS_typ& record;
        u16 subject;
        u16 resultAt, from, to;
        std::vector<WireField> fields;
    };
    // clang-format off
    const Case cases[] = {
        {axis, ncLIMITS, 360, 364, 428,
         {{119, 364}, {120, 368}, {121, 372}, {122, 376}, {123, 380}, {124, 384}, {125, 388}, {150, 392}, {126, 396},
          {127, 400}, {99, 408}, {98, 412}, {635, 416}, {1150, 420}, {1163, 424}}},
        {axis, ncENCODER_IF, 344, 348, 360, {{672, 348, 1}, {673, 352}, {674, 356}}},
        {axis, ncBASIS_MOVE, 688, 704, 728, {{161, 704}, {162, 708}, {163, 712}, {164, 716}, {165, 720}, {166, 724}}},
        {axis, ncHOMING, 632, 652, 688,
         {{153, 652}, {154, 656}, {155, 660}, {158, 672}, {1189, 676}, {1188, 680}, {1182, 684}}},
        {axis, ncCONTROLLER, 428, 431, 596,
         {{328, 431, 1}, {100, 432}, {101, 436}, {102, 440}, {103, 444}, {104, 448}, {105, 452}, {253, 456}, {255, 460},
          {283, 464}, {746, 572}, {87, 576}, {89, 580}, {24, 584}, {301, 588}, {747, 592},
          {1033, 472}, {1036, 476}, {1039, 480}, {1042, 484}, {1045, 488}, {824, 492, 2}, {827, 494, 2}, {1030, 468, 2},
          {1034, 500}, {1037, 504}, {1040, 508}, {1043, 512}, {1046, 516}, {825, 520, 2}, {828, 522, 2}, {1031, 496, 2},
          {1035, 528}, {1038, 532}, {1041, 536}, {1044, 540}, {1047, 544}, {826, 548, 2}, {829, 550, 2}, {1032, 524, 2}}},
        {virtualAxis, ncLIMITS, 360, 364, 428, {{415, 388}}},
        {virtualAxis, ncBASIS_MOVE, 688, 704, 728,
         {{404, 704}, {405, 708}, {406, 712}, {407, 716}, {408, 720}, {409, 724}}},
        {virtualAxis, ncCONTROLLER, 428, 432, 596, {}},
        {virtualAxis, ncHOMING, 632, 652, 688, {}},
    };
    // clang-format on
    for (const Case& group : cases) {
        SCOPED_TRACE(group.subject);
        fillWithPattern(group.record, group.from, group.to);
        drive.clearLog();
        // A group without fields, such as homing of the virtual axis, sends nothing and still has
        // to set its flag.
        perform(group.record, group.subject, ncINIT);
        EXPECT_EQ(drive.writes(), writesFrom(group.record, group.fields));
        EXPECT_EQ(bytesOf(group.record)[group.resultAt], 1);
    }
}

TEST_F(Init, OnlyAPowerlinkDriveGetsTheHomingTorqueLimit)
{
    // kind refers to the module's own setting, so it is put back before the check. The expected
    // list is the homing group of the table above without 1189.
    man::zwi_kind& kind = objectOf(axis).mod().on_zwi;
    kind = man::zwi_kind::zwi;
    perform(axis, ncHOMING, ncINIT);
    kind = man::zwi_kind::none;
    EXPECT_THAT(writtenIds(), ElementsAre(153, 154, 155, 158, 1188, 1182));
}

TEST_F(Init, DigitalInputsAndStopEntriesAreEncoded)
{
    // Each parameter collects one bit of the configurations, with input 0 in bit 0. 0x1 is set in
    // inputs 0 and 2 and gives 0b00101 for 186; 0x20 is set in 1 and 2 and gives 0b00110 for 184;
    // 0x2 is set in 2 and 4 and gives 0b10100 for 583. Input 3 has 0x100 alone and appears in
    // none.
    const u16 config[] = {0x1, 0x120, 0x123, 0x100, 0x2};
    std::copy(std::begin(config), std::end(config), axis.dig_in.config);
    perform(axis, ncDIG_IN, ncINIT);
    EXPECT_THAT(drive.writes(),
                ElementsAre(write(ParId{186}, 0b00101), write(ParId{184}, 0b00110), write(ParId{583}, 0b10100)));

    fillWithPattern(axis, 608, 632);
    std::vector<Write> real, ofVirtual;
    // The index goes first and selects the entry which the following writes fill, so the order
    // within a group of writes matters. The virtual axis sends 10 for all four entries.
    for (u8 i = 0; i < 4; ++i) {
        const AxisStopEntry& entry = axis.stop.entry[i];
        real.insert(real.end(),
                    {write(ParId{173}, i), write(ParId{174}, entry.ramp), write(ParId{175}, entry.controller_state)});
        ofVirtual.insert(ofVirtual.end(), {write(ParId{624}, i), write(ParId{625}, 10)});
    }
    // 624 and 628 are offsets in the axis record here, whereas ParId{624} above is the index
    // parameter of the virtual axis.
    real.insert(real.end(), {write(ParId{1193}, bytesOf(axis)[624]), write(ParId{197}, bytesOf(axis)[628])});
    drive.clearLog();
    perform(axis, ncSTOP_CONF, ncINIT);
    EXPECT_EQ(drive.writes(), real);
    drive.clearLog();
    perform(virtualAxis, ncSTOP_CONF, ncINIT);
    EXPECT_EQ(drive.writes(), ofVirtual);
}

TEST_F(Init, ControllerModeGoesOnlyWhenItDiffersFromTheLastOneTaken)
{
    axis.controller.mode = 7;
    axis.controller.uf_auto_config = 1;
    // A refused mode must not be remembered as taken. The second attempt therefore sends 328
    // again, is accepted, and the third leaves it out.
    drive.refuse(Requests{ParId::controllerMode}.once());
    perform(axis, ncCONTROLLER, ncINIT);

    drive.clearLog();
    perform(axis, ncCONTROLLER, ncINIT);
    EXPECT_THAT(writtenIds(), ElementsAre(328, 100, 101, 102, 103, 104, 105, 253, 255, 283, 653, 654, 957, 746, 87, 89,
                                          24, 301, 747, 1030, 1031, 1032));
    drive.clearLog();
    // With uf_auto_config set, 653, 654 and 957 were sent after 283; without it 655, 656 and 657
    // have to be among the writes.
    axis.controller.uf_auto_config = 0;
    perform(axis, ncCONTROLLER, ncINIT);
    EXPECT_THAT(writtenIds(), AllOf(Not(Contains(328)), IsSupersetOf({655, 656, 657})));
}

TEST_F(Init, AGroupGoesOnAfterAnErrorOnlyWithoutALibrary)
{
    struct Case {
        bool library;
        Error answer;
        std::size_t sent;
        bool initialised;
    };
    // The group has three fields and the second is refused. Without a library the third is still
    // sent, and a warning even leaves the group initialised; with one the group ends after two
    // writes and the command reports an error. The library cases come last because the test does
    // not undo pretendLibrary.
    for (const Case& c : {Case{false, driveError::warning, 3, true}, Case{false, driveError::fault, 3, false},
                          Case{true, driveError::warning, 2, false}, Case{true, driveError::fault, 2, false}}) {
        if (c.library)
            pretendLibrary();
        drive.refuse(Requests::nth(2), c.answer, 77);
        drive.clearLog();
        perform(axis, ncENCODER_IF, ncINIT);
        EXPECT_EQ(drive.writes().size(), c.sent);
        EXPECT_EQ(axis.encoder.init, c.initialised);
        EXPECT_EQ(objectOf(axis).cfg().command.error, c.library);
        EXPECT_THAT(machine.takeErrorRecords(axis), ElementsAre(err_rec{ParId::unitsPerLoadRev, c.answer, 77}));
    }
}

TEST_F(Init, ATimeOutEndsAGroupAndTheChannelWorksAgain)
{
    // Unlike a refusal, a missing answer ends the group although no library is in use. The ignored
    // request is in the log all the same, so 120 is the last ParID.
    drive.ignore(Requests::nth(2));
    perform(axis, ncLIMITS, ncINIT);
    EXPECT_THAT(writtenIds(), ElementsAre(119, 120));
    EXPECT_THAT(machine.takeErrors(axis), ElementsAre(Error{32011}));
    EXPECT_EQ(axis.limits.init, 0);
    perform(axis, ncLIMITS, ncINIT);
    EXPECT_EQ(axis.limits.init, 1);
}

TEST_F(Init, GlobalInitSendsAllGroupsAndAGroupInitTakesItsResultBack)
{
    perform(virtualAxis, ncGLOBAL, ncINIT);
    EXPECT_THAT(writtenIds(), ElementsAre(415, 624, 625, 624, 625, 624, 625, 624, 625, 404, 405, 406, 407, 408, 409));
    EXPECT_EQ(virtualAxis.global.init, 1);

    drive.clearLog();
    perform(axis, ncGLOBAL, ncINIT);
    // One ParID is kept for each group, which reduces the long list of writes to the order of the
    // groups: limits, controller, encoder, digital inputs, stop entries, homing, basis move.
    std::vector<int> groups = writtenIds();
    std::erase_if(groups, [](int id) { return !std::set{119, 100, 672, 186, 1193, 153, 161}.contains(id); });
    EXPECT_THAT(groups, ElementsAre(119, 100, 672, 186, 1193, 153, 161));
    EXPECT_EQ(axis.global.init, 1);

    ASSERT_EQ(machine.submit(&axis, ncHOMING, ncINIT, slowClass), ncOK);
    // Both flags fall with the submission, before the drive has answered. The global flag returns
    // when the homing group is complete again, without a new global initialisation.
    EXPECT_EQ(axis.homing.init + axis.global.init, 0);
    settle();
    EXPECT_EQ(axis.global.init, 1);
}

TEST_F(Init, GlobalInitStopsAtAFailedGroupOnlyWithALibrary)
{
    // positionGain stays refused in both halves. Without a library the basis move group is still
    // sent, although the controller group and the global result fail. With one, the refused 100 is
    // the last write.
    drive.refuse(ParId::positionGain);
    perform(axis, ncGLOBAL, ncINIT);
    EXPECT_THAT((std::array{axis.limits.init, axis.controller.init, axis.basis_move.init, axis.global.init}),
                ElementsAre(1, 0, 1, 0));

    pretendLibrary();
    perform(axis, ncGLOBAL, ncINIT);
    EXPECT_EQ(writtenIds().back(), 100);
    // The flag was 1 after the first run, so the second must have taken it back before it stopped
    // at the controller group.
    EXPECT_EQ(axis.basis_move.init, 0);
    EXPECT_EQ(objectOf(axis).cfg().command.error, 1);
}

TEST_F(Init, LoadAndSaveFailWhenTheIdleTaskCannotBeReached)
{
    // No number of times is given, so the FIFO stays full for all three actions. Its status comes
    // back as the info of error 32092.
    machine.controller().fail("RtkWriteFifo", {.status = kx::full});
    for (const u16 action : {ncLOAD, ncINIT_LOAD, ncSAVE}) {
        // A preset done shows that the failing action clears the result of an earlier one.
        axis.init_par.done = 1;
        perform(axis, ncGLOBAL, action);
        EXPECT_EQ(axis.init_par.done, 0);
        EXPECT_EQ(axis.init_par.error, 1);
        EXPECT_THAT(machine.takeErrorRecords(axis), ElementsAre(err_rec{ParId::none, Error{32092}, kx::full}));
    }
    EXPECT_THAT(drive.writes(), IsEmpty());
}

TEST_F(Init, TheControllerIsSwitchedOnOnlyAfterItsGroupWentWell)
{
    // The writes end at 253, long before the last field of the group, while a plain ncINIT without
    // a library goes on after a refusal. The switch-on command, 258 to ParID 93, is therefore not
    // reached until the second attempt.
    drive.refuse(Requests{ParId::speedGain}.once());
    perform(axis, ncCONTROLLER, ncINIT_SWITCH_ON);
    EXPECT_EQ(writtenIds().back(), 253);
    EXPECT_EQ(axis.controller.on, 0);

    perform(axis, ncCONTROLLER, ncINIT_SWITCH_ON);
    EXPECT_EQ(drive.writes().back(), write(ParId{93}, 258));
    EXPECT_EQ(axis.controller.on, 1);
}

TEST_F(Init, SimulationParametersAreWrittenAndRead)
{
    const auto& result = objectOf(axis).cfg().command;
    axis.simulation.additive_load = 12;
    perform(axis, ncDRIVE_SIMULATION, ncINIT);
    axis.simulation.inertia = 0.5F;
    // Switching on repeats the initialisation first: 664, then 661 with the inertia, and last the
    // command 258 to ParID 110.
    perform(axis, ncDRIVE_SIMULATION, ncINIT_SWITCH_ON);
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId{664}, 12), write(ParId{664}, 12), write(ParId{661}, 0.5),
                                            write(ParId{110}, 258)));
    EXPECT_THAT((std::array{axis.simulation.init, axis.simulation.on, result.done}), Each(1));

    drive.setValue(ParId{661}, 2.0);
    perform(axis, ncDRIVE_SIMULATION, ncGET_PAR);
    EXPECT_EQ(axis.simulation.inertia, 2.0F);

    // init and done are still 1 from the earlier actions, so the failure has to clear both.
    drive.refuse(ParId{664});
    perform(axis, ncDRIVE_SIMULATION, ncINIT);
    EXPECT_THAT((std::array{axis.simulation.init, result.done, result.error}), ElementsAre(0, 0, 1));
}

} // namespace
} // namespace vrd7::host
