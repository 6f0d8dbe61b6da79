/*
 * Interprets the entries of a caller's parameter list and turns them into drive requests and back.
 * par_list_input_ok() has to accept the header first, because the entry class relies on a known
 * format and a valid address. For a write, make_write() fills the request, and the shadow is
 * updated or forgotten afterwards according to what the drive did. For a read, make_read() fills
 * it and store() puts the answer into the entry or at the address it names.
 */
#include "nc_manager/commands/list_entries.h"

#include "nc_manager/dictionary/par_dictionary.h"
#include "nc_manager/dictionary/value_text.h"

namespace vrd7::man {
namespace {

// The info of Error::parIdReserved tells where the ParID was met.
constexpr u32 in_parameter_list = 1;

constexpr std::size_t payload_offset = offsetof(ParValueEntry, value);
// value() uses one offset for all binary formats, which holds only while these three agree.
static_assert(offsetof(ParListEntry, value) == payload_offset && offsetof(ParAddressEntry, address) == payload_offset);

} // namespace

u32 entry_size(ParListFormat format)
{
    switch (format) {
    case ParListFormat::address: return sizeof(ParAddressEntry);
    case ParListFormat::shortText: return sizeof(ParTextEntry<10>);
    case ParListFormat::value: return sizeof(ParValueEntry);
    case ParListFormat::longText: return sizeof(ParTextEntry<14>);
    case ParListFormat::plain:
    case ParListFormat::shadowed: return sizeof(ParListEntry);
    }
    return 0;
}

Error par_list_input_ok(const ParListHeader* header)
{
    if (header == nullptr)
        return Error::listHeaderZero;
    if (header->entries.get() == nullptr)
        return Error::listAddressZero;
    if (header->length == 0)
        return Error::listLengthZero;
    const u32 size = entry_size(header->format);
    if (size == 0)
        return Error::listFormatInvalid;
    // At least one whole entry must fit.
    return header->length < size ? Error::listLengthInvalid : Error::none;
}

// Nothing is checked here: the caller keeps `index` within the list's length.
list_entry::list_entry(ParListFormat format, u8* entries, u32 index)
    : format_{format}, index_{index}, bytes_{entries + index * entry_size(format), entry_size(format)}
{
}

std::span<char> list_entry::text() const
{
    const MutableBytes field = bytes_.subspan(sizeof(ParId));
    return {reinterpret_cast<char*>(field.data()), field.size()};
}

// Of the binary formats.
u8* list_entry::value() const
{
    const MutableBytes payload = bytes_.subspan(payload_offset);
    // In the address format the payload is a pointer to the value; in the others it is the value
    // itself.
    return format_ == ParListFormat::address ? load<Addr32<u8>>(payload).get() : payload.data();
}

err_rec list_entry::check(bool reserved_allowed) const
{
    if (isReserved(par_id()) && !reserved_allowed)
        return {par_id(), Error::parIdReserved, in_parameter_list};
    if (!is_text() && value() == nullptr)
        return fault(Error::listParAddressZero);
    return {};
}

err_rec list_entry::make_write(par_request& request, bool reserved_allowed) const
{
    if (const err_rec error = check(reserved_allowed); error.number != Error::none)
        return error;

    par_value data;
    if (is_text()) {
        // The conversion gets a bare pointer, so without a terminator inside the field it would
        // read on into the next entry.
        if (std::memchr(text().data(), '\0', text().size()) == nullptr)
            return fault(Error::listTextTooLong);
        const value_from_text converted = convert_text_to_wr_dat(par_id(), text().data());
        if (converted.error != Error::none)
            return fault(Error::listTextParInvalid);
        data = converted.value;
    } else {
        data = copy_service_par_dat(par_id(), value());
    }
    if (data.length > max_par_value_length)
        return fault(Error::listDataTooLong);
    request = par_write_bytes(par_id(), {data.bytes.data(), data.length});
    return {};
}

// Empty when the entry has none.
MutableBytes list_entry::shadow() const
{
    if (format_ != ParListFormat::shadowed)
        return {};
    const auto entry = load<ParListEntry>(bytes_);
    // A shadow address of zero means that the entry has none. A length beyond the value field is
    // cut to that field's size, so update_shadow() has no more to copy than the entry holds.
    if (u8* const first = entry.shadow.as<u8>())
        return {first, entry.length < sizeof entry.value ? entry.length : sizeof entry.value};
    return {};
}

void list_entry::update_shadow() const
{
    if (const MutableBytes to = shadow(); !to.empty())
        copyBytes(to, load<ParListEntry>(bytes_).value);
}

// Overwrites just the bytes that the value occupies: a length of 2 leaves 0xFFFF.
void list_entry::forget_shadow() const
{
    for (u8& byte : shadow())
        byte = 0xFF;
}

// A ParID without descriptor counts as too long, since nobody knows how much of its answer to store.
err_rec list_entry::make_read(par_request& request, bool reserved_allowed) const
{
    if (const err_rec error = check(reserved_allowed); error.number != Error::none)
        return error;
    if (len_par_dat(par_id()) > max_par_value_length)
        return fault(Error::listDataTooLong);
    request = par_read(par_id());
    return {};
}

err_rec list_entry::store(Bytes answer) const
{
    if (!is_text()) {
        // The address is loaded from the caller's list again, so the check made for the request
        // does not cover it.
        if (u8* destination = value())
            copyBytes({destination, len_par_dat(par_id())}, answer);
        return {};
    }

    // Converted into a buffer first, so a text that does not fit leaves the entry unchanged.
    char converted[max_par_text_size];
    if (convert_rd_dat_to_text(par_id(), answer, converted).error != Error::none)
        return fault(Error::listTextParInvalid);
    // The terminator counts: a text of 10 characters needs 11 bytes, and a field of 10 bytes
    // refuses it.
    const std::size_t size = std::strlen(converted) + 1;
    if (size > text().size())
        return fault(Error::listTextTooLong);
    std::memcpy(text().data(), converted, size);
    return {};
}

} // namespace vrd7::man
