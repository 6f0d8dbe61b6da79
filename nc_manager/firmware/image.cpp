/*
 * Takes apart the header of an image and describes it: part, build and the hardware it is for.
 * read_sysmod_mb checks the declared length and the mark first and reads the info section only
 * after that, since from_section relies on a complete header. For a container, sysmod_walk then
 * applies the same function to the images inside, one behind the other. Damaged input gives an
 * empty result instead of a partly filled description.
 */
#include "nc_manager/firmware/image.h"

#include "platform/modules.h"

namespace vrd7::man {
namespace {

constexpr unsigned first_sub_module_section = 1;

// Class codes of an operating system. Any other holds a range.
constexpr u8 container_code = 254;
constexpr u8 single_class_code = 255;

// The start of a system module's section 0.
struct sysmod_info {
    // The version lies in two separate bytes, at offsets 0 and 6; 0x23 and 0x10 make 0x2310.
    u8 version_high;
    u8 created[5];
    u8 version_low;
    std::array<u8, 5> date_time;
    u8 reserved[17];
    u8 class_code;
    u8 par_id[2]; // big-endian
    u8 variant_code;
    u8 single_class;
};
VRD7_SIZE_IS(sysmod_info, 34);

// The image from the start of a section on; nothing unless `needed` bytes of that section lie in the header.
std::optional<Bytes> from_section(Bytes image, unsigned section, std::size_t needed)
{
    // The image must have at least sysmod_header_size bytes. Behind the header stands a table of
    // big-endian offsets, one more than there are sections, so that a section ends where the next
    // offset begins.
    ByteReader reader{image.first(sysmod_header_size)};
    const auto header = reader.read<kx::ImageHeader>();
    reader.skip(section * sizeof(u32));
    const u32 start = reader.readBig<u32>();
    const u32 end = reader.readBig<u32>();
    const std::size_t table_end = sizeof header + (header.sectionCount + 1U) * sizeof(u32);
    // With 34 bytes needed, a section may start at 350 at the latest to lie within the 384 header
    // bytes. The limit on the start also keeps the sum in the next test small.
    if (section >= header.sectionCount || start < table_end || start > sysmod_header_size - needed ||
        end < start + needed || end > image.size())
        return std::nullopt;
    return image.subspan(start);
}

value_range only(u8 value)
{
    return {value, value};
}

value_range range_in_nibbles(u8 code)
{
    // 0x25 gives the range from 2 to 5, and 0x33 the single value 3.
    return {static_cast<u8>(code >> 4), static_cast<u8>(code & 0x0F)};
}

void describe_hardware(sysmod_desc& module, const sysmod_info& info)
{
    const bool single_class = info.class_code == single_class_code;
    module.class_code = single_class ? info.single_class : info.class_code;
    module.variant_code = info.variant_code;
    if (module.par_id == ParId::operatingSystemModule) {
        // The container code 254 is 0xFE, which as nibbles gives the range from 15 to 14. That
        // holds no value, so a container as a whole fits no drive; only the images in it can.
        module.is_container = info.class_code == container_code;
        module.classes = single_class ? only(info.single_class) : range_in_nibbles(info.class_code);
        module.variants = range_in_nibbles(info.variant_code);
    } else {
        module.classes = only(info.class_code);
        module.variants = only(info.variant_code);
    }
}

} // namespace

bool is_system_module(Bytes bytes)
{
    return load<kx::ImageHeader>(bytes).type == kx::systemModule;
}

std::optional<u32> declared_length(Bytes bytes)
{
    ByteReader reader{bytes};
    reader.seek(offsetof(kx::ImageHeader, length));
    const u32 length = reader.readBig<u32>();
    return reader.ok() ? std::optional{length} : std::nullopt;
}

std::optional<sysmod_desc> read_sysmod_mb(Bytes bytes)
{
    // A length that cannot be read becomes 0 and fails the minimum below, so the mark is loaded
    // only from bytes that are there.
    const u32 length = declared_length(bytes).value_or(0);
    if (length < sysmod_header_size || length > bytes.size() || load<u16>(bytes) != load<u16>(kx::imageMark))
        return std::nullopt;
    const Bytes image = bytes.first(length);
    const std::optional<Bytes> section = from_section(image, kx::infoSection, sizeof(sysmod_info));
    if (!section)
        return std::nullopt;

    const auto info = load<sysmod_info>(*section);
    sysmod_desc module{
        .image = image,
        .par_id = ParId{byteSwapped(load<u16>(info.par_id))},
        .identity = {length, static_cast<u16>(info.version_high << 8 | info.version_low), info.date_time},
        .date_field = section->subspan(offsetof(sysmod_info, date_time), sizeof info.date_time + 1)};
    describe_hardware(module, info);
    return module;
}

std::optional<sysmod_walk> sysmod_walk::through(const sysmod_desc& module)
{
    if (!module.is_container)
        return sysmod_walk{module.image, 1};
    const std::optional<Bytes> images = from_section(module.image, first_sub_module_section, 0);
    if (!images)
        return std::nullopt;
    // from_section has made sure that section 1 exists, so the count is at least 1 and the
    // subtraction cannot wrap.
    return sysmod_walk{*images, load<kx::ImageHeader>(module.image).sectionCount - first_sub_module_section};
}

std::optional<sysmod_desc> sysmod_walk::next()
{
    const std::optional<sysmod_desc> module = done() ? std::nullopt : read_sysmod_mb(rest_);
    // The next image is expected directly behind this one, at the length that this one declares;
    // the section table is used only to find the first.
    if (module)
        rest_ = rest_.subspan(module->image.size());
    // A damaged image sets the count to 0, so a caller must ask done() before next() to tell
    // damage from the regular end.
    remaining_ = module ? remaining_ - 1 : 0;
    return module;
}

} // namespace vrd7::man
