/*
 * Moves init parameters between modules and an object's user record. A load searches for the
 * module and passes its data on to the object. A save takes a pattern, either the named module or
 * the manager's template, copies it into a block of its own, overwrites the chunk values that lie
 * in the window and installs the result. The pattern itself is only read, so a save that stops
 * early leaves the module it came from untouched. Each step reports through `err` and ends the
 * chain by returning false.
 */
#include "nc_manager/storage/init_par_modules.h"

#include "nc_manager/config/init_par_chunks.h"
#include "nc_manager/objects/records.h"
#include "nc_manager/storage/data_module.h"
#include "shared/text.h"

namespace vrd7::man {
namespace {

// What a saved module is a copy of.
struct save_pattern {
    Bytes image; // up to the end of its sections
    u8 memory_type = kx::userMemory;
};

bool fits_object(err_rec& err, Bytes data, const nc_obj& object)
{
    // The size is checked first because load() below reads a whole header from the start of the
    // data.
    if (data.size() < sizeof(initpar_header))
        return fail(err, Error::initParRangeExceeded, offsetof(initpar_header, info));
    const initpar_info info = load<initpar_header>(data).info;
    if (info.hw_id != HardwareId::vrd7)
        return fail(err, Error::initParHardwareIdMismatch, raw(info.hw_id));
    return info.obj_type == object.obj_type || fail(err, Error::initParObjectTypeMismatch, info.obj_type);
}

bool take_existing(err_rec& err, const nc_mod_search& search, const nc_obj& object, save_pattern& pattern)
{
    // These two reasons share one error number here. Any other failure, a missing module included,
    // is reported as search_error() words it.
    if (search.failure == search_reason::not_nc_data || search.failure == search_reason::wrong_type)
        return fail(err, Error::notInitParModule);
    if (search.failure) {
        err = search_error(search);
        return false;
    }
    const u8* const image = search.props.address;
    const auto sections = load<kx::ImageHeader>({image, sizeof(kx::ImageHeader)}).sectionCount;
    // The image has to end with the section of the highest index, since its length is taken from
    // there. With the image at 0x1000 and a last section of 0x80 bytes at 0x1400, the pattern is
    // 0x480 bytes long.
    const module_section last = read_section(image, static_cast<u16>(sections - 1));
    if (last.status != kx::ok)
        return fail(err, Error::dataModuleDataUnreadable, last.status);
    pattern = {{image, last.data.data() + last.data.size()}, search.props.memory_type};
    return fits_object(err, search.data, object);
}

// A new module is made only from the manager's own templates, which hold parameters of its own objects alone.
bool take_template(err_rec& err, const nc_obj& object, save_pattern& pattern)
{
    if (object.hw_id != HardwareId::vrd7)
        return fail(err, Error::dataModuleMissing);
    const initpar_template* const basic = object.list().templates.of(object.obj_type);
    if (basic == nullptr)
        return fail(err, Error::notImplementedForObjectType);
    // A template whose memory could not be had is told apart from an empty one, which means that
    // the object type has no init parameters. The memory type is not set here, so a new module
    // goes into user memory.
    if (basic->allocation_status != kx::ok)
        return fail(err, Error::initParNoMemory, basic->allocation_status);
    pattern.image = basic->copy;
    return !pattern.image.empty() || fail(err, Error::noInitParForObjectType);
}

// The template may belong to one drive channel, which must not get the new module at the next start as well.
void remove_address(MutableBytes data)
{
    constexpr u8 none = 0xFF;
    auto header = load<initpar_header>(data);
    header.info.if_idx = none;
    header.info.channel = none;
    header.info.node_nr = 0;
    store(data, header);
}

// The part of a chunk that lies in the window; its length is 0 when there is none.
record_window get_ipar_copy_shift(record_window chunk, record_window window)
{
    // A chunk {100, 50} and a window {120, 100} end at 150 and 220, which gives {120, 30}. With
    // the window {200, 10} the start of 200 lies behind the end of 150, and the length is 0
    // instead of a wrapped difference.
    const u32 chunk_end = chunk.offset + chunk.length;
    const u32 window_end = window.offset + window.length;
    const u32 start = chunk.offset > window.offset ? chunk.offset : window.offset;
    const u32 end = chunk_end < window_end ? chunk_end : window_end;
    return {start, end > start ? end - start : 0};
}

bool refresh_chunks(err_rec& err, MutableBytes data, const nc_obj& object, record_window window)
{
    const Bytes record{object.p_user.as<const u8>(), object.user_size};
    // Clipping the window to the record first keeps the reads below inside the record, even where
    // a chunk reaches beyond it.
    window = get_ipar_copy_shift({0, object.user_size}, window);
    const err_rec damage = for_each_initpar_chunk(data, [record, window](u32 offset, MutableBytes values) {
        const record_window part = get_ipar_copy_shift({offset, static_cast<u32>(values.size())}, window);
        // Offsets in the record become offsets in the chunk here: for a chunk at 100 and a part at
        // 120, the copy starts at byte 20 of the values.
        if (part.length != 0)
            copyBytes(values.subspan(part.offset - offset), record.subspan(part.offset, part.length));
        return true;
    });
    return damage.number == Error::none || fail(err, damage.number, damage.info);
}

} // namespace

bool rzt_cmd_load_init_par(nc_obj& axis, err_rec& err)
{
    AxisInitPar& request = axis.axis().init_par;
    const nc_mod_search search = search_data_module(axis.list(), textOf(request.name), nc_module_type::init_parameters);
    // The search result's data is used only if the search succeeded. `err` is assigned in both
    // cases, so an error from an earlier command does not survive.
    err = search.failure ? search_error(search)
                         : enter_initpar_dat(axis.list(), axis, search.data, textOf(search.props.name));
    if (err.number != Error::none)
        return false;
    request.ident = search.props.ident;
    return true;
}

std::optional<u32> rzt_cmd_save_init_par(const nc_obj& object, err_rec& err, std::string_view name,
                                         record_window window, if_no_module missing)
{
    const nc_mod_search search = search_data_module(object.list(), name, nc_module_type::init_parameters);
    // Only a name that was not found leads to the template. Any other failure goes to
    // take_existing(), which turns it into an error.
    const bool is_new = search.failure == search_reason::not_found && missing == if_no_module::use_template;
    save_pattern pattern;
    kx::PackedName packed{};
    const bool prepared = is_new ? pack_module_name(err, name, packed) && take_template(err, object, pattern)
                                 : take_existing(err, search, object, pattern) && pack_module_name(err, name, packed);
    module_memory image;
    if (!prepared || !allocate_image(err, image, pattern.image.size(), pattern.memory_type))
        return std::nullopt;

    // The copy must come before writable_section(), which is given the new image and not the
    // pattern.
    copyBytes(image.bytes(), pattern.image);
    const MutableBytes data = writable_section(image.bytes(), nc_data_section);
    // A copy of an existing module keeps the address that it had.
    if (is_new)
        remove_address(data);
    if (!refresh_chunks(err, data, object, window))
        return std::nullopt;
    return install_image(object.list(), err, image, packed);
}

} // namespace vrd7::man
