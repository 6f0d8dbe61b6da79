// Parameter tables at run time, over the acyclic channel. A download writes a table's values; an upload makes a new
// table from a given one, with the drive's values in it. Any error response ends them, a warning too.
#include "nc_manager/channels/acyclic.h"
#include "nc_manager/dictionary/par_dictionary.h"
#include "nc_manager/dictionary/value_text.h"
#include "nc_manager/objects/records.h"
#include "nc_manager/transfer/callers_data.h"
#include "nc_manager/transfer/par_table_reader.h"
#include "nc_manager/transfer/transfers.h"
#include "shared/text.h"

namespace vrd7::man {
namespace {

// The caller's own record. It may end behind the name, and its `sent_length` counts parameters.
using xmlpar_user = datbl_user;

// Takes the answer of a pure function over. True when it is no error.
bool passes(err_rec& err, const err_rec& found)
{
    if (found.number == Error::none)
        return true;
    err = found;
    return false;
}

// Gives the number of parameters in the table, or nothing when it has a fault or `visit` has failed.
template <typename Visit>
std::optional<u32> for_each_parameter(err_rec& err, std::string_view table, Visit visit)
{
    par_table_reader reader{table};
    u32 count = 0;
    for (; const std::optional<table_parameter> parameter = reader.rd_next_xml_vrd_par(); ++count)
        if (!visit(*parameter))
            return std::nullopt;
    return passes(err, reader.error()) ? std::optional{count} : std::nullopt;
}

bool applies(const table_parameter& parameter, const drive_port& port)
{
    return parameter.applies_to(port.mod.hardware.operating_system.version);
}

bool write_parameter(const drive_port& port, const table_parameter& parameter, bool reserved_allowed)
{
    constexpr u8 no_resends = 0;
    table_value value;
    if (!passes(port.err, parameter.convert(value, reserved_allowed)))
        return false;
    if (value.length > max_par_value_length)
        return acyc_write_block(port, parameter.par_id(), value.bytes(), no_resends);
    return acyc_requ_wait_resp(port, par_write_bytes(parameter.par_id(), value.bytes()).with_resends(no_resends));
}

// Gives the number of parameters written.
std::optional<u32> rzt_cmd_xml_vrd_par_download_execute(const drive_port& port, Bytes table, bool reserved_allowed)
{
    u32 written = 0;
    const auto write = [&](const table_parameter& parameter) {
        if (!applies(parameter, port))
            return true;
        ++written;
        return write_parameter(port, parameter, reserved_allowed);
    };
    return for_each_parameter(port.err, table_text(table), write) ? std::optional{written} : std::nullopt;
}

// The most that the drive's value can take in the new table.
std::size_t room_for_value(ParId id)
{
    const u16 length = len_par_dat(id);
    return length == unknown_par ? 0 : max_par_text_size + length * longest_entity;
}

// Writes the new table: the text of the old one up to each value, and then that value.
class table_upload {
public:
    table_upload(const drive_port& port, std::string_view table, bool reserved_allowed, MutableBytes room)
        : port_{port}, uncopied_{table}, reserved_allowed_{reserved_allowed}, out_{room}
    {
    }

    bool take(const table_parameter& parameter)
    {
        if (!passes(port_.err, parameter.check_access(reserved_allowed_)))
            return false;
        if (!applies(parameter, port_))
            return true;
        // The selector says which values the parameters behind it stand for.
        if (parameter.par_id() == ParId::tableSelector)
            return write_parameter(port_, parameter, reserved_allowed_);

        const u16 length = len_par_dat(parameter.par_id());
        if (length == unknown_par)
            return passes(port_.err, parameter.not_convertible());
        drop_old_value(parameter.text);
        return length > max_par_value_length ? append_long_value(parameter, length) : append_value(parameter);
    }

    Bytes finish() { return out_.append(asBytes(uncopied_)).passed(); }

private:
    void drop_old_value(std::string_view value)
    {
        const auto before = static_cast<std::size_t>(value.data() - uncopied_.data());
        out_.append(asBytes(uncopied_.substr(0, before)));
        uncopied_.remove_prefix(before + value.size());
    }

