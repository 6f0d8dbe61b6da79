/*
 * Builds an NC data module as one block of memory and enters it into the system's module table.
 * The block holds a fixed head, the data padded to whole words, and room for the checksum words. A
 * caller's request goes from rzt_cmd_create_datmo through the name check to ncdatmod_create, which
 * fills the image, and on to install_image, which completes and installs it. Until the install has
 * succeeded the memory belongs to the local module_memory; afterwards it belongs to the installed
 * module.
 */
#include "nc_manager/storage/data_module.h"

#include "nc_manager/objects/records.h"
#include "nc_manager/storage/clock.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

constexpr u8 section_count = 3;

// Modules of this type have their data in section 1, and none in section 2.
constexpr nc_module_type type_with_early_data{20};

// All that stands before the data of a module made here.
struct dat_mod_image {
    kx::ImageHeader header;
    // Offsets from the start of the image. There is one more than there are sections, because the
    // last one marks the end of section 2.
    u32 section_starts_big_endian[section_count + 1];
    kx::ImageInfo info;
};
// The data begins right behind this record, at offset 88, which is already a multiple of 4.
VRD7_SIZE_IS(dat_mod_image, 88);

// A terminated copy. It has room for more than a module name, so a name that is cut here is still an invalid one.
class c_name {
public:
    explicit c_name(std::string_view name) { copyText(text_, name); }
    const char* get() const { return text_; }

private:
    char text_[4 * kx::maxModuleNameLength]{};
};

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8. The 64-bit type keeps a length near the
// 32-bit limit from wrapping here.
constexpr u64 padded(u64 length)
{
    return (length + 3) / 4 * 4;
}

dat_mod_image head_of_image(const module_description& description, u32 sections_end)
{
    constexpr u32 info_start = offsetof(dat_mod_image, info);
    constexpr u32 data_start = sizeof(dat_mod_image);
    // The start of section 2 decides which section holds the data. With 10 bytes of data
    // sections_end is 100: usually section 1 runs from 88 to 88 and section 2 from 88 to 100. For
    // type_with_early_data section 1 runs from 88 to 100 and section 2 is empty.
    const u32 last_start = description.info.type == type_with_early_data ? sections_end : data_start;

    // The version is split into its two bytes: 0x1234 gives version 0x12 and revision 0x34.
    dat_mod_image head{.header = {.mark = {kx::imageMark[0], kx::imageMark[1]},
                                  .type = kx::ncDataModule,
                                  .format = kx::imageFormat,
                                  .sectionCount = section_count},
                       .section_starts_big_endian = {byteSwapped(info_start), byteSwapped(data_start),
                                                     byteSwapped(last_start), byteSwapped(sections_end)},
                       .info = {.version = static_cast<u8>(description.version >> 8),
                                .revision = static_cast<u8>(description.version)}};
    // The module information fills the last 12 bytes of the info record, just before the data.
    store(mutableBytesOf(head.info).last(sizeof(nc_module_info)), description.info);
    return head;
}

void stamp(MutableBytes image, const kx::PackedName& name)
{
    auto header = load<kx::ImageHeader>(image);
    header.name = name;
    // The length is that of the whole image, checksum words included.
    store(header.length, byteSwapped(static_cast<u32>(image.size())));
    header.flags = kx::imageFlags;
    store(MutableBytes{header.reserved3}.last(sizeof(u16)), u16{0});
    // The header goes back before the section is looked up, because read_section gets just the
    // address and has to go by what stands in the image.
    store(image, header);

    const MutableBytes section = writable_section(image, kx::infoSection);
    auto info = load<kx::ImageInfo>(section);
    const date_time_t5 now = nc_get_date_time_t5();
    store(info.created, now);
    store(info.changed, now);
    store(section, info);
}

// The ident means something only when the status is ok, and install_image uses it only then.
kx::Status enter_into_table(const os_fn& os, void* image, u32& ident)
{
    kx::ModuleHandle module = nullptr;
    if (os.older_data_objects) {
        u32 index = 0;
        const kx::Status status = os._QV_install(image, 0, &index, &module);
        // The older call gives an index that counts from 0, while idents count from 1: index 0
        // becomes ident 1.
        ident = index + 1;
        return status;
    }
    const kx::Status status = os._QV_installEx(image, 0, 0, &module);
    ident = status == kx::ok ? os._moHandleToDataObjId(module) : 0;
    return status;
}

// The order matters: the null check has to come first, as the other checks read the record.
Error fault_of(const ParStructReq* request)
{
    if (request == nullptr)
        return Error::dataObjectRecordZero;
    if (request->name[0] == '\0')
        return Error::dataObjectRecordNameZero;
    if (request->data.get() == nullptr)
        return Error::dataObjectAddressZero;
    return request->length == 0 ? Error::dataObjectLengthZero : Error::none;
}

} // namespace

nc_mod_search search_data_module(const nc_list& list, std::string_view name, nc_module_type type)
{
    // The temporary c_name lives until the call has returned, so the pointer stays valid for the
    // whole search.
    return search_nc_mod(list.os_fn, c_name{name}.get(), type);
}

