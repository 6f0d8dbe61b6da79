/*
 * Walks through the error-text modules at start-up and adds an element to the catalog for each one
 * whose information section can be read. A module must match the manager's version before its four
 * sections are read and handed to the catalog for checking. A refused module is still listed, with
 * its reason, and only a lack of memory ends the walk early.
 */
#include "nc_manager/dictionary/text_modules.h"

#include "nc_manager/config/modules.h"
#include "nc_manager/objects/records.h"
#include "platform/memory.h"
#include "shared/error_text_module.h"
#include "shared/text.h"

#include <new>

namespace vrd7::man {
namespace {

// The version stands either in the module's own version bytes or in its NC information record.
bool has_version(const kx::ImageInfo& info, u16 version)
{
    constexpr std::size_t version_in_details = 6;
    ByteReader details{info.ncDetails};
    details.skip(version_in_details);
    // The version byte forms the high half and the revision the low one: version 3, revision 5
    // compares as 0x0305. The record holds its version with the high byte first.
    return (info.version << 8 | info.revision) == version || details.readBig<u16>() == version;
}

void read_tables(etx_ele& element, const u8* image)
{
    std::array<Bytes, errorTextModule::parameterNameSection> sections;
    for (u16 number = 1; number <= errorTextModule::parameterNameSection; ++number) {
        const module_section section = read_section(image, number);
        // The number of the first unreadable section is kept as the info, and the tables stay
        // empty.
        if (section.status != kx::ok) {
            element.init_error = Error::errorTextSectionUnreadable;
            element.init_info = number;
            return;
        }
        sections[number - 1U] = section.data;
    }
    adopt_text_tables(element, sections);
}

bool add_element(nc_list& list, const ncmod_props& module)
{
    const module_section info = read_section(module.address, kx::infoSection);
    // Such a module is passed over without an element, and the walk goes on.
    if (info.status != kx::ok)
        return true;

    void* memory = nullptr;
    if (const kx::Status status = SM_malloc(kx::systemPool, sizeof(etx_ele), &memory); status != kx::ok) {
        list.init_err = {ParId::none, Error::errorTextNoMemory, status};
        return false;
    }
    // Constructing the element in place sets its defaults, above all the null link that appending
    // relies on. The catalog refers to this memory from then on, so it is not released here.
    etx_ele& element = *new (memory) etx_ele;
    copyText(element.name, textOf(module.name));
    // The version decides before any table is read, since the layout of another version cannot be
    // relied on.
    if (has_version(load<kx::ImageInfo>(info.data), list.nc_sw_version))
        read_tables(element, module.address);
    else
        element.init_error = Error::errorTextVersionMismatch;
    // Refused elements are appended too, so that a request naming the module can report why.
    append_etx_ele(list.texts, element);
    return true;
}

} // namespace

bool read_nc_etx(nc_list& list)
{
    module_walk walk;
    while (const ncmod_props module =
               search_next_nc_mod(list.os_fn, nc_module_type::error_texts, HardwareId::vrd7, walk)) {
        if (!add_element(list, module))
            return false;
    }
    return true;
}

} // namespace vrd7::man
