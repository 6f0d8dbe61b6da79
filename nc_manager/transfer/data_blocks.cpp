// Plain data blocks between a drive and a module, a file or the caller's buffer. Up to two index ParIDs choose the
// block; its length travels under its own ParID, and its data in segments.
#include "nc_manager/channels/segments.h"
#include "nc_manager/dictionary/par_dictionary.h"
#include "nc_manager/transfer/block_writes.h"
#include "nc_manager/transfer/callers_data.h"
#include "nc_manager/transfer/framed_download.h"
#include "nc_manager/transfer/transfers.h"

namespace vrd7::man {
namespace {

bool has_type(ParId id, ParType type)
{
    return info_par_dat(id).type == raw(type);
}

// The indexes go out as u16 values, so a ParID of another type cannot carry one.
bool is_index_or_none(ParId id)
{
    return id == ParId::none || has_type(id, ParType::uint16);
}

bool check_par_ids(err_rec& err, const datblock_axstruct& block)
{
    if (!has_type(block.par_id, ParType::dataBlock) && !has_type(block.par_id, ParType::binaryBlock))
        return fail(err, Error::transferParIdInvalid);
    if (!is_index_or_none(block.index1_par_id))
        return fail(err, Error::transferIndex1ParIdInvalid);
    if (!is_index_or_none(block.index2_par_id))
        return fail(err, Error::transferIndex2ParIdInvalid);
    // A cam is chosen by exactly one index, under camDataIndex; for other blocks either index may
    // be missing.
    if (block.par_id == ParId::camData && block.index1_par_id != ParId::camDataIndex)
        return fail(err, Error::transferIndex1ParIdInvalid);
    if (block.par_id == ParId::camData && block.index2_par_id != ParId::none)
        return fail(err, Error::transferIndex2ParIdInvalid);
    return true;
}

bool check_name(err_rec& err, const data_object& object)
{
    return !object.name.empty() || fail(err, Error::transferNameMissing);
}

nc_module_type module_type_of(const datblock_axstruct& block)
{
    return block.par_id == ParId::camData ? nc_module_type::cam : nc_module_type::data_block;
}

bool write_indexes(const drive_port& port, const datblock_axstruct& block)
{
    // An index without a ParID counts as written. If the first write fails, the second is not
    // sent.
    const auto write = [&port](ParId id, u16 index) {
        return id == ParId::none || write_despite_warning(port, par_write(id, index));
    };
    return write(block.index1_par_id, block.index1) && write(block.index2_par_id, block.index2);
}

// A warning in answer to the abort of an earlier block must not let the segments go into that block.
bool open_for_writing(const drive_port& port, ParId par_id, u32 length)
{
    if (acyc_open_block_write(port, par_id, length))
        return true;
    // The ParID in the error record tells which request was warned about. If it was the abort, the
    // length has not gone out yet and is written here; a warning about the length itself leaves
    // the block open, and the segments may follow.
    return isWarning(port.err.number) &&
           (port.err.par_id != ParId::abortBlockWrite || write_despite_warning(port, par_write(par_id, length)));
}

// Only a last segment closes the block, so even an empty one has that.
bool write_block(const drive_port& port, ParId par_id, Bytes data)
{
    if (!open_for_writing(port, par_id, static_cast<u32>(data.size())))
        return false;
    segment_writer writer{data, acyc_data_size};
    do {
        if (!write_despite_warning(port, writer.request()))
            return false;
        writer.advance();
    } while (!writer.done());
    return true;
}

void download_plain(transfer_job& job, const datblock_axstruct& block)
{
    const data_object object = data_object_of(block);
    input_source source;
    // The data is found before the first write to the drive, so a refused record or a missing
    // module does not disturb the indexes there.
    if (!check_par_ids(job.err, block) || !check_name(job.err, object) ||
        !nc_get_datobj_data(job.list(), job.err, object, module_type_of(block), source))
        return;
    // The result is set only after the last segment has been accepted; until then the job shows no
    // length.
    if (write_indexes(job.port(), block) && write_block(job.port(), block.par_id, source.data))
        job.result = transfer_result{static_cast<u32>(source.data.size()), source.module.ident, source.module.data};
}

bool reads_into_buffer(const transfer_job& job)
{
    return job.xfer().kind == TransferKind::read;
}

bool check_target(transfer_job& job, const datblock_axstruct& block)
{
    // Runs before the drive is asked for anything, so a bad target costs no request. Whether the
    // data fits the buffer can be told only later, in open_target, when the drive has given the
    // length.
    if (reads_into_buffer(job)) {
        if (block.buffer == nullptr)
            return fail(job.err, Error::transferBufferZero);
        return block.buffer_length != 0 || fail(job.err, Error::transferBufferLengthZero);
    }
    const data_object object = data_object_of(block);
    if (!check_name(job.err, object))
        return false;
    // A file is not looked up in advance; its faults show when the sink is opened.
    if (object.type != data_object_type::module)
        return true;
    const nc_mod_search existing = search_data_module(job.list(), object.name, module_type_of(block));
    // That no such module exists yet is no fault for an upload. Other search failures are, and
    // they end the transfer here.
    if (!existing.failure || existing.failure == search_reason::not_found)
        return true;
    job.err = search_error(existing);
    return false;
}

module_description description_of(const datblock_axstruct& block)
{
    // The numbers are stored in big-endian order, so index 0x0102 becomes 0x0201 here. An index
    // without a ParID is noted as 0, whatever the caller left in the field.
    const auto noted = [](ParId id, u16 index) { return id != ParId::none ? byteSwapped(index) : u16{0}; };
    return {.info = {.type = module_type_of(block),
                     .subtype = any_package,
                     .par_id_big_endian = byteSwapped(toNumber(block.par_id)),
                     .index1_big_endian = noted(block.index1_par_id, block.index1),
                     .index2_big_endian = noted(block.index2_par_id, block.index2)}};
}

bool open_target(transfer_job& job, const datblock_axstruct& block, u32 length, output_sink& sink)
{
    if (!reads_into_buffer(job))
        return sink.open(data_object_of(block), description_of(block), length);
    // A block of 120 bytes is refused for a buffer of 100 rather than cut. The sink then gets
    // exactly the block's length, not the whole buffer, so the rest of the buffer stays as it was.
    if (length > block.buffer_length)
        return fail(job.err, Error::transferBufferTooSmall);
    sink.open_memory({block.buffer.get(), length});
    return true;
}

// A warning stands in the place of a segment's data, so here it is a failure.
bool read_segments(const drive_port& port, u32 length, output_sink& sink)
{
    segment_reader reader{length, acyc_data_size};
    do {
        // Cleared for each segment, so a short answer cannot leave bytes of the segment before it
        // in the data.
        u8 answer[acyc_data_size]{};
        if (!acyc_requ_wait_resp(port, reader.request(), answer) || !sink.write(reader.take(answer)))
            return false;
    } while (!reader.done());
    return sink.finish();
}

} // namespace

void rzt_cmd_dat_block_download(transfer_job& job)
{
    // The temporary copy lives until the call returns, so a caller who changes the record
    // meanwhile cannot change what was checked.
    if (const datblock_axstruct* block = job.data_block())
        download_plain(job, datblock_axstruct{*block});
    else
        download_framed(job);
}

void rzt_cmd_dat_block_upload(transfer_job& job)
{
    // A copy, so that what was checked is what is used.
    const datblock_axstruct block = *job.data_block();
    const drive_port port = job.port();
    // The index writes stand last because they are the first step that reaches the drive.
    if (!check_par_ids(job.err, block) || !check_target(job, block) || !write_indexes(port, block))
        return;
    const std::optional<u32> length = acyc_open_block(port, block.par_id);
    output_sink sink{job.list(), job.err};
    // The order matters: the length opens the target, the open target takes the segments, and the
    // result is set only when the sink has finished. A failure at one step skips those after it.
    if (length && open_target(job, block, *length, sink) && read_segments(port, *length, sink))
        job.result = transfer_result{*length, sink.module().ident, sink.module().data};
}

} // namespace vrd7::man
