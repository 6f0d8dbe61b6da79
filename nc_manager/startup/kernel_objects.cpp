#include "nc_manager/startup/kernel_objects.h"

#include "nc_manager/objects/records.h"
#include "nc_manager/startup/logbook.h"
#include "nc_manager/tasks/idle_message.h"
#include "nc_manager/tasks/idle_task.h"
#include "nc_manager/tasks/install.h"
#include "shared/text.h"

namespace vrd7::man {
namespace {

constexpr u32 messages_per_module = 10;
constexpr u32 idle_stack_size = 0x4000;
constexpr kx::Priority lowest_idle_priority = 10;

kx::Priority idle_task_priority(u32 configured)
{
    if (configured >= lowest_idle_priority && configured <= kx::highestUserPriority)
        return configured;
    if (configured > kx::highestUserPriority)
        log_warning(manager_info, "PrioNcIdleTask > 220 => %u", lowest_idle_priority);
    else if (configured != 0)
        log_warning(manager_info, "PrioNcIdleTask < %u => %u", lowest_idle_priority, lowest_idle_priority);
    return lowest_idle_priority;
}

kx::Status create_message_fifo(nc_list& list, const char* name)
{
    const u32 size = list.mod_cnt * messages_per_module * u32{sizeof(nc_idle_msg)};
    const kx::Status status = RtkCreateFifo(name, size, 0, &list.idle_fifo_id);
    if (status == kx::ok)
        p_nc_list_GLOBAL = &list;
    return status;
}

kx::Status create_idle_task(nc_list& list, const char* name)
{
    copyText(list.idle_task.name, name);
    return RtkCreateTask(name, idle_task_priority(list.cfg.prio_idle_task), idle_stack_size, idle_stack_size, 0, nc_man,
                         &list, &list.idle_task.ident);
}

template <kx::Ident nc_list::*section>
kx::Status create_section(nc_list& list, const char* name)
{
    return RtkCreateCriticalSection(name, &(list.*section));
}

struct kernel_object {
    const char* name;
    kx::Status (*create)(nc_list& list, const char* name);
    Error exists;
    Error not_created;
};

constexpr kernel_object kernel_objects[] = {
    {"Vrd7MsgFifo", create_message_fifo, Error::messageFifoExists, Error::messageFifoCreateFailed},
    {"Vrd7NcIdleTask", create_idle_task, Error::idleTaskExists, Error::idleTaskCreateFailed},
    {"Vrd7CmdSema", create_section<&nc_list::cs_cmd>, Error::commandSectionExists, Error::commandSectionCreateFailed},
    {"Vrd7NetTrCritS", create_section<&nc_list::cs_net_trace>, Error::netTraceSectionExists,
     Error::netTraceSectionCreateFailed},
    {"Vrd7GlVarCritS", create_section<&nc_list::cs_glvar>, Error::globalSectionExists,
     Error::globalSectionCreateFailed},
    {"Vrd7NwcCritS", create_section<&nc_list::cs_nwc>, Error::couplingSectionExists,
     Error::couplingSectionCreateFailed},
};

} // namespace

err_rec create_kernel_objects(nc_list& list)
{
    for (const kernel_object& object : kernel_objects) {
        if (kernel_object_exists(object.name))
            return {.number = object.exists};
        if (const kx::Status status = object.create(list, object.name); status != kx::ok)
            return {.number = object.not_created, .info = status};
    }
    return {};
}

} // namespace vrd7::man
