/*
 * Sends cams and parameter sequences whose index and total length travel in front of the data,
 * inside the first request. download_framed checks the record, picks one of the two kinds and
 * passes its data through framed_writer, which cuts it into requests and marks the last. If a
 * ParID for initialisation is given, it is written after the data, and the NC task is told to
 * watch the sequence. The result is set only when all of this has succeeded.
 */
#include "nc_manager/transfer/framed_download.h"

#include "nc_manager/commands/list_entries.h"
#include "nc_manager/dictionary/par_dictionary.h"
#include "nc_manager/errors/net_trace.h"
#include "nc_manager/objects/records.h"
#include "nc_manager/transfer/block_writes.h"
#include "nc_manager/transfer/callers_data.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

// Gathers the data into requests. One goes out only when more data comes, or at the end, so the last is known.
class framed_writer {
public:
    framed_writer(const drive_port& port, ParId opening, u16 index, u32 length) : port_{port}, opening_{opening}
    {
        // The header takes the first bytes of the first frame, so that frame has less room for
        // data than the others.
        filled_ = copyBytes(frame_, framed_header{index, length}.bytes);
    }

    bool write(Bytes data)
    {
        while (!data.empty()) {
            // Data that exactly fills the frame is not sent here but left for finish(), which
            // marks it as the last.
            if (filled_ == sizeof frame_ && !send(false))
                return false;
            const std::size_t taken = copyBytes(MutableBytes{frame_}.subspan(filled_), data);
            filled_ += taken;
            data = data.subspan(taken);
        }
        return true;
    }

    // Without this call the bytes still in the frame would not leave, and the drive would see no
    // last segment.
    bool finish() { return send(true); }

private:
    bool send(bool last)
    {
        par_request request = par_segment(Bytes{frame_}.first(filled_), acyc_data_size, last);
        // The first request carries the ParID that names the kind of data; later ones keep the
        // ParID par_segment gave them.
        if (opening_ != ParId::none)
            request.par_id = opening_;
        opening_ = ParId::none;
        filled_ = 0;
        return write_despite_warning(port_, request);
    }

    drive_port port_;
    ParId opening_; // none once the first request is out
    u8 frame_[acyc_data_size]{};
    std::size_t filled_ = 0;
};

u16 index_to_send(const datbl_user& record)
{
    return (record.flags & datbl_user::noIndex) != 0 ? u16{0} : record.index;
}

bool check_record(err_rec& err, const datbl_user* record)
{
    if (record == nullptr)
        return fail(err, Error::dataBlockRecordZero);
    // Index 0 goes out when the caller has flagged that there is none, so a plain 0 is taken for a
    // forgotten index.
    if (record->index == 0 && (record->flags & datbl_user::noIndex) == 0)
        return fail(err, Error::dataBlockIndexZero);
    return true;
}

bool download_cam(transfer_job& job, const datbl_user& record, u32& length)
{
    input_source source;
    if (!find_callers_data(job, record, nc_module_type::cam, source))
        return false;
    length = static_cast<u32>(source.data.size());
    framed_writer writer{job.port(), ParId::camIndexAndData, index_to_send(record), length};
    return writer.write(source.data) && writer.finish();
}

// A parameter sequence as the drive takes it. An entry without a ParID extends the value of the one before.
struct sequence_entry {
    ParId par_id{};
    u8 value[4]{};
};
VRD7_SIZE_IS(sequence_entry, 6);

// The values of drive function blocks are cut to one entry.
bool needs_extension(ParId id)
{
    constexpr u16 first_function_block_par_id = 0x800;
    const bool of_function_block = toNumber(id) >= first_function_block_par_id && toNumber(id) <= lastInstanceParId;
    // A value of 8 bytes needs two entries, unless its ParID lies between 0x800 and
    // lastInstanceParId; then its first 4 bytes are sent alone.
    return !of_function_block && len_par_dat(id) > sizeof(sequence_entry::value);
}

// The caller's elements are entries of a parameter list, but their faults have numbers of their own.
class sequence_elements {
public:
    static bool is_format(u16 format) { return format <= raw(ParListFormat::longText); }

    sequence_elements(Bytes data, u16 format) : data_{data}, format_{format} {}

    // Bytes at the end that do not fill a whole element are not counted and so not sent.
    u32 count() const { return static_cast<u32>(data_.size() / entry_size(format_)); }

