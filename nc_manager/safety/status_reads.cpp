/*
 * Answers a user's request for the safety channel's name or for the present safety data of an
 * axis. The entry function checks the arguments and finds the axis; a table then gives the block
 * to read, the sizes it accepts and the function that lays out the data. Data are taken from the
 * block's buffer only if its exchange object was created; otherwise the caller gets the reason
 * that the mapping or creation left there.
 */
#include "nc_manager/safety/status_reads.h"

#include "nc_manager/objects/records.h"
#include "shared/text.h"

namespace vrd7::man {
namespace {

// The lowest bit comes first: 0x05 becomes 1, 0, 1 and five zeros. Each source byte takes eight in
// the output.
void copy_bits_into_bytes(Bytes source, ByteWriter& destination)
{
    for (const u8 bits : source) {
        for (unsigned bit = 0; bit < 8; ++bit)
            destination.write(static_cast<u8>((bits >> bit) & 1));
    }
}

// Three bytes of bits, two single bytes and a 32-bit value; the longer form has a further byte of bits behind them.
void show_own_input(Bytes data, ByteWriter& output)
{
    constexpr std::size_t values_at = 32;
    constexpr std::size_t padding = 2;
    ByteReader input{data};
    copy_bits_into_bytes(input.take(3), output);
    const Bytes single_bytes = input.take(2);
    const Bytes value = input.take(4);
    copy_bits_into_bytes(input.rest(), output);
    // Three or four bytes of bits fill 24 or 32 bytes. Seeking to 32 puts the values in the same
    // place in both forms, and 2 + 2 + 4 bytes more make up the 40 of the table.
    output.seek(values_at);
    output.append(single_bytes).skip(padding);
    output.append(value);
}

// Four bytes of bits; the rest goes as it is.
void show_common_input(Bytes data, ByteWriter& output)
{
    ByteReader input{data};
    copy_bits_into_bytes(input.take(4), output);
    output.append(input.rest());
}

struct status_read {
    skv_request request;
    u32 size;
    safe_motion_block safe_motion_area::*block;
    bool from_common_channel;
    u16 shortest; // of the block's data
    u16 longest;
    void (*show)(Bytes data, ByteWriter& output);
};

// The lengths limit what the `show` function gets to read, and the size must match the caller's
// exactly. For the outputs it is eight times the length: 3 bytes give 24, 4 give 32.
constexpr status_read status_reads[] = {
    {skv_request::own_output, 24, &safe_motion_area::output, false, 3, 3, copy_bits_into_bytes},
    {skv_request::own_input, 40, &safe_motion_area::input, false, 9, 10, show_own_input},
    {skv_request::common_output, 32, &safe_motion_area::output, true, 4, 4, copy_bits_into_bytes},
    {skv_request::common_input, 44, &safe_motion_area::input, true, 10, 10, show_common_input},
};

safe_motion_area& area_of(const nc_obj& axis)
{
    return axis.mod().cyc[axis.channel].safe_motion;
}

Status read_name(const nc_obj& axis, MutableBytes output)
{
    if (output.size() != sizeof(Addr32<char>))
        return Status::wrongSize;
    safe_motion_area& area = area_of(axis);
    // The caller receives the address of this buffer, not a copy of the text, so each call
    // rewrites what earlier callers point to.
    copyText(area.channel_name, textOf(axis.user_header().name));
    store(output, Addr32<char>{area.channel_name});
    return ncOK;
}

Status read_status(const nc_obj& axis, const status_read& read, MutableBytes output)
{
    if (output.size() != read.size)
        return Status::wrongSize;
    if (!axis.mod().net.init)
        return Status::refused;
    const safe_motion_block& block = area_of(axis).*read.block;
    // Comes before the other tests on the block, so a failed mapping is reported with its own
    // reason. No error means that the object has simply not been created yet, or that its length
    // was 0.
    if (!block.created)
        return block.error != 0 ? static_cast<Status>(block.error) : Status::objectNotReady;
    if (block.from_common_channel != read.from_common_channel)
        return Status::otherSafetyChannel;
    if (block.object.length < read.shortest || block.object.length > read.longest)
        return Status::unexpectedLength;
    ByteWriter writer{output};
    read.show({block.data, block.object.length}, writer);
    return ncOK;
}

Status answer(const nc_obj& axis, skv_request request, MutableBytes output)
{
    // The name has no row in the table because it needs no exchange object and can be read before
    // the network is up.
    if (request == skv_request::name)
        return read_name(axis, output);
    for (const status_read& read : status_reads) {
        if (read.request == request)
            return read_status(axis, read, output);
    }
    return Status::actionNotAllowed;
}

} // namespace

Status skv_action_hw(void* axis, u16 request, void* output, u32 size)
{
    if (axis == nullptr)
        return Status::badHandle;
    if (output == nullptr)
        return Status::missingRecord;
    const auto& header = *static_cast<const UserRecordHeader*>(axis);
    if (header.obj_type != ncAXIS)
        return Status::objectTypeNotAllowed;
    // Wrong kinds of object or interface get a status of their own here, before the handle is
    // looked up.
    if (header.if_kind != InterfaceKind::powerlink)
        return Status::interfaceNotAllowed;
    const found_object found = object_of_handle(axis);
    if (found.object == nullptr)
        return found.status;
    return answer(*found.object, static_cast<skv_request>(request), {static_cast<u8*>(output), size});
}

} // namespace vrd7::man