err_rec search_error(const nc_mod_search& search, Error missing)
{
    // The error number is derived from the reason's own number, so the errors that follow
    // `missing` have to stand in the order of search_reason.
    return search.failure ? err_rec{ParId::none, errorAfter(missing, raw(*search.failure)), search.info} : err_rec{};
}

bool may_replace_module(const nc_list& list, err_rec& err, std::string_view name, nc_module_type type)
{
    const nc_mod_search search = search_data_module(list, name, type);
    // These three reasons mean that the name belongs to something other than an NC data module of
    // this type. Any other failure does not block the name, and err then stays as it was.
    if (search.failure != search_reason::not_nc_data && search.failure != search_reason::type_unreadable &&
        search.failure != search_reason::wrong_type)
        return true;
    err = search_error(search);
    return false;
}

bool pack_module_name(err_rec& err, std::string_view name, kx::PackedName& packed)
{
    const kx::Status status = conv_asc2qvstr(c_name{name}.get(), &packed);
    return status == kx::ok || fail(err, Error::dataModuleNameInvalid, status);
}

bool allocate_image(err_rec& err, module_memory& image, u64 sections_end, u8 memory_type)
{
    const u64 covered = padded(sections_end);
    // Rounded up, so that a last run that is only partly filled still gets a checksum word of its
    // own.
    const u64 checksum_words = (covered + kx::checksumRun - 1) / kx::checksumRun;
    return image.allocate(err, covered + checksum_words * sizeof(u32), memory_type);
}

// read_section gives a read-only view. Its distance from the start of the image is used to cut the
// same bytes out of the writable image. An empty section leads to offset 0 and size 0, hence to an
// empty result.
MutableBytes writable_section(MutableBytes image, u16 section)
{
    const Bytes found = read_section(image.data(), section).data;
    ByteWriter cursor{image};
    cursor.seek(found.empty() ? 0 : static_cast<std::size_t>(found.data() - image.data()));
    return cursor.take(found.size());
}

std::optional<u32> install_image(const nc_list& list, err_rec& err, module_memory& image, const kx::PackedName& name)
{
    // Name, length and times must be in place before the checksums are written, because a later
    // change would no longer match them.
    stamp(image.bytes(), name);
    void* const address = image.bytes().data();
    MO_chk_checksum(address, kx::writeChecksum);
    MO_chk_checksum(address, kx::writeChecksum);

    u32 ident = 0;
    if (const kx::Status flush = QvmFlushModuleMemory(address); flush != kx::ok) {
        fail(err, Error::dataModuleFlushFailed, flush);
        return std::nullopt;
    }
    if (const kx::Status install = enter_into_table(list.os_fn, address, ident); install != kx::ok) {
        fail(err, Error::dataModuleInstallFailed, install);
        return std::nullopt;
    }
    // The module table now refers to this memory, so the local owner has to let go of it. On the
    // failure paths above it keeps it.
    image.disown();
    return ident;
}

std::optional<stored_module> ncdatmod_create(const nc_list& list, err_rec& err, std::string_view name,
                                             const module_description& description, u64 length, Bytes first,
                                             Bytes second)
{
    const u64 sections_end = padded(sizeof(dat_mod_image) + length);
    kx::PackedName packed{};
    module_memory image;
    if (!pack_module_name(err, name, packed) || !allocate_image(err, image, sections_end, description.memory_type))
        return std::nullopt;

    // The writer ends at sections_end, which keeps the data out of the room for the checksum
    // words.
    ByteWriter writer{image.bytes().first(sections_end)};
    writer.write(head_of_image(description, static_cast<u32>(sections_end)));
    // Taken after the head and before the data is appended, so it points to the first data byte
    // inside the image.
    const u8* const data = writer.rest().data();
    writer.append(first).append(second);

    const std::optional<u32> ident = install_image(list, err, image, packed);
    return ident ? std::optional{stored_module{*ident, data}} : std::nullopt;
}

bool rzt_cmd_create_datmo(const nc_list& list, err_rec& err, ParStructReq* request)
{
    if (const Error fault = fault_of(request); fault != Error::none)
        return fail(err, fault);

    const std::string_view name = textOf(request->name);
    // A hardware number of 0 stands for vrd7; otherwise the high byte is the subtype, so 0x0200
    // gives 2.
    const nc_module_info info{.type = nc_module_type{static_cast<u8>(request->module_type)},
                              .subtype = request->hardware == 0 ? HardwareId::vrd7
                                                                : HardwareId{static_cast<u8>(request->hardware >> 8)}};
    if (!may_replace_module(list, err, name, info.type))
        return false;

    const Bytes data{request->data.as<const u8>(), request->length};
    const auto module = ncdatmod_create(list, err, name, {info, request->version}, data.size(), data);
    if (!module)
        return false;
    // The ident is written before the done byte is published, so whoever sees done set finds the
    // ident there.
    request->ident = module->ident;
    publish(request->done, 1);
    return true;
}

} // namespace vrd7::man
