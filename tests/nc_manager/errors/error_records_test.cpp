/*
 * Feeds error records to one real axis and reads back its counters, the record shown, the fifo
 * slots and the entries left in the network trace. Records enter through write_err_rec, its
 * variants for a whole drive or a command, or EnterErrorRecord; acknowledge_err_rec then removes
 * the shown record and brings up the next oldest. The tests get fresh records from TwoDrives and
 * run no tasks, so the state changes only by their own calls.
 */
#include "nc_manager/errors/entries.h"
#include "nc_manager/errors/error_records.h"
#include "tests/nc_manager/errors/two_drives.h"

namespace vrd7::man {
namespace {

using testing::Each;
using testing::ElementsAre;

class ErrorRecords : public TwoDrives {
protected:
    // Errors, warnings, library messages and the number shown.
    std::vector<unsigned> state() const
    {
        return {message.error_count, message.warning_count, message.library_count, raw(message.shown.number)};
    }

    nc_obj& axis = drive.real_axis(1);
    msg_text_req& message = *axis.p_msg;
};

TEST_F(ErrorRecords, AreCountedByClassAndShownOldestFirst)
{
    for (const u16 number : {29699, 36001, 29700, 29200})
        write_err_rec(axis, Error{number});
    // Each acknowledgement below lowers the counter of the record that was on show, which tells
    // the classes apart: 29699 and 29200 are library messages, 36001 is a warning and 29700 an
    // error.
    EXPECT_THAT(state(), ElementsAre(1, 1, 2, 29699));

    acknowledge_err_rec(axis);
    EXPECT_THAT(state(), ElementsAre(1, 1, 1, 36001));
    acknowledge_err_rec(axis);
    EXPECT_THAT(state(), ElementsAre(1, 0, 1, 29700));
    acknowledge_err_rec(axis);
    EXPECT_THAT(state(), ElementsAre(0, 0, 1, 29200));
    acknowledge_err_rec(axis);
    EXPECT_THAT(state(), Each(0));
    // With nothing left to acknowledge, the counters must stay at 0 instead of wrapping.
    acknowledge_err_rec(axis);
    EXPECT_THAT(state(), Each(0));
}

TEST_F(ErrorRecords, AFullFifoLosesTheNewestRecord)
{
    // Infos 0 to 20 are 21 records, as many as fit; info 21 is dropped and only sets
    // error_overflow.
    for (u32 info = 0; info <= 20; ++info)
        write_err_rec(axis, Error::unknownParId, info);
    EXPECT_FALSE(axis.error_overflow);
    write_err_rec(axis, Error::unknownParId, 21);
    EXPECT_TRUE(axis.error_overflow);
    EXPECT_EQ(message.error_count, 21);

    for (u32 info = 0; info <= 20; ++info) {
        EXPECT_EQ(message.shown.info, info);
        acknowledge_err_rec(axis);
    }
    EXPECT_THAT(state(), Each(0));
}

TEST_F(ErrorRecords, AnAcknowledgedRecordStaysInItsSlotWithItsTime)
{
    list.os_fn._siosClockGetTime = [](u32* seconds, u32* nanoseconds) {
        *seconds = 1000;
        *nanoseconds = 5;
        return kx::ok;
    };
    write_err_rec(axis, Error::notHomed);
    acknowledge_err_rec(axis);

    const error_fifo_entry& slot = axis.error_fifo.slots[0];
    EXPECT_EQ(slot.record.number, Error::notHomed);
    EXPECT_EQ(slot.seconds, 1000);
    EXPECT_EQ(slot.nanoseconds, 5);
}

TEST_F(ErrorRecords, OnlyTheManagersOwnAreTraced)
{
    for (const u16 number : {31201, 32768, 64500, 32050, 64013})
        write_err_rec(axis, {ParId::statusBits, Error{number}, 0x00020001});
    // Entry 0 holds 32050, the fourth number written, so the second entry can only be 64013 and
    // the first three numbers left none.
    EXPECT_EQ(write_index(), 2);
    EXPECT_THAT(entry(0), ElementsAre(1'010'000 + 6254 + 3, 183, 32050, 1, 2, 1, 1));
}

TEST_F(ErrorRecords, ADrivesErrorReachesItsDeployedAxesAndIsTracedOnce)
{
    // A deployed real and a deployed virtual axis get both records; the channel object gets none
    // although it is deployed too.
    drive.real_axis(0).deployed = drive.virtual_axis(2).deployed = drive.channel_object(0).deployed = 1;
    write_err_rec_all(drive, {ParId::none, Error::cyclicDataTimeout, 0});
    write_err_rec_all(drive, {ParId::none, Error::cyclicDataTimeout, 0}, error_tracing::none);

    std::vector<int> counts;
    for (const nc_obj& object : drive.objects())
        counts.push_back(object.p_msg->error_count);
    EXPECT_THAT(counts, ElementsAre(2, 0, 0, 0, 0, 2, 0, 0, 0));
    EXPECT_EQ(write_index(), 1);
}

TEST_F(ErrorRecords, ACommandsSlotIsCompletedWrittenAndEmptied)
{
    // The info set beforehand must survive until the record is written; afterwards the slot is
    // zero, so no later command inherits it.
    axis.chan().cmd_err.info = 7;
    write_err_rec_cmd(axis, Error::parIdReserved, ParId::statusBits);
    EXPECT_EQ(message.shown.par_id, ParId::statusBits);
    EXPECT_EQ(message.shown.number, Error::parIdReserved);
    EXPECT_EQ(message.shown.info, 7);
    EXPECT_THAT(bytesOf(axis.chan().cmd_err), Each(0));
}

TEST_F(ErrorRecords, ADeactivatedSenderIsMarkedOnlyForTheEightSendChannels)
{
    // 0x101 marks place 0 as a 1 would, 8 marks place 7, and 0 and 9 mark nothing; all four still
    // count as errors.
    for (const u32 info : {0u, 9u, 0x101u, 8u})
        write_err_rec(axis, Error{1008}, info);
    EXPECT_THAT(drive.send_deactivated, ElementsAre(Each(0), ElementsAre(1, 0, 0, 0, 0, 0, 0, 1), Each(0)));
    EXPECT_EQ(message.error_count, 4);
}

TEST_F(ErrorRecords, OtherModulesMustBringASoundHandleAndRecord)
{
    const err_rec record{ParId::none, Error::invalidInput, 37};
    const err_rec empty{};
    // As a handle this is a user record without an object, whereas broken leads to an object whose
    // self no longer points to itself.
    const u32 unbound = 0;
    nc_obj& broken = drive.real_axis(0);
    broken.self = nullptr;
    nc_obj& silent = drive.real_axis(2);
    silent.p_msg = nullptr;

    EXPECT_EQ(EnterErrorRecord(&list, nullptr, &record), Status{10721});
    EXPECT_EQ(EnterErrorRecord(&list, broken.p_user, &record), Status{10721});
    EXPECT_EQ(EnterErrorRecord(&list, &unbound, &record), Status{10731});
    EXPECT_EQ(EnterErrorRecord(&list, silent.p_user, &record), Status{10724});
    EXPECT_EQ(EnterErrorRecord(&list, axis.p_user, nullptr), Status{10729});
    EXPECT_EQ(EnterErrorRecord(&list, axis.p_user, &empty), Status{10730});
    EXPECT_THAT(state(), Each(0));

    EXPECT_EQ(EnterErrorRecord(&list, axis.p_user, &record), Status::ok);
    EXPECT_THAT(state(), ElementsAre(0, 0, 1, 29217));
}

} // namespace
} // namespace vrd7::man
