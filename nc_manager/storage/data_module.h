// Finding, building and installing NC data modules. These calls block: they are for the idle and diagnostics tasks.
#pragma once

#include "nc_manager/config/modules.h"
#include "nc_manager/storage/memory.h"
#include "shared/transfer_records.h"

#include <string_view>

namespace vrd7::man {

struct nc_list;

// The NC module information record, which ends section 0 of an image. Its 16-bit numbers are big-endian.
struct nc_module_info {
    nc_module_type type{};
    HardwareId subtype = HardwareId::vrd7;
    u16 par_id_big_endian = 0; // this and the indexes: of an uploaded data block
    u8 reserved = 0;
    u8 data_section = nc_data_section;
    u16 index1_big_endian = 0;
    u16 version_big_endian = byteSwapped(u16{0x1000}); // in a trace, the NC software version
    u16 index2_big_endian = 0;
};
VRD7_SIZE_IS(nc_module_info, 12);

// What a new module says of itself.
struct module_description {
    nc_module_info info;
    u16 version = 0x1000;
    u8 memory_type = kx::userMemory; // kx::unknownMemory counts as user memory
};

// An installed module. The data stays where it is for as long as the module exists.
struct stored_module {
    u32 ident = 0;
    const u8* data = nullptr;
};

// search_nc_mod for a name from any field.
nc_mod_search search_data_module(const nc_list& list, std::string_view name, nc_module_type type);
// Why a search failed, in the family of errors that begins with `missing`.
err_rec search_error(const nc_mod_search& search, Error missing = Error::dataModuleMissing);

// True when the name is free, or belongs to an NC data module of this type.
bool may_replace_module(const nc_list& list, err_rec& err, std::string_view name, nc_module_type type);

// Installs a module with `length` bytes of data, in place of any of its name. The data begins with `first` and
// `second`, and is zero behind them.
std::optional<stored_module> ncdatmod_create(const nc_list& list, err_rec& err, std::string_view name,
                                             const module_description& description, u64 length, Bytes first = {},
                                             Bytes second = {});

// Makes a module of a caller's buffer, and on success sets the request's ident and done byte.
bool rzt_cmd_create_datmo(const nc_list& list, err_rec& err, ParStructReq* request);

// The steps of making a module, for an image that is built in another way.
bool pack_module_name(err_rec& err, std::string_view name, kx::PackedName& packed);
// Takes room for the sections and their checksum words.
bool allocate_image(err_rec& err, module_memory& image, u64 sections_end, u8 memory_type);
// Empty when the section does not lie within the image.
MutableBytes writable_section(MutableBytes image, u16 section);
// Enters name, length and the time of now into an image whose sections are in place, and installs it. Gives the ident.
std::optional<u32> install_image(const nc_list& list, err_rec& err, module_memory& image, const kx::PackedName& name);

} // namespace vrd7::man
