/*
 * Opens an axis' transfer record for one block, submits it and reads the answer. The constructor
 * takes the semaphore, then the axis lock; the destructor gives back the lock, and the semaphore
 * too unless the manager accepted the transfer, which leaves that to pollTransfer() in a later
 * call.
 */
#include "mc_library/core/runtime/data_transfer.h"

#include "shared/hand_over.h"
#include "shared/text.h"

namespace vrd7::mc {
namespace {

// A block that has failed gives the semaphore up while the manager may still be reading the record.
bool managerIsFree(AxisView axis)
{
    const xfer_req& xfer = axis.config().xfer;
    return observe(xfer.kind) == TransferKind::free && observe(xfer.sequence_busy) == 0;
}

} // namespace

DataTransfer::DataTransfer(AxisView axis, Ticket& ticket) : axis_{axis}, ticket_{ticket}
{
    if (!axis->datbl_sema.take(ticket))
        return;
    open_ = managerIsFree(axis) && axis->lockMcObj.take();
    // Clearing also wipes the done and error marks of the last transfer, which transferAnswer()
    // could otherwise take for the answer to this one.
    if (open_)
        record() = {};
    else
        releaseTransfer(axis, ticket);
}

DataTransfer::~DataTransfer()
{
    if (!open_)
        return;
    axis_->lockMcObj.release();
    if (!accepted_)
        releaseTransfer(axis_, ticket_);
}

void DataTransfer::useMemory(const void* data, u32 length) const
{
    record().data = data;
    record().length = length;
}

void DataTransfer::useDataObject(std::string_view name) const
{
    copyBytes(mutableBytesOf(record().name), asBytes(name));
}

bool DataTransfer::submit(u16 subject, u16 action, FbId id)
{
    accepted_ = McNcaction(axis_, subject, action, id, &record()) == Status::ok;
    return accepted_;
}

Answer transferAnswer(AxisView axis)
{
    const datbl_user& record = axis->datbl_rec;
    if (observe(record.done) != 0)
        return Answer::done;
    return observe(record.error) != 0 ? Answer::failed : Answer::pending;
}

Answer pollTransfer(AxisView axis, Ticket& ticket)
{
    const Answer answer = transferAnswer(axis);
    // After done or failed another block may take the record, so its marks then no longer speak
    // for this caller.
    if (answer != Answer::pending)
        releaseTransfer(axis, ticket);
    return answer;
}

} // namespace vrd7::mc
