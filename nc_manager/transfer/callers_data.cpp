/*
 * Turns the caller's record into the bytes to send: a name selects a stored data module, an empty
 * name selects the caller's own memory, and a record with both name and address is refused.
 */
#include "nc_manager/transfer/callers_data.h"

#include "shared/text.h"

namespace vrd7::man {

data_object data_object_of(const datblock_axstruct& record)
{
    return {data_object_type{record.object_type}, textOf(record.name), textOf(record.device)};
}

bool find_callers_memory(err_rec& err, const datbl_user& record, Bytes& data)
{
    if (record.data == nullptr)
        return fail(err, Error::dataBlockAddressZero);
    // The address is tested first, so a record with neither address nor length reports the
    // address.
    if (record.length == 0)
        return fail(err, Error::dataBlockLengthZero);
    data = {record.data.as<const u8>(), record.length};
    return true;
}

bool find_callers_data(transfer_job& job, const datbl_user& record, nc_module_type type, input_source& source)
{
    const std::string_view name = textOf(record.name);
    if (name.empty())
        return find_callers_memory(job.err, record, source.data);
    if (record.data != nullptr)
        return fail(job.err, Error::dataBlockNameAndAddress);
    return nc_get_datobj_data(job.list(), job.err, {.name = name}, type, source);
}

} // namespace vrd7::man
