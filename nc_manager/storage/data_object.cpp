/*
 * Sends the reading and writing of data objects either to the module functions or to the file
 * functions, by the object's type. Whole objects pass through nc_get_datobj_data and
 * store_data_object in one call. output_sink instead remembers its target from open to finish, so
 * that pieces can follow one another. Whatever is not a file has to pass is_module before a module
 * is searched or created.
 */
#include "nc_manager/storage/data_object.h"

#include "nc_manager/objects/records.h"

namespace vrd7::man {
namespace {

constexpr u32 file_buffer_size = 20000;

// Callers deal with files first, so what fails here is a type number that is neither: 2, for
// example, gives Error::dataObjectTypeInvalid.
bool is_module(err_rec& err, const data_object& object)
{
    return object.type == data_object_type::module || fail(err, Error::dataObjectTypeInvalid);
}

std::optional<stored_module> replace_module(const nc_list& list, err_rec& err, const data_object& object,
                                            const module_description& description, u64 length, Bytes first = {},
                                            Bytes second = {})
{
    if (!is_module(err, object) || !may_replace_module(list, err, object.name, description.info.type))
        return std::nullopt;
    return ncdatmod_create(list, err, object.name, description, length, first, second);
}

} // namespace

bool nc_get_datobj_data(const nc_list& list, err_rec& err, const data_object& object, nc_module_type expected,
                        input_source& source)
{
    // A file carries no module type to compare, so `expected` counts for modules only. The
    // source's module record is not filled on this path.
    if (object.is_file()) {
        if (!nc_file_read(list, err, object.file(), source.copy))
            return false;
        source.data = source.copy.bytes();
        return true;
    }
    if (!is_module(err, object))
        return false;
    const nc_mod_search search = search_data_module(list, object.name, expected);
    if (search.failure) {
        err = search_error(search);
        return false;
    }
    source.data = search.data;
    source.module = {search.props.ident, search.data.data()};
    source.memory_type = search.props.memory_type;
    return true;
}

std::optional<stored_module> store_data_object(const nc_list& list, err_rec& err, const data_object& object,
                                               const module_description& description, Bytes first, Bytes second)
{
    if (!object.is_file())
        return replace_module(list, err, object, description, first.size() + second.size(), first, second);
    // The record is zero but present, so that a caller can tell a file that was written from a
    // failure, which gives nothing.
    return nc_file_create(list, err, object.file(), first, second) ? std::optional{stored_module{}} : std::nullopt;
}

// Covers a sink that was left before finish. The file is closed without a flush, so pieces still
// in the buffer do not reach it.
output_sink::~output_sink()
{
    err_rec outranked{};
    if (target_ == target::file)
        nc_file_close(list_, outranked, file_.file);
}

bool output_sink::open(const data_object& object, const module_description& description, u64 length)
{
    if (object.is_file())
        return open_file(object.file());
    const auto module = replace_module(list_, err_, object, description, length);
    if (!module)
        return false;
    target_ = target::module;
    module_ = *module;
    return true;
}

bool output_sink::open_file(const file_name& file)
{
    const auto ident = nc_file_create_new_file(list_, err_, file);
    if (!ident)
        return false;
    // Set only once the file exists; before that the destructor would close a file that was never
    // opened.
    target_ = target::file;
    file_ = {.file = *ident};
    // Without the buffer, writing is only slower.
    if (err_rec ignored{}; file_room_.allocate(ignored, file_buffer_size))
        file_.room = file_room_.bytes();
    return true;
}

void output_sink::open_memory(MutableBytes memory)
{
    target_ = target::memory;
    memory_ = memory;
}

bool output_sink::write(Bytes data)
{
    if (!write_at_end(data))
        return false;
    // Counted only after success, because written_ is also the offset of the next piece in a
    // module: after pieces of 100 and 50 bytes the next goes to 150.
    written_ += static_cast<u32>(data.size());
    return true;
}

bool output_sink::write_at_end(Bytes data)
{
    if (target_ == target::file)
        return nc_file_write_buffered(list_, err_, file_, data);
    if (target_ == target::module) {
        const kx::Status status =
            list_.os_fn.ncda_wr(module_.ident, data.data(), static_cast<u32>(data.size()), written_);
        return status == kx::ok || fail(err_, Error::dataModuleWriteFailed, status);
    }
    // The check comes before the copy, so a piece that does not fit leaves the memory untouched.
    if (data.size() > memory_.size())
        return fail(err_, Error::transferBufferTooSmall);
    // memory_ is always the room still free: 60 bytes written into 100 leave a view of the last
    // 40.
    memory_ = memory_.subspan(copyBytes(memory_, data));
    return true;
}

bool output_sink::finish()
{
    if (target_ != target::file)
        return true;
    // If the flush fails, the target is still the file, and the destructor closes it.
    if (!nc_file_flush(list_, err_, file_))
        return false;
    open_memory({}); // so that the file is closed only once
    return nc_file_close(list_, err_, file_.file);
}

} // namespace vrd7::man
