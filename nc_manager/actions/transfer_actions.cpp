// The actions that a channel object carries out: the transfers of its axes, and the commands of the drive's trace.
#include "nc_manager/actions/request.h"
#include "nc_manager/commands/exchange.h"
#include "nc_manager/objects/critical_section.h"
#include "nc_manager/transfer/hprio.h"
#include "nc_manager/transfer/parallel_cam.h"

namespace vrd7::man {
namespace {

// These work with the `data_block` of an axis record; the others bring a record of their own.
constexpr code_set data_block_subjects{ncDATA_BLOCK, ncXML_SETUP_PARAMETERS};

// Cam data and parameter sequences have a fixed ParID; ncDATA_BLOCK and the XML subjects get
// `ParId::none`.
ParId data_par_id_of(u16 subject)
{
    if (subject == ncCAM_DATA)
        return ParId::camData;
    return subject == ncPARAMETER_SEQUENCE ? ParId::sequenceData : ParId::none;
}

// Finds the record through the transfer itself, so `struct_link` and `user_record` must be filled
// in before the call. If there is neither a data block nor a record of the caller's own, nothing
// is cleared.
void clear_results(const xfer_req& xfer)
{
    if (datblock_axstruct* const block = data_block_of(xfer)) {
        block->done = 0;
        block->error = 0;
        block->length = 0;
        block->ident = 0;
        block->data_address = nullptr;
    } else if (auto* const record = xfer.user_record.as<datbl_user>()) {
        record->clearResults();
    }
}

// A missing record of the caller's own is the transfer's to report.
template <TransferKind kind>
Status accept_transfer(const action_request& request)
{
    nc_obj& axis = request.object;
    xfer_req& xfer = axis.cfg().xfer;
    // ncINIT is tested as a bit pattern within the action, so the code may carry other options
    // beside it.
    const bool initialises = (request.action & ncINIT) != 0;
    // `kind` doubles as the mark that the axis' transfer is taken. A busy sequence holds off only
    // another initialising transfer; a plain download may still start.
    if (xfer.kind != TransferKind::free || (initialises && xfer.sequence_busy != 0))
        return Status::busy;
    const bool has_own_record = !data_block_subjects.has(request.subject);
    Addr32<void>* const link = has_own_record ? nullptr : struct_link_of(request);
    // The last way to refuse. Everything that can fail stands above the first write to `xfer`,
    // because a refused request must leave no trace in it.
    if (!has_own_record && link == nullptr)
        return Status::missingRecord;

    xfer.kind = kind;
    xfer.par_id = data_par_id_of(request.subject);
    xfer.struct_link = link;
    xfer.user_record = has_own_record ? axis.axis().service.data_address.get() : nullptr;
    // Reserved ParIDs are admitted by any one of three things: an XML upload, the option in the
    // action code, or the setting of the module.
    xfer.reserved_allowed = kind == TransferKind::xmlUpload || (request.action & ncRESERVED_PAR_IDS) != 0 ||
                            axis.mod().reserved_par_ids_allowed;
    xfer.init_par_id = initialises ? for_axis(axis, ParId::sequenceInit, ParId::sequenceInitVirtual) : ParId::none;
    if (initialises) {
        // Kept apart from `user_record`, which the next transfer of the axis overwrites while the
        // sequence may still be busy.
        xfer.sequence_record = xfer.user_record;
        xfer.sequence_busy = 1;
        axis.sequence_watch = false;
    }
    xfer.parallel_allowed = suits_parallel_transfer(axis);
    clear_results(xfer);
    // Comes last, when all fields are set and the old results cleared, so that the transfer is not
    // requested half filled.
    request_transfer(axis);
    return ncOK;
}

Status accept_trace_start(const action_request& request)
{
    u8& status = request.object.channel_record().trace_status;
    // The caller still gets ncOK, and the queued command then reports the error. The status byte
    // is left alone, since it belongs to the trace that is running.
    if (traceStatus::isActive(status))
        only_report(request.object.cmd, Error::traceActive);
    else
        status = traceStatus::startRequested;
    return ncOK;
}

Status accept_trace_upload(const action_request& request)
{
    nc_obj& object = request.object;
    trc_upl_status* const status = object.channel_record().upload_status.get();
    trc_upl_buf* const buffers = object.channel_record().upload_buffers.get();
    // Both buffers and the status record must be there. This is checked before the lock is taken,
    // so the refusal has nothing to release.
    if (status == nullptr || buffers == nullptr || buffers->buffers[0].get() == nullptr ||
        buffers->buffers[1].get() == nullptr)
        return Status::missingRecord;
    // Guards the caller's status record against another upload. The way out for an active upload
    // releases the lock by hand; after a successful start it is still held on return.
    if (!sem_alloc(status->lock, object.list().cs_cmd))
        return Status::busy;

    if (status->active != 0) {
        only_report(object.cmd, Error::traceUploadActive);
        status->lock = 0;
        return ncOK;
    }
    status->length = 0;
    status->error = Error::none;
    // Names the drive that uploads: node 5 enters 5, and any value other than 0 counts as active
    // in the check above.
    status->active = static_cast<u8>(object.mod().node_nr);
    channel_object_state& work = object.chan().work;
    work.clear(channel_flag::upload_trace_block); // of an upload that the caller gave up
    work.upload_status = status;
    work.upload_buffers = buffers;
    return ncOK;
}

// The two subjects share their rows but not their records: ncXML_SETUP_PARAMETERS works with the
// axis' `data_block`, ncXML_PARAMETERS with a record of the caller's own.
constexpr code_set xml_subjects{ncXML_SETUP_PARAMETERS, ncXML_PARAMETERS};
constexpr code_set block_subjects{ncDATA_BLOCK, ncCAM_DATA, ncPARAMETER_SEQUENCE};

// The transfer rows name no command state, because `accept_transfer` itself hands the work over
// through `request_transfer`. The trace rows of a module queue a command; a stop needs no
// preparation and has no accept function.
constexpr action_row actions[] = {
    {block_subjects, any_par_ids(ncDOWNLOAD), on_axes, accept_transfer<TransferKind::download>},
    {{ncPARAMETER_SEQUENCE}, any_par_ids(ncINIT_DOWNLOAD), on_axes, accept_transfer<TransferKind::download>},
    {{ncDATA_BLOCK}, any_par_ids(ncUPLOAD), on_axes, accept_transfer<TransferKind::upload>},
    {{ncDATA_BLOCK}, any_par_ids(ncGET_PAR), on_axes, accept_transfer<TransferKind::read>},
    {xml_subjects, any_par_ids(ncDOWNLOAD), on_axes, accept_transfer<TransferKind::xmlDownload>},
    {xml_subjects, any_par_ids(ncUPLOAD), on_axes, accept_transfer<TransferKind::xmlUpload>},

    {{ncPARAMETER_TRACE}, {ncSTART}, {ncMODULE}, accept_trace_start, command_state::trace_start},
    {{ncPARAMETER_TRACE}, {ncSTOP}, {ncMODULE}, nullptr, command_state::trace_stop},
    {{ncPARAMETER_TRACE}, {ncUPLOAD}, {ncMODULE}, accept_trace_upload, command_state::trace_upload},
};

} // namespace

action_table channel_object_actions()
{
    return actions;
}

} // namespace vrd7::man
