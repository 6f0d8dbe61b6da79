/*
 * Exercises the function blocks that move sets of parameters between controller and drive: lists
 * written or read directly, tables taken from a data module, and sequences that are downloaded
 * under an index and take effect with a later init. The fixture builds one drive with a real and a
 * virtual axis, and one pair of entries that the list header and the sequence record both point
 * to. Tests trigger the blocks, disturb the drive model with delays, refusals or unplugging, and
 * compare block outcomes with the drive's log. An init needs a successful download of its index
 * first.
 */
#include "tests/support/mc_machine.h"

#include <vrd7/mc.h>

namespace vrd7::host {
namespace {

using namespace testing;

ParValueEntry entryOf(ParId id, f64 number = 0)
{
    ParValueEntry entry{id};
    copyBytes(entry.value, Value::fromNumber(id, number).bytes());
    return entry;
}

class ParameterSets : public Test {
protected:
    // GoogleTest calls this before the members are destroyed, so the axis can still be asked for
    // its locks. However a test ended its transfers, none may leave a lock behind.
    void TearDown() override { EXPECT_THAT(heldLocks(axis), IsEmpty()); }

    McMachine machine{{.drives = {{.axes = {{.name = "Axis"}, {.name = "Virtual", .type = ncV_AXIS}}}}}};
    VRD7AXIS_typ& virtualAxis = machine.initialisedAxis("Virtual");
    VRD7AXIS_typ& axis = machine.readyAxis();
    Drive& drive = machine.drive();

    using Entries = std::array<ParValueEntry, 2>;
    // Shared by the list and the sequence below: a test that edits an entry changes what the next
    // transfer of either kind sends.
    Entries& entries =
        machine.controller().make(Entries{entryOf(ParId::maxSpeedPos, 11), entryOf(ParId::maxSpeedNeg, 22)});
    ParListHeader& list = machine.controller().make(
        ParListHeader{.length = sizeof entries, .entries = &entries, .format = ParListFormat::value});
    // The length counts bytes, not entries. Index 10 is the highest that the blocks accept, as
    // InputsAreChecked shows with 11.
    datbl_user& sequence = machine.controller().make(
        datbl_user{.length = sizeof entries, .data = &entries, .index = 10, .element_format = 2});

    MC_QV_InitParList_typ& writeList = machine.block(MC_QV_InitParList, {.Axis = &axis, .DataAddress = &list});
    MC_QV_ReadParList_typ& readList = machine.block(MC_QV_ReadParList, {.Axis = &axis, .DataAddress = &list});
    MC_QV_InitParTabObj_typ& table = machine.block(MC_QV_InitParTabObj, {.Axis = &axis, .DataObjectName = "table"});
    MC_QV_DownloadParSequ_typ& download =
        machine.block(MC_QV_DownloadParSequ, {.Axis = &axis, .DataAddress = &sequence});
    MC_QV_InitParSequ_typ& init = machine.block(MC_QV_InitParSequ, {.Axis = &axis, .DataAddress = &sequence});
};

TEST_F(ParameterSets, AListIsWrittenAndReadBack)
{
    EXPECT_EQ(machine.execute(writeList), done);
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::maxSpeedPos, 11), write(ParId::maxSpeedNeg, 22)));
    // Differs from the 22 just written, so the 33 found in the entry below can only have come from
    // the drive.
    drive.setValue(ParId::maxSpeedNeg, 33);
    EXPECT_EQ(machine.execute(readList), done);
    EXPECT_EQ(load<f32>(entries[1].value), 33);
    machine.runCycles(3);
    EXPECT_EQ(outcomeOf(readList), done);
    EXPECT_EQ(machine.release(readList), idle);
    // The list blocks must leave the axis free to move. The velocity of 9 stays under the positive
    // limit of 11 that the list has set.
    EXPECT_EQ(machine.execute(MC_MoveAdditive,
                              {.Axis = &axis, .Distance = 1, .Velocity = 9, .Acceleration = 99, .Deceleration = 99}),
              done);
}

