/*
 * Puts error records into an object's message record and error FIFO and takes them out again on
 * acknowledgement. Writes end in enqueue, which stamps the record, shows it if nothing is pending
 * and raises the counter of its class. acknowledge_err_rec goes the other way: it lowers the
 * counter of the shown record and moves the next one up from the FIFO. Counters, shown record and
 * FIFO belong together and change under cs_glvar.
 */
#include "nc_manager/errors/error_records.h"

#include "nc_manager/errors/net_trace.h"
#include "nc_manager/objects/critical_section.h"
#include "nc_manager/objects/records.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

// Entering and acknowledging must pick the same counter for a record, so both go through here. A
// class without a counter of its own counts as an error.
u8& counter_of(msg_text_req& message, Error number)
{
    switch (errorClass(number)) {
    case ErrorClass::libraryMessage: return message.library_count;
    case ErrorClass::warning: return message.warning_count;
    default: return message.error_count;
    }
}

bool any_pending(const msg_text_req& message)
{
    return message.error_count != 0 || message.warning_count != 0 || message.library_count != 0;
}

// Tells the MC library which send channel the drive has given up; the info counts them from 1.
void note_deactivated_sender(const nc_obj& object, const err_rec& record)
{
    const std::span<u8> deactivated{object.mod().send_deactivated[object.channel]};
    const u8 send_channel = static_cast<u8>(record.info);
    if (send_channel >= 1 && send_channel <= deactivated.size())
        publish(deactivated[send_channel - 1U], 1);
}

// Even a record that is shown at once passes through the FIFO: the diagnostics service reads the history from its
// slots.
void enqueue(nc_obj& object, const err_rec& record)
{
    // Comes before the test of p_msg, so that the MC library is told even when the object has no
    // message record.
    if (record.number == Error::couplingMasterDeactivated)
        note_deactivated_sender(object, record);
    if (!object.p_msg)
        return;

    const critical_section guard{object.list().cs_glvar};
    // When the push fails, the counters stay as they are: they may count only records that can
    // still be shown.
    if (!object.error_fifo.push(with_time_of_now(object.list(), record))) {
        object.error_overflow = true;
        return;
    }
    msg_text_req& message = *object.p_msg;
    // With nothing pending, the new record is shown directly and must not wait as well, so the
    // FIFO is emptied again. After errors A, B and C, A is shown, B and C wait, and the counters
    // add up to 3.
    if (!any_pending(message)) {
        message.shown = record;
        object.error_fifo.clear();
        object.error_overflow = false;
    }
    u8& counter = counter_of(message, record.number);
    publish(counter, static_cast<u8>(counter + 1));
}

} // namespace

error_fifo_entry with_time_of_now(const nc_list& list, const err_rec& record)
{
    error_fifo_entry entry{record, 0, 0};
    if (list.os_fn._siosClockGetTime != nullptr)
        list.os_fn._siosClockGetTime(&entry.seconds, &entry.nanoseconds);
    return entry;
}

void write_err_rec(nc_obj& object, const err_rec& record)
{
    write_ncman_err_net_trace(object.mod(), record, tag_of(object));
    enqueue(object, record);
}

void write_err_rec_all(nc_mod& mod, const err_rec& record, error_tracing tracing)
{
    for (nc_obj& axis : mod.axes()) {
        if (axis.deployed)
            enqueue(axis, record);
    }
    // The axes are served by enqueue, which does not trace; write_err_rec would give one entry for
    // each axis.
    if (tracing == error_tracing::once)
        write_ncman_err_net_trace(mod, record);
}

void write_err_rec_if_nc_object_in_ZK_Project(nc_obj& object, const err_rec& record)
{
    if (object.p_depl == nullptr && object.user_header().name[0] == '\0')
        return;
    write_err_rec(object, record);
    // The count drops only on the first write. A second error finds the object checked and leaves
    // the count alone.
    if (object.unmapped == unmapped_use::unchecked)
        --object.mod().unchecked_objects;
    object.unmapped = unmapped_use::checked;
}

void write_and_clear_err_rec(nc_obj& object, err_rec& slot)
{
    // The slot is passed by reference, so it may be emptied only after the write.
    write_err_rec(object, slot);
    slot = {};
}

void write_and_clear_mod_err_rec(nc_obj& object)
{
    write_and_clear_err_rec(object, object.mod().net_err);
}

void write_and_clear_ncobj_cmd_err_rec(nc_obj& object)
{
    write_and_clear_err_rec(object, object.chan().cmd_err);
}

void write_err_rec_cmd(nc_obj& object, Error number, ParId par_id)
{
    err_rec& slot = object.chan().cmd_err;
    slot.number = number;
    slot.par_id = par_id;
    write_and_clear_err_rec(object, slot);
}

void acknowledge_err_rec(nc_obj& object)
{
    // The lock covers the test as well, or another task could acknowledge the last record between
    // the test and the pop.
    const critical_section guard{object.list().cs_glvar};
    if (!object.p_msg || !any_pending(*object.p_msg))
        return;

    msg_text_req& message = *object.p_msg;
    u8& counter = counter_of(message, message.shown.number);
    if (counter != 0)
        publish(counter, static_cast<u8>(counter - 1));
    // After errors A, B and C, acknowledging A shows B and leaves a count of 2. Once C is
    // acknowledged the FIFO is empty and the shown record becomes blank.
    const std::optional<error_fifo_entry> next = object.error_fifo.pop();
    message.shown = next ? next->record : err_rec{};
}

} // namespace vrd7::man