    bool append_value(const table_parameter& parameter)
    {
        u8 answer[max_par_value_length]{};
        char text[max_par_text_size];
        if (!acyc_read(port_, parameter.par_id(), answer))
            return false;
        if (convert_rd_dat_to_text(parameter.par_id(), answer, text).error != Error::none)
            return passes(port_.err, parameter.not_convertible());
        append_escaped(out_, text);
        return true;
    }

    bool append_long_value(const table_parameter& parameter, u16 descriptor_length)
    {
        char text[sizeof(table_value::data)]{};
        const std::optional<u32> length = acyc_open_block(port_, parameter.par_id());
        if (!length || !acyc_read_segments(port_, *length, mutableBytesOf(text)))
            return false;
        if (textOf(text).size() > descriptor_length)
            return passes(port_.err, parameter.not_convertible());
        append_escaped(out_, textOf(text));
        return true;
    }

    drive_port port_;
    std::string_view uncopied_;
    bool reserved_allowed_;
    ByteWriter out_;
};

// The module or file that the caller's record names. The name is empty for a table in memory.
data_object named_table(const transfer_job& job)
{
    if (const datblock_axstruct* block = job.data_block())
        return data_object_of(*block);
    return {.name = textOf(job.user_record()->name)};
}

bool find_table(transfer_job& job, input_source& source)
{
    const bool has_block = job.data_block() != nullptr;
    const xmlpar_user* const record = job.user_record();
    if (!has_block && record == nullptr)
        return fail(job.err, Error::dataBlockRecordZero);
    const data_object table = named_table(job);
    if (table.name.empty() && (has_block || job.xfer().kind == TransferKind::xmlUpload))
        return fail(job.err, Error::dataBlockNameMissing);
    return has_block ? nc_get_datobj_data(job.list(), job.err, table, nc_module_type::parameter_table, source)
                     : find_callers_data(job, *record, nc_module_type::parameter_table, source);
}

} // namespace

void rzt_cmd_xml_vrd_par_download(transfer_job& job)
{
    input_source source;
    if (!find_table(job, source))
        return;
    const bool reserved_allowed = job.xfer().reserved_allowed != 0;
    const stored_module shown = job.data_block() != nullptr ? source.module : stored_module{};
    if (const std::optional<u32> count =
            rzt_cmd_xml_vrd_par_download_execute(job.port(), source.data, reserved_allowed))
        job.result = transfer_result{*count, shown.ident, shown.data};
}

void rzt_cmd_xml_vrd_par_upload(transfer_job& job)
{
    input_source source;
    if (find_table(job, source))
        job.result = rzt_cmd_xml_vrd_par_upload_execute(job.port(), source.data, job.xfer().reserved_allowed != 0,
                                                        named_table(job), source.memory_type);
}

std::optional<transfer_result> rzt_cmd_xml_vrd_par_upload_execute(const drive_port& port, Bytes table,
                                                                  bool reserved_allowed, const data_object& target,
                                                                  u8 memory_type)
{
    const std::string_view text = table_text(table);
    u64 size = text.size();
    const auto measure = [&size](const table_parameter& parameter) {
        size += room_for_value(parameter.par_id());
        return true;
    };
    module_memory room;
    if (!for_each_parameter(port.err, text, measure) || !room.allocate(port.err, size))
        return std::nullopt;

    table_upload upload{port, text, reserved_allowed, room.bytes()};
    const std::optional<u32> count =
        for_each_parameter(port.err, text, [&upload](const table_parameter& next) { return upload.take(next); });
    if (!count)
        return std::nullopt;

    const module_description description{.info = {.type = nc_module_type::parameter_table}, .memory_type = memory_type};
    const std::optional<stored_module> stored =
        store_data_object(*port.mod.list, port.err, target, description, upload.finish());
    return stored ? std::optional{transfer_result{*count, stored->ident, stored->data}} : std::nullopt;
}

} // namespace vrd7::man
