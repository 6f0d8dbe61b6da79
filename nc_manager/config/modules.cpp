/*
 * Looks up modules of the operating system, by name or by walking all of them, and reads what NC
 * data they hold. Each lookup ends in one ncmod_props record, filled from rows of the module table
 * when `older_data_objects` is set and from the `_mo` calls otherwise, so the code behind it needs
 * no such distinction. The searches then read the module's information section to compare its NC
 * type, and a search by name goes on to fetch the wanted section. A walk keeps its place in the
 * caller's module_walk, which has to be passed on unchanged from call to call.
 */
#include "nc_manager/config/modules.h"

#include "nc_manager/startup/os_functions.h"
#include "shared/text.h"

namespace vrd7::man {
namespace {

// Keeps a module from being replaced while it is read. The older interface has no such protection.
class attachment {
public:
    // A failed attach leaves `attached_` false, so that the destructor gives back nothing that was
    // not taken.
    attachment(const os_fn& os, kx::ModuleHandle module)
        : os_{os}, module_{module}, attached_{!os.older_data_objects && os._moAttach(module) == kx::ok}
    {
    }
    ~attachment()
    {
        if (attached_)
            os_._moDetach(module_);
    }
    attachment(const attachment&) = delete;
    attachment& operator=(const attachment&) = delete;

private:
    const os_fn& os_;
    kx::ModuleHandle module_;
    bool attached_;
};

kx::SystemTable module_table(const os_fn& os)
{
    // An entry size of 0 counts as a failed read. The result is then an empty table with a count
    // of 0, which callers test before they divide by the entry size or step through rows.
    kx::SystemTable table{};
    return os._SS_get_tab(kx::moduleTable, &table) == kx::ok && table.entrySize != 0 ? table : kx::SystemTable{};
}

kx::ModuleHandle table_row(const kx::SystemTable& table, u32 index)
{
    return reinterpret_cast<kx::ModuleHandle>(reinterpret_cast<const u8*>(table.base) + index * table.entrySize);
}

ncmod_props properties_from_table(const os_fn& os, kx::ModuleHandle module)
{
    const kx::SystemTable table = module_table(os);
    // This must come before the subtraction: a handle below the table would give a negative
    // distance, which turns huge as std::size_t.
    if (table.count == 0 || module < table.base)
        return {};
    const auto distance =
        static_cast<std::size_t>(reinterpret_cast<const u8*>(module) - reinterpret_cast<const u8*>(table.base));
    // In the older interface a handle is the address of a table row. An address inside a row, one
    // behind the last row, or a row without an image gives the empty record.
    if (distance % table.entrySize != 0 || distance / table.entrySize >= table.count || module->image == nullptr)
        return {};

    // The identifier is the row number counted from 1: a handle three entry sizes behind the base
    // is row 3 and gets 4.
    ncmod_props props{.address = module->image,
                      .ident = static_cast<u32>(distance / table.entrySize + 1),
                      .version = module->version,
                      .type = module->type};
    if (MEM_gettyp(module->image, &props.memory_type) != kx::ok)
        props.memory_type = kx::unknownMemory;
    conv_qvstr2asc(&module->name, props.name);
    return props;
}

ncmod_props properties_from_calls(const os_fn& os, kx::ModuleHandle module)
{
    // Version and revision are packed into one number, so version 0x12 with revision 0x34 becomes
    // 0x1234 and can be compared as a whole.
    ncmod_props props{.address = os._moGetModulePtr(module),
                      .ident = os._moHandleToDataObjId(module),
                      .version = static_cast<u16>(os._moGetVersion(module) << 8 | os._moGetRevision(module)),
                      .type = os._moGetType(module),
                      .memory_type = os._moGetMemType(module)};
    copyText(props.name, textAt(os._moGetNameRef(module), sizeof props.name));
    return props;
}

// Null behind the last module.
kx::ModuleHandle next_module(const os_fn& os, module_walk& walk)
{
    if (os.older_data_objects) {
        const kx::SystemTable table = module_table(os);
        return walk.position < table.count ? table_row(table, walk.position++) : nullptr;
    }
    const kx::ModuleHandle next = walk.handle == nullptr ? os._moGetFirst() : os._moGetNext(walk.handle);
    // At the end the last handle is kept. Storing the null would make another call begin again at
    // the first module.
    if (next != nullptr)
        walk.handle = next;
    return next;
}

} // namespace

ncmod_props get_ncmod_properties_by_handle(const os_fn& os, kx::ModuleHandle module)
{
    if (module == nullptr)
        return {};
    return os.older_data_objects ? properties_from_table(os, module) : properties_from_calls(os, module);
}

ncmod_props get_ncmod_properties_by_name(const os_fn& os, const char* name)
{
    return get_ncmod_properties_by_handle(os,
                                          os.older_data_objects ? os._MO_modul_search(name) : os._moFindByName(name));
}

module_section read_section(const u8* image, u16 section)
{
    const u8* address = nullptr;
    if (const kx::Status status = MO_read(image, section, 0, &address); status != kx::ok)
        return {status};
    u32 length = 0;
    // A section whose length cannot be told still has status ok but no data. search_nc_mod reports
    // that as data_empty, not as data_unreadable.
    return {kx::ok, {address, MO_section_lng(image, section, &length) == kx::ok ? length : 0}};
}

Bytes date_of(const ncmod_props& module)
{
    ByteReader info{read_section(module.address, kx::infoSection).data};
    info.seek(offsetof(kx::ImageInfo, changed));
    return info.take(sizeof kx::ImageInfo::changed);
}

nc_module_kind read_nc_module_kind(const u8* image)
{
    const u8* address = nullptr;
    // Just the status of this read is used, to learn whether the type field can be reached; the
    // values come from the load below.
    if (const kx::Status status = MO_read(image, kx::infoSection, offsetof(kx::ImageInfo, ncType), &address))
        return {status};
    const auto info = load<kx::ImageInfo>(read_section(image, kx::infoSection).data);
    return {kx::ok, nc_module_type{info.ncType}, HardwareId{info.ncSubtype}};
}

nc_mod_search search_nc_mod(const os_fn& os, const char* name, nc_module_type type, u16 section)
{
    const ncmod_props props = get_ncmod_properties_by_name(os, name);
    if (!props)
        return {search_reason::not_found};
    // The reasons are tested from the outside in, since each step relies on the one before: the
    // information section is interpreted after the platform type is known to be that of an NC data
    // module.
    if (props.type != kx::ncDataModule)
        return {search_reason::not_nc_data, 0, props};
    const nc_module_kind kind = read_nc_module_kind(props.address);
    if (kind.status != kx::ok)
        return {search_reason::type_unreadable, kind.status, props};
    // Both types go into the info: 11 expected and 12 found gives 11 * 256 + 12 = 2828.
    if (kind.type != type)
        return {search_reason::wrong_type, u32{raw(type)} << 8 | raw(kind.type), props};
    const module_section found = read_section(props.address, section);
    if (found.status != kx::ok)
        return {search_reason::data_unreadable, found.status, props};
    if (found.data.empty())
        return {search_reason::data_empty, section, props};
    return {.props = props, .data = found.data};
}

ncmod_props search_next_nc_mod(const os_fn& os, nc_module_type type, HardwareId subtype, module_walk& walk)
{
    while (const kx::ModuleHandle module = next_module(os, walk)) {
        // Lasts for one pass of the loop. The destructor detaches on `continue` as well as on
        // return, so no module that was passed over stays attached.
        const attachment attached{os, module};
        const ncmod_props props = get_ncmod_properties_by_handle(os, module);
        if (!props || props.type != kx::ncDataModule)
            continue;
        const nc_module_kind kind = read_nc_module_kind(props.address);
        if (kind.status == kx::ok && kind.type == type && (subtype == any_package || kind.subtype == subtype))
            return props;
    }
    return {};
}

} // namespace vrd7::man
