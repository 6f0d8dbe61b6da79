/*
 * Builds the table in a single block of system memory and makes it known to the tool and to the NC
 * link task. The block is sized from the object count, cleared and filled before any pointer to it
 * is given out. An address or an error already in the area ends a further call at once.
 */
#include "nc_manager/nc_link/table.h"

#include "nc_manager/errors/trace_codes.h"
#include "nc_manager/objects/records.h"
#include "platform/memory.h"
#include "shared/hand_over.h"
#include "shared/text.h"

namespace vrd7::man {
namespace {

constexpr u16 table_marks[] = {0xBA98, 0xFEDC};

constexpr std::size_t work_offset(std::size_t object_count)
{
    constexpr std::size_t alignment = alignof(nc_link_work);
    // Rounds up to the alignment of the work record. Three objects take 10 + 3 * 24 = 82 bytes, so
    // it starts at 84 and the whole block has 84 + 11640 = 11724.
    return (sizeof(nc_link_header) + object_count * sizeof(nc_link_entry) + alignment - 1) / alignment * alignment;
}

constexpr Status init_status(bool has_init_error)
{
    return has_init_error ? Status::initError : Status::ok;
}

nc_link_entry entry_of(const nc_obj& object)
{
    const nc_mod& mod = object.mod();
    nc_link_entry entry{.obj_type = object.obj_type,
                        .node_nr = mod.node_nr,
                        .channel = static_cast<u8>(object.channel),
                        .if_idx = mod.if_idx,
                        .mod_kind = mod.mod_kind,
                        .init_error = init_status(mod.has_init_error()),
                        .user_record = object.p_user.bits()};
    // An object without a deployment entry keeps a name of zero bytes.
    if (object.p_depl != nullptr)
        copyBytes(mutableBytesOf(entry.init_par_module), asBytes(object.p_depl->init_par_module));
    return entry;
}

nc_link_work& fill_table(const nc_list& list, MutableBytes block)
{
    // Clearing also sets up the work record: nothing is posted and every copy slot is free.
    std::memset(block.data(), 0, block.size());
    const std::span<nc_obj> objects = list.objects().first(list.obj_cnt);
    ByteWriter table{block};
    table.write(nc_link_header{.sw_version = list.nc_sw_version,
                               .init_error = init_status(list.has_init_error()),
                               .object_count = list.obj_cnt});
    for (const nc_obj& object : objects)
        table.write(entry_of(object));

    auto& work = *reinterpret_cast<nc_link_work*>(&block[work_offset(objects.size())]);
    // The list must not be empty here, as it has no first or last object then; nclink_init rules
    // that out beforehand.
    work.first = work.next = &objects.front();
    work.last = &objects.back();
    return work;
}

} // namespace

void nclink_init(nc_list& list)
{
    nc_link_area& area = list.nc_link;
    if (area.table.is_set() || area.error != 0)
        return;
    if (list.obj_cnt == 0) {
        area.error = raw(Status::noNcObjects);
        return;
    }
    if (area.started == 0 && area.short_trace.is_set())
        show_events_as_interface_data(*area.short_trace.as<net_trace_area_hdr>());

    const auto size = static_cast<u32>(work_offset(list.obj_cnt) + sizeof(nc_link_work));
    void* block = nullptr;
    if (const kx::Status status = SM_malloc(kx::systemPool, size, &block); status != kx::ok) {
        area.error_status = status;
        area.error = raw(Status::ncLinkNoMemory);
        return;
    }
    nc_link_work& work = fill_table(list, {static_cast<u8*>(block), size});
    area.table.set(block);
    publish(list.nclink_work, &work);
    // The marks come last. The address is written in two halves, and a reader that waits for both
    // marks finds it complete and the table filled.
    publish(area.table_marks[0], table_marks[0]);
    publish(area.table_marks[1], table_marks[1]);
}

} // namespace vrd7::man
