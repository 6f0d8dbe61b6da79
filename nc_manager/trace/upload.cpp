/*
 * Collects the recorded data of all drives in a trace and stores it as one binary image or as a
 * text table. The block lengths are read first, because the total size must be known before the
 * target is opened or memory is taken. The image is a header, one name per drive and then the data
 * blocks in the same order. For binary output it goes straight to the file or module; for text it
 * is built in memory and converted from there. The drive list of the finished trace must still
 * stand in the work area.
 */
#include "nc_manager/channels/segments.h"
#include "nc_manager/storage/clock.h"
#include "nc_manager/storage/data_object.h"
#include "nc_manager/trace/chart_text.h"
#include "nc_manager/trace/data_objects.h"
#include "nc_manager/trace/objects.h"
#include "nc_manager/trace/recorders.h"
#include "nc_manager/transfer/drive_trace.h"

namespace vrd7::man {
namespace {

constexpr std::string_view generated_name_suffix = "$j";

bool is_file(TraceTarget target)
{
    return target == TraceTarget::file || target == TraceTarget::datedFile;
}

bool check_request(err_rec& err, const TraceDataObject& request)
{
    // Both range tests rely on the order of the enumerators. A file takes formats up to
    // `tabSeparated`, a module nothing above `binary`.
    if (request.target < TraceTarget::moduleWithGeneratedName || request.target > TraceTarget::datedFile)
        return fail(err, Error::dataObjectTypeInvalid);
    if (request.format > (is_file(request.target) ? TraceFormat::tabSeparated : TraceFormat::binary))
        return fail(err, Error::dataObjectFormatInvalid);
    return request.name[0] != '\0' || fail(err, Error::dataObjectNameMissing);
}

trace_block_name mutrc_init_par_trace_name(const traced_drive& drive)
{
    const nc_obj& object = *drive.first_object;
    trace_block_name name{};
    TextBuilder text{name.text};
    // An object without a name of its own gets one made of interface, station and axis. Node 3
    // with channel 0 ends in ".ST3_Axis1", as axes are counted from 1 here. `first_object` is set
    // only for drives with test data points, so other drives must not come here.
    if (text.append(textOf(object.user_header().name)).size() == 0)
        text.append(interface_name(object.mod())).format(".ST%u_Axis%u", object.mod().node_nr, object.channel + 1U);
    return name;
}

// A trigger drive without test data points has no block.
std::span<const traced_drive> drives_with_data(mutrc_work& work)
{
    // The last entry decides, because channel drives are listed for a point and have at least one;
    // only the trigger drive can be without. The list must not be empty, which holds after a
    // successful listing.
    return work.drives().back().point_count != 0 ? work.drives() : work.channel_drives();
}

class sink_receiver final : public text_receiver {
public:
    explicit sink_receiver(output_sink& sink) : sink_{sink} {}
    bool take(std::string_view piece) override { return sink_.write(asBytes(piece)); }

private:
    output_sink& sink_;
};

// `read_lengths` has to succeed before either store method runs: it opens the blocks and fills
// `lengths_` and `image_length_`, on which both rely.
class upload {
public:
    upload(nc_obj& trace, err_rec& err)
        : list_{trace.list()}, err_{err}, work_{trace_work_of(trace)}, drives_{drives_with_data(work_)}
    {
    }

    // Opens the block of every drive, all of which stay open until they have been read.
    bool read_lengths()
    {
        u64 data_length = 0;
        for (std::size_t i = 0; i < drives_.size(); ++i) {
            if (!open_trace_data(port_of(drives_[i], err_), lengths_[i]))
                return false;
            data_length += lengths_[i];
        }
        // Summed in 64 bits, so that many large blocks cannot wrap round and slip past the limit
        // below.
        image_length_ = trace_header_length(drives_.size()) + data_length;
        if (image_length_ > UINT32_MAX)
            return fail(err_, Error::dataModuleNoMemory, UINT32_MAX);
        // Blocks that are all empty count as a failure, so no target is created that holds a
        // header alone.
        return data_length != 0 || fail(err_, Error::noTraceData);
    }

    std::optional<u32> store_image(const TraceDataObject& request)
    {
        const data_object target{.type = is_file(request.target) ? data_object_type::file : data_object_type::module,
                                 .name = textOf(request.name),
                                 .device = textOf(request.device),
                                 .extension = ".bin",
                                 .time_suffix = request.target == TraceTarget::datedFile};
        // The module information takes the version with its bytes swapped, while the header inside
        // the image has it as it is.
        const nc_module_info info{.type = nc_module_type::parameter_trace,
                                  .version_big_endian = byteSwapped(list_.nc_sw_version)};
        output_sink sink{list_, err_};
        // The steps stop at the first failure, and `finish` is reached only when header and blocks
        // have been written in full.
        if (!sink.open(target, {info}, image_length_) || !write_image(sink) || !sink.finish())
            return std::nullopt;
        return sink.module().ident;
    }

