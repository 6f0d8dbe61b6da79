/*
 * Wraps the file library, whose calls can end as busy, in functions that return when the work is
 * done; a caller therefore waits here. Names are put together and checked by file_location before
 * the library sees them. Creating a file first removes one of the same name, and a whole-file read
 * or write closes its file whether or not the work succeeded. For piecewise writing, file_buffer
 * holds the file's ident, the offset reached and the bytes not yet written.
 */
#include "nc_manager/storage/files.h"

#include "nc_manager/objects/records.h"
#include "nc_manager/storage/clock.h"
#include "platform/kernel.h"

namespace vrd7::man {
namespace {

// Makes a call of the file library, and repeats it until it has ended.
template <typename Request>
kx::Status carry_out(void (*function)(Request*), Request& request)
{
    // The same request is passed each time, as its status tells whether the call has ended. The
    // sleep between two calls gives other tasks a turn.
    for (function(&request); request.status == kx::fileBusy; function(&request))
        RtkSleepTaskUsec(0);
    return request.status;
}

// On failure the library's status becomes the info of the error record; on success the record is
// not touched.
template <typename Request>
bool succeeds(void (*function)(Request*), Request& request, err_rec& err, Error otherwise)
{
    return carry_out(function, request) == kx::ok || fail(err, otherwise, request.status);
}

// Looks at the name part by part, with both kinds of slash as separators. "a/../b" is refused at
// its second part, and so is a name that begins with a slash. "a..b/c" passes, because a part has
// to be exactly "..".
bool leaves_device(std::string_view name)
{
    constexpr std::string_view separators = "/\\";
    if (name.find_first_of(separators) == 0)
        return true;
    for (;;) {
        // Without a further separator `end` is npos and substr gives the whole rest, so the last
        // part is checked too before the loop ends.
        const std::size_t end = name.find_first_of(separators);
        if (name.substr(0, end) == "..")
            return true;
        if (end == std::string_view::npos)
            return false;
        name.remove_prefix(end + 1);
    }
}

// A file's device and path as the file library takes them.
class file_location {
public:
    explicit file_location(const file_name& file)
    {
        TextBuilder path{path_};
        path.append(file.name);
        // The time is read once, when the location is made. Requests from the same location
        // therefore name the same file, even if the clock moves on between them.
        if (file.time_suffix)
            nc_file_date_time_string(path, nc_get_date_time());
        path.append(file.extension);
        // What is cut off would name another file.
        valid_ = copyText(device_, file.device) && !path.wasCut() && !leaves_device(file.name);
    }

    bool valid() const { return valid_; }

    template <typename Request>
    Request request() const
    {
        Request named;
        named.device = device_;
        named.name = path_;
        return named;
    }

private:
    static constexpr std::size_t field_size = 128;

