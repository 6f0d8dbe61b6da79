#include "nc_manager/powerlink/exchange.h"

#include "nc_manager/powerlink/names.h"
#include "nc_manager/powerlink/safe_motion.h"
#include "nc_manager/tasks/task_class_task.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

constexpr i8 highest_user_area_task_class = 3;

pl::Result create_named(nc_mod& mod, err_rec& err, const plk_name& name, void* data, i8 task_class, pl::Handle& handle)
{
    if (handle != 0)
        return pl::result::ok;
    const pl::Result result = mod.plk.fn->plCECreate(name.c_str(), data, task_class, &handle);
    if (result != pl::result::ok) {
        handle = 0;
        log_failed_call(name, result, "plCECreate Error (see info)");
        err = {ParId::none, Error::plkExchangeObjectFailed, result};
    }
    return result;
}

// In the cyclic data records, task class 0 stands for the NC task class.
i8 actual_task_class(const nc_mod& mod, i8 task_class)
{
    return task_class != 0 ? task_class : static_cast<i8>(mod.list->nc_tc);
}

// An area that the MC library or a client finds through the channel's cyclic data record.
struct published_area {
    CycDataArea& entry;
    char kind;
    frame_area offered; // by the drive
    u8* data;
    pl::Handle& handle;
};

published_area user_output_of(nc_mod& mod, unsigned channel)
{
    cyc_par_chan& chan = mod.cyc[channel];
    return {mod.cyc_data[channel].user_output, exchange_output, chan.frame.user_output, chan.out.user,
            chan.handles.user_output};
}

published_area user_input_of(nc_mod& mod, unsigned channel)
{
    cyc_par_chan& chan = mod.cyc[channel];
    return {mod.cyc_data[channel].user_input, exchange_input, chan.frame.user_input, chan.in.user,
            chan.handles.user_input};
}

pl::Result create_area(nc_mod& mod, err_rec& err, const published_area& area, i8 task_class, u16 length)
{
    const exchange_object object{
        area.kind, mod.node_nr, {area.offered.offset, length}, area.data, actual_task_class(mod, task_class)};
    return nc_CECreate(mod, err, object, area.handle);
}

bool record_outcome(CycDataArea& entry, pl::Result result, u8* data, u16 length)
{
    entry.data = data;
    entry.length = static_cast<u8>(length);
    entry.error = result;
    entry.active = result == pl::result::ok;
    return result == pl::result::ok;
}

// Creates the area as its entry asks for it: in that task class, and with that length if the drive offers it.
bool publish_area(nc_mod& mod, err_rec& err, const published_area& area)
{
    if (area.handle != 0 || area.offered.length == 0)
        return true;
    const u16 wanted = area.entry.length;
    const u16 length = wanted != 0 && wanted < area.offered.length ? wanted : area.offered.length;
    return record_outcome(area.entry, create_area(mod, err, area, area.entry.task_class, length), area.data, length);
}

bool nc_CECreate_CycUs(nc_list& list, nc_mod& mod, err_rec& err, unsigned channel)
{
    CycDataChan& record = mod.cyc_data[channel];
    if (record.cyc_owner_mc != 0) {
        const std::optional<i8> task_class = init_mc_taskclass_function(list, mod, channel, err);
        if (!task_class)
            return false;
        record.user_output.task_class = *task_class;
        record.user_input.task_class = *task_class;
    } else if (record.requested == 0) {
        return true;
    }
    return publish_area(mod, err, user_output_of(mod, channel)) && publish_area(mod, err, user_input_of(mod, channel));
}

bool publish_drive_to_drive(nc_mod& mod, err_rec& err, unsigned channel)
{
    cyc_par_chan& chan = mod.cyc[channel];
    const u16 length = drive_to_drive_span(chan.frame).area.length;
    if (length == 0)
        return true;
    const pl::Result result = nc_CECreate_Drv2Drv(mod, err, channel, actual_task_class(mod, 0), chan.in.drive_to_drive,
                                                  chan.handles.drive_to_drive);
    return record_outcome(mod.cyc_data[channel].drive_to_drive, result, chan.in.drive_to_drive[0], length);
}

// The status input is read by whoever handles the channel's cyclic data.
bool publish_status_input(nc_mod& mod, err_rec& err, unsigned channel)
{
    cyc_par_chan& chan = mod.cyc[channel];
    CycDataChan& record = mod.cyc_data[channel];
    if (chan.handles.monitor == 0 && record.cyc_owner_mc != 0)
        record.status_input.task_class = record.user_input.task_class;
    return publish_area(
        mod, err, {record.status_input, exchange_input, chan.frame.monitor, chan.in.monitor, chan.handles.monitor});
}

bool create_parameter_objects(nc_mod& mod, err_rec& err, unsigned channel, i8 task_class)
{
    cyc_par_chan& chan = mod.cyc[channel];
    const auto create = [&](char kind, frame_area area, void* data, pl::Handle& handle) {
        return area.length == 0 ||
               nc_CECreate(mod, err, {kind, mod.node_nr, area, data, task_class}, handle) == pl::result::ok;
    };
    return create(exchange_output, chan.frame.request, &chan.out.request, chan.handles.request) &&
           create(exchange_input, chan.frame.response, &chan.in.response, chan.handles.response) &&
           create(exchange_input, chan.frame.status, &chan.in.status, chan.handles.status);
}