    // A row takes values from all blocks, so the whole image must be at hand first.
    bool store_text(const TraceDataObject& request)
    {
        pool_memory image;
        if (!image.allocate(err_, image_length_))
            return false;
        // The same `write_image` serves both ways; here the sink fills the allocated memory
        // instead of a file or module.
        output_sink sink{list_, err_};
        sink.open_memory(image.bytes());
        return write_image(sink) && mutrc_convert_bin_to_text_file(request, image.bytes());
    }

private:
    bool write_image(output_sink& sink)
    {
        if (!write_header(sink))
            return false;
        // The blocks must follow in the order of the names in the header, as both walk `drives_`.
        for (std::size_t i = 0; i < drives_.size(); ++i) {
            if (!copy_block(port_of(drives_[i], err_), lengths_[i], sink))
                return false;
        }
        return true;
    }

    bool write_header(output_sink& sink) const
    {
        const mtrc_bin_hdr header{.length = trace_header_length(drives_.size()),
                                  .sw_version = list_.nc_sw_version,
                                  .kind = mtrc_kind::parameter_trace,
                                  .variant = static_cast<u16>(drives_.size())};
        bool written = sink.write(bytesOf(header));
        // After a failed write the loop runs on without writing, and the result stays false.
        for (const traced_drive& drive : drives_)
            written = written && sink.write(bytesOf(mutrc_init_par_trace_name(drive)));
        return written;
    }

    static bool copy_block(const drive_port& port, u32 length, output_sink& sink)
    {
        // A block is fetched in segments of at most `acyc_data_size` bytes. Each is passed on
        // before the next is requested, so one small buffer is enough whatever the block's length.
        for (segment_reader reader{length, acyc_data_size}; !reader.done();) {
            u8 segment[acyc_data_size]{};
            if (!rzt_request(port, reader.request(), segment) || !sink.write(reader.take(segment)))
                return false;
        }
        return true;
    }

    bool mutrc_convert_bin_to_text_file(const TraceDataObject& request, Bytes bytes)
    {
        const calendar_time now = nc_get_date_time();
        // Twice the size of the requested name, to leave room for the date and time that a dated
        // file gets behind it.
        char field[2 * sizeof request.name];
        TextBuilder name{field};
        name.append(textOf(request.name));
        if (request.target == TraceTarget::datedFile)
            nc_file_date_time_string(name, now);
        const std::string_view extension = request.format == TraceFormat::commaSeparated ? ".csv" : ".txt";

        // The trigger drive's block, if it has one, is the last: with three blocks its index is 2.
        // Otherwise block 0 is passed. Comparing addresses works because `drives_` is a view of
        // the work area's own table.
        const bool trigger_drive_has_block = &drives_.back() == work_.trigger_drive();
        const trace_image image{bytes, {lengths_, drives_.size()}, trigger_drive_has_block ? drives_.size() - 1 : 0};
        output_sink file{list_, err_};
        sink_receiver receiver{file};
        // The time used for the file name is also handed to the text, so the two agree.
        return file.open_file({textOf(request.device), name.text(), extension}) &&
               write_chart_text(image, request.format, now, receiver) && file.finish();
    }

    const nc_list& list_;
    err_rec& err_;
    mutrc_work& work_;
    std::span<const traced_drive> drives_;
    // One less than the drive table is enough, because each drive with a block has at least one
    // test data point.
    u32 lengths_[tracePointCount]{};
    u64 image_length_ = 0;
};

} // namespace

std::optional<u32> rzt_cmd_mutrc_upload(nc_obj& trace, err_rec& err)
{
    upload job{trace, err};
    if (!job.read_lengths())
        return std::nullopt;

    // A reference and not a copy, so that a generated name is written to the record and the user
    // can read there what the module is called.
    TraceDataObject& shown = trace_record_of(trace).data_object;
    if (shown.target == TraceTarget::moduleWithGeneratedName) {
        TextBuilder name{shown.name};
        nc_QvModDefaultNameDateTimeKey(name, generated_name_suffix);
    }
    // Copied after the name is in place, so that the check and the storing work on the same
    // request.
    const TraceDataObject request = shown;
    if (!check_request(err, request))
        return std::nullopt;
    if (request.format == TraceFormat::binary)
        return job.store_image(request);
    // A text upload creates no module, so it reports the ident 0 for success.
    return job.store_text(request) ? std::optional{0U} : std::nullopt;
}

} // namespace vrd7::man