TEST_F(ParameterSets, AListThatFailsIsNeverDone)
{
    drive.refuse(ParId::maxSpeedPos);
    EXPECT_EQ(machine.execute(writeList), Error::parListInitFailed);
    drive.refuse(ParId::maxSpeedPos, driveError::warning);
    EXPECT_EQ(machine.execute(readList), Error::invalidInput);
    // An empty list is an error, not a transfer that is done at once.
    list.length = 0;
    EXPECT_EQ(machine.execute(writeList), Error::parListInitFailed);
}

TEST_F(ParameterSets, AMovementListThatAStopCutsOffFails)
{
    list.flags = ParListHeader::movement;
    entries[1] = entryOf(ParId::startRelative, 1000);
    // Holds up the first entry, so that the stop arrives before the start command in the second
    // entry is sent.
    drive.delay(ParId::maxSpeedPos, std::chrono::milliseconds{10});
    ASSERT_EQ(machine.trigger(writeList), busy);
    EXPECT_EQ(machine.execute(MC_Stop, {.Axis = &axis}), done);
    EXPECT_EQ(machine.await(writeList), Error::parListInitFailed);
    EXPECT_THAT(drive.writesOf(ParId::startRelative), IsEmpty());
}

TEST_F(ParameterSets, AListWaitsForASetupRun)
{
    Ticket ticket{};
    ASSERT_TRUE(recordOf(axis)->setup_sema.take(ticket));
    EXPECT_EQ(machine.execute(writeList, std::chrono::milliseconds{100}), busy);
    EXPECT_THAT(drive.writes(), IsEmpty());
    recordOf(axis)->setup_sema.release(ticket);
    // The same request goes on once the semaphore is free; it needs no new edge of Execute.
    EXPECT_EQ(machine.await(writeList), done);
}

TEST_F(ParameterSets, InputsAreChecked)
{
    EXPECT_EQ(machine.execute(MC_QV_InitParList, {.Axis = &axis}), Error::invalidDataAddress);
    EXPECT_EQ(machine.execute(MC_QV_DownloadParSequ, {.Axis = &axis}), Error::invalidDataAddress);
    EXPECT_EQ(machine.execute(MC_QV_InitParTabObj, {.Axis = &axis}), Error::noDataObjectName);
    // Index 10 is within the range, but the drive holds no sequence under it yet.
    EXPECT_EQ(machine.execute(init), Error::invalidDataObjectIndex) << "never downloaded";
    for (const u16 index : {0, 11}) {
        sequence.index = index;
        EXPECT_EQ(machine.execute(download), Error::invalidDataObjectIndex);
        EXPECT_EQ(machine.execute(init), Error::invalidDataObjectIndex);
    }
    EXPECT_THAT(drive.writes(), IsEmpty());
}

TEST_F(ParameterSets, ATableIsDownloaded)
{
    EXPECT_EQ(machine.execute(table), Error::parTableDownloadFailed);
    // The cause is recorded first, then the error that the block itself shows.
    EXPECT_THAT(machine.takeErrors(axis), ElementsAre(Error::dataModuleMissing, Error::parTableDownloadFailed));
    machine.controller().install(buildParameterTableModule("table", {{ParId::maxSpeedPos, "44"}}));
    EXPECT_EQ(machine.execute(table), done);
    EXPECT_EQ(drive.number(ParId::maxSpeedPos), 44);
}

TEST_F(ParameterSets, ASequenceIsStoredForBothAxesAndWrittenByItsInit)
{
    EXPECT_EQ(machine.execute(download), done);
    // Index 10 is kept at position 9, and the length stored there counts the 2 entries, not their
    // bytes.
    EXPECT_EQ(recordOf(axis).channel().par_sequ_len[9], 2);
    // The repeated axis shows that a sequence can be initialised again without another download,
    // the virtual one that both axes reach the same stored sequence. The value is set to 1 before
    // each round, so 22 proves that this very init wrote it.
    for (VRD7AXIS_typ* requester : {&axis, &axis, &virtualAxis}) {
        drive.setValue(ParId::maxSpeedNeg, 1);
        EXPECT_EQ(machine.execute(MC_QV_InitParSequ, {.Axis = requester, .DataAddress = &sequence}), done);
        EXPECT_EQ(drive.number(ParId::maxSpeedNeg), 22);
    }
}

