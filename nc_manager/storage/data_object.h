// Data objects are data modules and files. All that the manager reads from one comes through input_source; all that it
// writes goes through store_data_object when it is at hand in one piece, and through output_sink otherwise.
#pragma once

#include "nc_manager/storage/data_module.h"
#include "nc_manager/storage/files.h"

namespace vrd7::man {

// With the numbers of the callers' records. Any other number fails with Error::dataObjectTypeInvalid.
enum class data_object_type : u16 { module = 0, file = 1 };

struct data_object {
    data_object_type type = data_object_type::module;
    std::string_view name;
    std::string_view device = {}; // this and the rest count for files only
    std::string_view extension = {};
    bool time_suffix = false;

    bool is_file() const { return type == data_object_type::file; }
    file_name file() const { return {device, name, extension, time_suffix}; }
};

// The data of a module, in place and with its padding of up to three zero bytes, or a copy of a file, which lives as
// long as this record.
struct input_source {
    Bytes data;
    stored_module module; // zero for a file
    u8 memory_type = kx::userMemory;
    module_memory copy;
};

bool nc_get_datobj_data(const nc_list& list, err_rec& err, const data_object& object, nc_module_type expected,
                        input_source& source);

// Writes `first` and `second` in place of whatever has that name; see may_replace_module. A file gives a zero result.
std::optional<stored_module> store_data_object(const nc_list& list, err_rec& err, const data_object& object,
                                               const module_description& description, Bytes first, Bytes second = {});

// Open it, write piece by piece, and finish. After a failure, of the sink or of the caller, just leave its scope: that
// closes a file without touching the error record, and what was written so far stays.
class output_sink {
public:
    output_sink(const nc_list& list, err_rec& err) : list_{list}, err_{err} {}
    ~output_sink();
    output_sink(const output_sink&) = delete;
    output_sink& operator=(const output_sink&) = delete;

    // A module or a file, in place of whatever has that name. A module is installed at once, with `length` zero bytes.
    [[nodiscard]] bool open(const data_object& object, const module_description& description, u64 length);
    [[nodiscard]] bool open_file(const file_name& file);
    // What does not fit fails with Error::transferBufferTooSmall.
    void open_memory(MutableBytes memory);

    [[nodiscard]] bool write(Bytes data);
    // Writes what is still buffered, and closes a file.
    [[nodiscard]] bool finish();

    u32 written() const { return written_; }
    const stored_module& module() const { return module_; } // zero for a file and for memory

private:
    enum class target : u8 { memory, module, file };

    bool write_at_end(Bytes data);

    const nc_list& list_;
    err_rec& err_;
    target target_ = target::memory;
    u32 written_ = 0;
    MutableBytes memory_;
    stored_module module_;
    file_buffer file_;
    pool_memory file_room_;
};

} // namespace vrd7::man