bool read_node_info(nc_mod& mod, err_rec& err)
{
    const plk_name name = station_name(mod);
    pl::NodeInfo info;
    if (const pl::Result result = mod.plk.fn->plGetNodeInfo(name.c_str(), &info); result != pl::result::ok) {
        log_failed_call(name, result, "plGetNodeInfo Error (see info)");
        err = {ParId::none, Error::plkNodeInfoFailed, result};
        return false;
    }
    // The microsecond I/O task begins to copy as soon as the record names an image.
    mod.plk.node_info.inputOffset = info.inputOffset;
    mod.plk.node_info.outputFrame = info.outputFrame;
    publish(mod.plk.node_info.inputImage, info.inputImage);
    return true;
}

// What the `sub` of a request for a user area holds.
struct user_area_wish {
    unsigned channel;
    i8 task_class;
    u8 length;
};

user_area_wish decode_wish(u16 sub)
{
    const unsigned channel_nr = sub >> 12;
    const i8 task_class = static_cast<i8>(sub >> 8 & 0xF);
    return {channel_nr == 0 ? 0 : channel_nr - 1, task_class == 0 ? i8{1} : task_class, static_cast<u8>(sub)};
}

i8 interface_task_class(const nc_mod& mod)
{
    const u8 configured = mod.on_zwi == zwi_kind::zwi ? mod.list->cfg.zwi[mod.if_idx].task_class : u8{0};
    return actual_task_class(mod, static_cast<i8>(configured));
}

Status create_for_client(nc_mod& mod, const published_area& area, const user_area_wish& wish)
{
    err_rec logged{};
    return Status{create_area(mod, logged, area, wish.task_class, wish.length)};
}

Status reserve_for_client(nc_mod& mod, const published_area& area, const user_area_wish& wish)
{
    CycDataChan& record = mod.cyc_data[wish.channel];
    if (area.handle != 0) {
        const bool same =
            record.requested != 0 && area.entry.task_class == wish.task_class && area.entry.length == wish.length;
        return same ? Status::busy : Status::reservedDifferently;
    }
    if (mod.net.reached_step >= init_step::cyclic_operation) {
        if (const Status status = create_for_client(mod, area, wish); status != Status::ok)
            return status;
        record_outcome(area.entry, pl::result::ok, area.data, wish.length);
    }
    area.entry.task_class = wish.task_class;
    area.entry.length = wish.length;
    record.requested = 1;
    return Status::ok;
}

} // namespace

pl::Result nc_CECreate(nc_mod& mod, err_rec& err, const exchange_object& object, pl::Handle& handle)
{
    return create_named(mod, err, exchange_name(mod, object.kind, object.node, object.area), object.data,
                        object.task_class, handle);
}

pl::Result nc_CECreate_NETTIME(nc_mod& mod, err_rec& err, i8 task_class, u32& time, pl::Handle& handle)
{
    return create_named(mod, err, plk_name{"%%IDPL%u.%u.NETTIME", mod.plk.bus_nr, mod.node_nr}, &time, task_class,
                        handle);
}

pl::Result nc_CECreate_Drv2Drv(nc_mod& mod, err_rec& err, unsigned channel, i8 task_class, send_data& data,
                               pl::Handle& handle)
{
    const send_span span = drive_to_drive_span(mod.cyc[channel].frame);
    return nc_CECreate(mod, err, {exchange_input, mod.node_nr, span.area, data[span.first], task_class}, handle);
}

bool nc_net_CECreate_NcMod(nc_list& list, nc_mod& mod, err_rec& err)
{
    // The microsecond I/O task copies the parameter frames itself.
    const net_cyc_settings& net_cyc = mod.plk.net_cyc;
    const bool copied_by_task = net_cyc.active && net_cyc.task_class == microsecond_io_handler;
    if (copied_by_task && !read_node_info(mod, err))
        return false;

    const i8 parameter_task_class = actual_task_class(mod, net_cyc.active ? net_cyc.task_class : i8{0});
    for (unsigned channel = 0; channel < channelsPerDrive; ++channel) {
        if (!mod.channels[channel].enabled)
            continue;
        if (!copied_by_task && !create_parameter_objects(mod, err, channel, parameter_task_class))
            return false;
        if (mod.net.phase < net_phase::starting_system)
            return true;
        if (!nc_CECreate_CycUs(list, mod, err, channel) || !publish_drive_to_drive(mod, err, channel) ||
            !publish_status_input(mod, err, channel))
            return false;
    }

    if (nc_CECreate_NETTIME(mod, err, actual_task_class(mod, 0), mod.plk.net_time, mod.plk.net_time_handle))
        return false;
    nc_CECreate_SKV(list, mod);
    return true;
}

Status alloc_cyclic_user_area(nc_mod& mod, user_area_request request, u16 sub, void*& area)
{
    using enum user_area_request;
    const user_area_wish wish = decode_wish(sub);
    if (wish.channel >= channelsPerDrive)
        return Status::noSuchObject;
    if (wish.task_class > highest_user_area_task_class)
        return Status::taskClassNotAllowed;

    const bool at_once = request == create_output || request == create_input;
    const published_area wanted = request == create_output || request == reserve_output
                                      ? user_output_of(mod, wish.channel)
                                      : user_input_of(mod, wish.channel);
    area = wanted.data;
    if (!mod.channels[wish.channel].enabled)
        return Status::channelDisabled;
    if (mod.cyc_data[wish.channel].cyc_owner_mc != 0)
        return Status::cyclicDataOwnedByLibrary;
    if (at_once && !mod.net.init)
        return Status::networkNotInitialised;
    if (at_once && wanted.handle != 0)
        return Status::busy;
    if (wish.length == 0 || wish.length > wanted.offered.length)
        return Status::invalidLength;
    if (!mod.on_powerlink())
        return wish.task_class == interface_task_class(mod) ? Status::ok : Status::taskClassNotAllowed;
    return at_once ? create_for_client(mod, wanted, wish) : reserve_for_client(mod, wanted, wish);
}

} // namespace vrd7::man