TEST_F(ParameterSets, ASequenceThatTheDriveRefusesFails)
{
    drive.refuse(Requests{ParId::sequenceIndexAndData}.once());
    EXPECT_EQ(machine.execute(download), Error::parSequenceDownloadFailed);
    // A refused download leaves nothing under the index that an init could use.
    EXPECT_EQ(machine.execute(init), Error::invalidDataObjectIndex);

    ASSERT_EQ(machine.execute(download), done);
    drive.refuse(Requests{ParId::sequenceInit}.once());
    EXPECT_EQ(machine.execute(init), Error::parSequenceInitFailed);
    // Unlike a failed download, a refused init keeps the stored sequence, so the next attempt
    // succeeds without a new transfer.
    EXPECT_EQ(machine.execute(init), done);

    // The download takes this entry as it is. The failure shows only at the init, when the entries
    // are written.
    entries[1].par_id = ParId{2047};
    ASSERT_EQ(machine.execute(download), done);
    EXPECT_EQ(machine.execute(init), Error::parSequenceInitFailed);
    EXPECT_THAT(machine.takeErrors(axis), Contains(Error::sequenceWriteFailed));
}

TEST_F(ParameterSets, WithoutExecuteTheEndShowsAnErrorButNoDone)
{
    machine.trigger(download);
    machine.release(download);
    EXPECT_EQ(machine.await(download), idle);
    // The transfer finished although Execute had fallen: two entries of 6 bytes each have reached
    // the drive.
    EXPECT_THAT(drive.block(ParId::sequenceData, 10), SizeIs(12));

    machine.trigger(table);
    table.Execute = false;
    EXPECT_EQ(machine.await(table), Error::parTableDownloadFailed);
}

TEST_F(ParameterSets, TheNextBlockLeavesTheRecordOfAnAbandonedTransferAlone)
{
    datbl_user other = sequence;
    other.index = 4;
    // Keeps the first transfer under way while its block gives up and the next block asks for the
    // same record.
    drive.delay(ParId::sequenceIndexAndData, std::chrono::milliseconds{10});
    auto& next = machine.block(MC_QV_DownloadParSequ, {.Axis = &axis, .DataAddress = &other});
    machine.trigger(download);
    download.Axis = &virtualAxis;
    EXPECT_EQ(machine.trigger(next), busy);
    EXPECT_EQ(outcomeOf(download), Error::axisChanged);
    // The next block is already busy but has not put its own index 4 into the record, which still
    // belongs to the unanswered transfer.
    EXPECT_EQ(recordOf(axis)->datbl_rec.index, 10);
    EXPECT_EQ(machine.await(next), done);
    EXPECT_THAT(drive.block(ParId::sequenceData, 4), SizeIs(12));
}

TEST_F(ParameterSets, ALostDriveEndsThemAndTheyWorkAgainWhenItIsBack)
{
    ASSERT_EQ(machine.execute(download), done);
    drive.unplug();
    machine.trigger(init);
    machine.trigger(download);
    machine.trigger(writeList);
    machine.runFor(std::chrono::seconds{2});
    EXPECT_TRUE(init.Error && download.Error && writeList.Error);

    drive.plugIn();
    ASSERT_TRUE(machine.runUntil([this] { return axis.network.init != 0; }));
    ASSERT_EQ(machine.reset(axis), done);
    // Downloaded again before the init, so the test does not depend on the drive keeping a
    // sequence while it was away.
    EXPECT_EQ(machine.execute(download), done);
    EXPECT_EQ(machine.execute(init), done);
    EXPECT_EQ(machine.execute(writeList), done);
}

} // namespace
} // namespace vrd7::host
