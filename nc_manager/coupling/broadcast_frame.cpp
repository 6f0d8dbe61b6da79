#include "nc_manager/coupling/broadcast_frame.h"

#include "nc_manager/powerlink/names.h"
#include "nc_manager/startup/logbook.h"
#include "nc_manager/tasks/install.h"
#include "platform/memory.h"
#include "shared/hand_over.h"

#include <memory>

namespace vrd7::man {
namespace {

constexpr const char* broadcast_data_point = "VRD7_MC_BROADCAST";

err_rec failure(Error number, u32 info = 0)
{
    return {ParId::none, number, info};
}

bool failed(const err_rec& err)
{
    return err.number != Error::none;
}

// For the life of the manager; null when there is no memory.
template <typename T>
T* take_cleared(u16 count)
{
    void* block = nullptr;
    if (SM_malloc(kx::systemPool, static_cast<u32>(count * sizeof(T)), &block) != kx::ok)
        return nullptr;
    std::uninitialized_value_construct_n(static_cast<T*>(block), count);
    return static_cast<T*>(block);
}

err_rec nc_plk_if_MN_PRes_Channel_Init(const nc_list& list, const plk_name& device, nwc_brc_rec& frame)
{
    pl::DataPointQuery query{.channelName = device.c_str(), .dataPointName = broadcast_data_point};
    const pl::Result result = list.plk_fn.action(pl::noIdent, pl::Action::getDataPointInfo, query);
    const frame_area area = area_of_bits(query.bitOffset, query.bitLength);
    if (result != pl::result::ok || area.length == 0)
        return failure(Error::broadcastNotConfigured);

    frame.node = query.senderNode;
    frame.offset = area.offset;
    frame.size = area.length;
    if (query.direction != pl::Direction::output)
        return failure(Error::broadcastNotOutput);
    frame.data = take_cleared<u8>(frame.size);
    return failure(frame.data != nullptr ? Error::none : Error::broadcastNoMemory);
}

err_rec nc_init_nwc_if_copy_rec_MN_PRes(nwc_brc_rec& frame)
{
    const u16 capacity = frame.size / frame.record_size();
    if (capacity != 0 && (frame.copy_records = take_cleared<nwc_copy_rec>(capacity)) == nullptr)
        return failure(Error::broadcastNoMemory);
    frame.first_data_point = capacity;
    return {};
}

void log_task_class_info(const plk_name& device, const pl::TaskClassInfo& info)
{
    const struct {
        const char* name;
        u32 value;
    } fields[]{
        {"taskclass", static_cast<u32>(info.taskclass)},
        {"synchron", info.synchron},
        {"outTrigger", info.outTrigger},
        {"sys_cycle", info.sys_cycle},
        {"pl_cycle", info.pl_cycle},
        {"tc_cycle", info.tc_cycle},
        {"tc_outdelay", info.tc_outdelay},
        {"tc_tolerance", info.tc_tolerance},
        {"minSkew", info.minSkew},
        {"maxSkew", info.maxSkew},
        {"minOutTime", info.minOutTime},
        {"maxOutTime", info.maxOutTime},
    };
    log_information(0, "%s", device.c_str());
    for (const auto& field : fields)
        log_information(field.value, "TC_INFO: %s", field.name);
}

// A time stamp is only worth something when the task class puts its outputs out at a known time.
err_rec check_output_timing(const nc_list& list, const PlkIfInfo& interface, nwc_brc_chan& channel)
{
    const u8 task_class = static_cast<u8>(channel.task_class);
    if (list.no_network_time) {
        const bool synchronous = task_class == 1 && list.basis_init.tc1_output_synchronous;
        return synchronous ? err_rec{} : failure(Error::extCouplingNeedsSyncTaskClass1, task_class);
    }

    const plk_name device = device_name(list, interface.if_idx);
    pl::TaskClassInfo info{.taskclass = channel.task_class};
    if (const pl::Result result = list.plk_fn.action(interface.ident, pl::Action::getTaskClassInfo, info)) {
        log_failed_call(device, result, "plAction(GET_TC_INFO) (see info)");
        return failure(Error::plkTaskClassInfoFailed, result);
    }
    log_task_class_info(device, info);
    if (info.tc_tolerance != 0)
        return failure(Error::extCouplingToleranceNotZero, task_class);
    channel.out_time_spread = info.maxOutTime - info.minOutTime;
    if (channel.out_time_spread >= info.pl_cycle && channel.out_time_spread >= info.tc_cycle)
        return failure(Error::extCouplingOutTimeTooLarge, channel.out_time_spread);
    return {};
}

void choose_data_kind(const nwc_brc_rec& frame, nwc_brc_chan& channel, u32& time)
{
    if (!frame.time_stamped) {
        channel.kind = brc_data_kind::plain;
        return;
    }
    const bool steady = channel.out_time_spread == 0;
    channel.kind = steady ? brc_data_kind::task_class_time : brc_data_kind::own_time;
    channel.time_source = steady ? &time : &channel.own_time;
    channel.data_point_cycle_us = frame.cycle_us > channel.cycle_us ? frame.cycle_us : channel.cycle_us;
}

void nc_plk_if_init_MN_PRes_taskclass(const nc_list& list, const PlkIfInfo& interface, const nwc_brc_rec& frame,
                                      nwc_brc_chan& channel, u32& time)
{
    if (frame.time_stamped && failed(channel.err = check_output_timing(list, interface, channel)))
        return;
    // Without time stamps a drive can only take a new value for granted in every cycle.
    channel.cycles_fit =
        frame.time_stamped ? have_integral_ratio(frame.cycle_us, channel.cycle_us) : frame.cycle_us == channel.cycle_us;
    if (channel.cycles_fit)
        choose_data_kind(frame, channel, time);
}

void copy_MN_PRes_init_error_to_lower_levels(nwc_brc_rec& frame)
{
    for (nwc_brc_chan& channel : frame.channels)
        channel.err = frame.err;
}

} // namespace

void enrol_interface(nc_list& list, nwc_brc_rec& frame)
{
    frame.next = list.coupling.frames;
    publish(list.coupling.frames, &frame);
}

void nc_plk_if_init_MN_PRes(nc_list& list, const PlkIfInfo& interface, nwc_brc_rec& frame)
{
    nwc_brc_chan& first = frame.channels[0];
    nwc_brc_chan& second = frame.channels[1];
    first = {.task_class = static_cast<i8>(list.nc_tc), .cycle_us = list.timing.cycle_us};
    if (const u8 task_class = list.cfg.zwi_other_task_class; task_class != 0)
        second = {.task_class = static_cast<i8>(task_class), .cycle_us = nc_get_taskclass_info(task_class).cycle_us};

    if (failed(frame.err = nc_plk_if_MN_PRes_Channel_Init(list, device_name(list, interface.if_idx), frame)) ||
        failed(frame.err = nc_init_nwc_if_copy_rec_MN_PRes(frame))) {
        copy_MN_PRes_init_error_to_lower_levels(frame);
        return;
    }
    nc_plk_if_init_MN_PRes_taskclass(list, interface, frame, first, list.system_time);
    if (second.task_class != 0)
        nc_plk_if_init_MN_PRes_taskclass(list, interface, frame, second, list.coupling.second_class_time);
}

void nc_virt_if_init_MN_PRes(nwc_brc_rec& frame, MutableBytes buffer, i8 task_class, u32& time)
{
    frame.data = buffer.data();
    frame.size = static_cast<u16>(buffer.size());
    frame.channels[0] = {.task_class = task_class, .cycle_us = frame.cycle_us, .cycles_fit = true};
    frame.err = buffer.empty() ? failure(Error::broadcastNotConfigured) : nc_init_nwc_if_copy_rec_MN_PRes(frame);
    if (failed(frame.err))
        copy_MN_PRes_init_error_to_lower_levels(frame);
    else
        choose_data_kind(frame, frame.channels[0], time);
}

} // namespace vrd7::man