    char device_[field_size]{};
    char path_[field_size]{};
    bool valid_ = false;
};

bool device_usable(const nc_list& list, err_rec& err, const file_name& file)
{
    if (!list.file_fn_ok)
        return fail(err, Error::fileLibraryMissing);
    return !file.device.empty() || fail(err, Error::fileDeviceMissing);
}

// A file that cannot be opened counts as missing.
bool remove_if_present(const nc_list& list, err_rec& err, const file_location& location)
{
    // Opened only to learn whether the file exists. It has to be closed again before it is
    // deleted, and a failed close ends the attempt.
    auto open = location.request<kx::FileOpenRequest>();
    if (carry_out(list.file_fn.FileOpen, open) != kx::ok)
        return true;
    auto removal = location.request<kx::FileDeleteRequest>();
    return nc_file_close(list, err, open.ident) &&
           succeeds(list.file_fn.FileDelete, removal, err, Error::fileDeleteFailed);
}

bool write_part(const nc_list& list, err_rec& err, kx::FileIdent file, u32 offset, Bytes data)
{
    kx::FileWriteRequest write{{}, file, offset, data.data(), static_cast<u32>(data.size())};
    // Empty data succeeds without a call of the library.
    return data.empty() || succeeds(list.file_fn.FileWrite, write, err, Error::fileWriteFailed);
}

bool write_through(const nc_list& list, err_rec& err, file_buffer& buffer, Bytes data)
{
    if (!write_part(list, err, buffer.file, buffer.offset, data))
        return false;
    // The offset moves only after a successful write, so after a failure it still marks the end of
    // what was written.
    buffer.offset += static_cast<u32>(data.size());
    return true;
}

// The error of the work on the file outranks that of closing it.
bool close_after(bool worked, const nc_list& list, err_rec& err, kx::FileIdent file)
{
    err_rec outranked{};
    // The close stands before `&& worked` so that it also runs when the work has failed.
    return nc_file_close(list, worked ? err : outranked, file) && worked;
}

bool read_whole(const nc_list& list, err_rec& err, const kx::FileOpenRequest& open, module_memory& content)
{
    if (!content.allocate(err, open.length))
        return false;
    // The length comes from the open request, which the library has filled in, and the content was
    // allocated to just that size.
    kx::FileReadRequest read{{}, open.ident, 0, content.bytes().data(), open.length};
    return succeeds(list.file_fn.FileRead, read, err, Error::fileReadFailed);
}

bool create_anew(const nc_list& list, err_rec& err, const file_name& file, kx::FileIdent& ident)
{
    if (!device_usable(list, err, file))
        return false;
    if (file.name.empty())
        return fail(err, Error::dataObjectNameMissing);
    const file_location location{file};
    if (!location.valid())
        return fail(err, Error::fileCreateFailed);

    auto create = location.request<kx::FileCreateRequest>();
    // The old file goes before the new one is created, so if creating fails, neither is there.
    if (!remove_if_present(list, err, location) ||
        !succeeds(list.file_fn.FileCreate, create, err, Error::fileCreateFailed))
        return false;
    ident = create.ident;
    return true;
}

} // namespace

std::optional<kx::FileIdent> nc_file_create_new_file(const nc_list& list, err_rec& err, const file_name& file)
{
    kx::FileIdent ident = 0;
    return create_anew(list, err, file, ident) ? std::optional{ident} : std::nullopt;
}

bool nc_file_write(const nc_list& list, err_rec& err, kx::FileIdent file, u32 offset, Bytes first, Bytes second)
{
    return write_part(list, err, file, offset, first) &&
           write_part(list, err, file, offset + static_cast<u32>(first.size()), second);
}

bool nc_file_close(const nc_list& list, err_rec& err, kx::FileIdent file)
{
    kx::FileCloseRequest close{{}, file};
    return succeeds(list.file_fn.FileClose, close, err, Error::fileCloseFailed);
}

bool nc_file_create(const nc_list& list, err_rec& err, const file_name& file, Bytes first, Bytes second)
{
    const auto ident = nc_file_create_new_file(list, err, file);
    // The write is an argument of close_after, so it has ended before the file is closed. Without
    // an ident neither takes place.
    return ident && close_after(nc_file_write(list, err, *ident, 0, first, second), list, err, *ident);
}

bool nc_file_read(const nc_list& list, err_rec& err, const file_name& file, module_memory& content)
{
    if (!device_usable(list, err, file))
        return false;
    const file_location location{file};
    if (!location.valid())
        return fail(err, Error::fileOpenFailed);

    auto open = location.request<kx::FileOpenRequest>();
    return succeeds(list.file_fn.FileOpen, open, err, Error::fileOpenFailed) &&
           close_after(read_whole(list, err, open, content), list, err, open.ident);
}

// Small pieces gather in the buffer. With room for 20000 and 19000 in use, a piece of 1500 first
// flushes the buffer and then becomes its only content. A piece of 25000 goes straight to the file
// after the flush. With no room at all, each piece that is not empty goes straight through.
bool nc_file_write_buffered(const nc_list& list, err_rec& err, file_buffer& buffer, Bytes data)
{
    // The flush comes before anything else is written, or a large piece would overtake the bytes
    // gathered earlier.
    if (data.size() > buffer.room.size() - buffer.buffered && !nc_file_flush(list, err, buffer))
        return false;
    if (data.size() > buffer.room.size())
        return write_through(list, err, buffer, data);
    buffer.buffered += static_cast<u32>(copyBytes(buffer.room.subspan(buffer.buffered), data));
    return true;
}

bool nc_file_flush(const nc_list& list, err_rec& err, file_buffer& buffer)
{
    if (!write_through(list, err, buffer, buffer.room.first(buffer.buffered)))
        return false;
    // Reset only after success, so a failed flush keeps its bytes in the buffer.
    buffer.buffered = 0;
    return true;
}

} // namespace vrd7::man