    // Must agree with what write_entries sends, so both ask needs_extension. Three elements of
    // which one is extended make 4 entries, or 24 bytes.
    u32 length_in_drive() const
    {
        u32 entries = 0;
        for (u32 index = 0; index < count(); ++index)
            entries += needs_extension(at(index).par_id()) ? 2U : 1U;
        return entries * u32{sizeof(sequence_entry)};
    }

    bool decode(err_rec& err, u32 index, bool reserved_allowed, par_request& request) const
    {
        constexpr u32 in_parameter_sequence = 2;
        const err_rec fault = at(index).make_write(request, reserved_allowed);
        switch (fault.number) {
        case Error::none: return true;
        // For a reserved ParID the detail is a fixed number; the other faults give the index of
        // the element instead.
        case Error::parIdReserved: return fail(err, fault.number, in_parameter_sequence, fault.par_id);
        case Error::listParAddressZero: return fail(err, Error::sequenceParAddressZero, index, fault.par_id);
        case Error::listTextTooLong: return fail(err, Error::sequenceTextTooLong, index, fault.par_id);
        case Error::listDataTooLong: return fail(err, Error::sequenceDataTooLong, index, fault.par_id);
        default: return fail(err, Error::sequenceTextParInvalid, index, fault.par_id);
        }
    }

private:
    // Making a write changes nothing in the entry.
    list_entry at(u32 index) const { return {format_, const_cast<u8*>(data_.data()), index}; }

    Bytes data_;
    ParListFormat format_;
};

bool write_entries(framed_writer& writer, ParId par_id, Bytes value)
{
    sequence_entry entry{par_id};
    sequence_entry extension;
    // The first copy returns how much fitted, and the extension takes what follows. A value of 8
    // bytes is split 4 and 4; one of 2 bytes leaves the rest of its entry zero.
    copyBytes(extension.value, value.subspan(copyBytes(entry.value, value)));
    return writer.write(bytesOf(entry)) && (!needs_extension(par_id) || writer.write(bytesOf(extension)));
}

bool download_sequence(transfer_job& job, const datbl_user& record, u32& length)
{
    Bytes data;
    if (!find_callers_memory(job.err, record, data))
        return false;
    // Must come before the elements are built, as their count divides by the size that belongs to
    // the format.
    if (!sequence_elements::is_format(record.element_format))
        return fail(job.err, Error::sequenceFormatInvalid);

    const sequence_elements elements{data, record.element_format};
    // The header with the length goes out first, so the elements are gone through once to add up
    // their size and again to send them.
    length = elements.length_in_drive();
    framed_writer writer{job.port(), ParId::sequenceIndexAndData, index_to_send(record), length};
    const nc_mod& mod = job.axis().mod();
    for (u32 index = 0; index < elements.count(); ++index) {
        par_request write;
        // Elements are decoded while sending, so when a later one is refused, requests with
        // earlier ones may already be in the drive. The missing finish() then leaves the transfer
        // without a last segment.
        if (!elements.decode(job.err, index, job.xfer().reserved_allowed != 0, write) ||
            !write_entries(writer, write.par_id, write.value))
            return false;
        if (mod.trace_downloads)
            write_info_net_trace_pardat6B(mod, TraceScope::object, tag_of(job.axis()), write.par_id, write.value);
    }
    return writer.finish();
}

// The NC task then watches the drive's status for the end of the sequence.
bool initialise_if_asked(transfer_job& job, const datbl_user& record)
{
    xfer_req& xfer = job.xfer();
    // No ParID means that no initialisation was asked for, which is a success.
    if (xfer.init_par_id == ParId::none)
        return true;
    if (!write_despite_warning(job.port(), par_write(xfer.init_par_id, index_to_send(record))))
        return false;
    // The count is set before the watch is published, so the NC task finds it ready when it starts
    // to watch.
    xfer.sequence_count = 1;
    publish(job.axis().sequence_watch, true);
    return true;
}

} // namespace

void download_framed(transfer_job& job)
{
    const datbl_user* record = job.user_record();
    if (!check_record(job.err, record))
        return;
    // A ParID other than camData is treated as a sequence.
    const auto download = job.xfer().par_id == ParId::camData ? download_cam : download_sequence;
    u32 length = 0;
    if (download(job, *record, length) && initialise_if_asked(job, *record))
        job.result = transfer_result{length};
}

} // namespace vrd7::man
