// Finding the operating system's modules by name or by NC module type, through either of its two interfaces.
#pragma once

#include "platform/modules.h"
#include "shared/bytes.h"
#include "shared/nc_records.h"

#include <optional>

namespace vrd7::man {

struct os_fn;

inline constexpr u16 nc_data_section = kx::ncDataSection;

enum class nc_module_type : u8 {
    configuration = 11,
    init_parameters = 12,
    error_texts = 13,
    drive_data_block = 15, // sent to one drive during its initialisation
    parameter_table = 16,
    cam = 27,
    deployment = 28,
    network_trace = 30,
    parameter_trace = 31,
    trace_configuration = 32,
    data_block = 33,
};

// The subtype of a module is the hardware id of its package. This one matches all.
inline constexpr HardwareId any_package{};

// All zero when there is no such module.
struct ncmod_props {
    const u8* address = nullptr;
    u32 ident = 0; // of the data object
    char name[12] = {};
    u16 version = 0; // the revision in the low byte
    u8 type = 0;
    u8 memory_type = 0; // 0xFF when it cannot be told

    explicit operator bool() const { return address != nullptr; }
};

ncmod_props get_ncmod_properties_by_handle(const os_fn& os, kx::ModuleHandle module);
ncmod_props get_ncmod_properties_by_name(const os_fn& os, const char* name);

// A section of a module image, or the platform's status when it cannot be read.
struct module_section {
    u16 status = 0;
    Bytes data;
};

module_section read_section(const u8* image, u16 section);

// The five bytes that say when a module was last changed; empty when they cannot be read.
Bytes date_of(const ncmod_props& module);

// What section 0 of an NC data module says, or the platform's status when it cannot be read.
struct nc_module_kind {
    u16 status = 0;
    nc_module_type type{};
    HardwareId subtype{};
};

nc_module_kind read_nc_module_kind(const u8* image);

// Why a search failed. Callers add the reason to an error number of their own.
enum class search_reason : u16 {
    not_found,
    not_nc_data,
    wrong_type,      // info: expected << 8 | found
    type_unreadable, // info: status
    data_unreadable, // info: status
    data_empty,      // info: section
};

struct nc_mod_search {
    std::optional<search_reason> failure;
    u32 info = 0;
    ncmod_props props;
    Bytes data;
};

nc_mod_search search_nc_mod(const os_fn& os, const char* name, nc_module_type type, u16 section = nc_data_section);

// Where a walk through the module table stands.
struct module_walk {
    u32 position = 0;                  // older interface
    kx::ModuleHandle handle = nullptr; // newer interface
};

// The next NC data module of a type, in the order of the module table; an empty record when none is left.
ncmod_props search_next_nc_mod(const os_fn& os, nc_module_type type, HardwareId subtype, module_walk& walk);

} // namespace vrd7::man
