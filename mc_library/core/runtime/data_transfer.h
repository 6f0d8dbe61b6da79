// Handing a cam, a parameter sequence or a parameter table to the NC manager. An axis has one transfer record, which a
// block holds from filling it until the manager has answered:
//
//     Next send()                                            Next awaitTransfer()
//     {                                                      {
//         DataTransfer transfer{axis, fb.transfer_ticket};       switch (pollTransfer(axis, fb.transfer_ticket)) {
//         if (!transfer)                                         case Answer::pending: return endCall;
//             return endCall;                                    case Answer::failed: return fail(...);
//         transfer.record().index = slot;                        case Answer::done: break;
//         transfer.useDataObject(name);                          }
//         if (!transfer.submit(ncCAM_DATA, ncDOWNLOAD, id))      ...
//             return endCall;                                }
//         return nextCall(Step::awaitTransfer);
//     }
#pragma once

#include "mc_library/core/runtime/nc_action.h"

#include <string_view>

namespace vrd7::mc {

// Takes `datbl_sema` and the axis record, or neither. The record stays locked to the end of the scope; the semaphore
// stays taken, under the ticket, if the transfer was accepted.
class DataTransfer {
public:
    DataTransfer(AxisView axis, Ticket& ticket);
    DataTransfer(const DataTransfer&) = delete;
    DataTransfer& operator=(const DataTransfer&) = delete;
    ~DataTransfer();

    explicit operator bool() const { return open_; }

    // All zero at first. The data that it points at must stay until the answer is in.
    datbl_user& record() const { return axis_->datbl_rec; }

    void useMemory(const void* data, u32 length) const;
    // A name of 12 characters fills its field, and has no terminator.
    void useDataObject(std::string_view name) const;

    // False: the manager did not accept the transfer now.
    bool submit(u16 subject, u16 action, FbId id);

private:
    AxisView axis_;
    Ticket& ticket_;
    bool open_ = false;
    bool accepted_ = false;
};

// How the transfer that was submitted last stands. After a failure the reason is in the axis' error records.
Answer transferAnswer(AxisView axis);

// The same, and releases the record when the transfer has ended.
Answer pollTransfer(AxisView axis, Ticket& ticket);

inline void releaseTransfer(AxisView axis, Ticket& ticket)
{
    axis->datbl_sema.release(ticket);
}

} // namespace vrd7::mc
