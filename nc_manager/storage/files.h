// Files on a file device. These calls block: they are for the idle and diagnostics tasks. Most callers want
// output_sink or input_source instead.
#pragma once

#include "nc_manager/storage/memory.h"
#include "platform/files.h"

#include <optional>
#include <string_view>

namespace vrd7::man {

struct nc_list;

// A name may lead into a directory of the device, but not out of the device.
struct file_name {
    std::string_view device;
    std::string_view name;
    std::string_view extension = {};
    bool time_suffix = false; // date and time go between the name and the extension
};

// Replaces a file of the same name. The new file is open.
std::optional<kx::FileIdent> nc_file_create_new_file(const nc_list& list, err_rec& err, const file_name& file);
bool nc_file_write(const nc_list& list, err_rec& err, kx::FileIdent file, u32 offset, Bytes first, Bytes second = {});
bool nc_file_close(const nc_list& list, err_rec& err, kx::FileIdent file);

// A whole file in one call.
bool nc_file_create(const nc_list& list, err_rec& err, const file_name& file, Bytes first, Bytes second = {});
bool nc_file_read(const nc_list& list, err_rec& err, const file_name& file, module_memory& content);

// Collects small writes to an open file. Without room, each goes to the file at once.
struct file_buffer {
    kx::FileIdent file = 0;
    MutableBytes room;
    u32 buffered = 0;
    u32 offset = 0; // in the file, of the first buffered byte
};

bool nc_file_write_buffered(const nc_list& list, err_rec& err, file_buffer& buffer, Bytes data);
bool nc_file_flush(const nc_list& list, err_rec& err, file_buffer& buffer);

} // namespace vrd7::man
