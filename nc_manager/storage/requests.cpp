/*
 * Carries out load and save requests in the idle task and tells the requester how they ended. The
 * work is done by functions that fill an error record. The serve functions store that record or
 * the new ident first and publish the step or flag last, because the requester may go on as soon
 * as it sees it.
 */
#include "nc_manager/storage/requests.h"

#include "nc_manager/errors/net_trace.h"
#include "nc_manager/errors/net_trace_control.h"
#include "nc_manager/objects/records.h"
#include "nc_manager/storage/data_object.h"
#include "nc_manager/storage/init_par_modules.h"
#include "nc_manager/tasks/idle_task.h"
#include "shared/hand_over.h"
#include "shared/net_trace_format.h"
#include "shared/text.h"

namespace vrd7::man {
namespace {

// The values are compared with the request's `target`, so 0, 1 and 2 are part of its interface.
// The range check relies on the dated file being the last.
enum net_trace_target : u16 { into_module, into_file, into_dated_file };

} // namespace

bool rzt_cmd_save_network_trace(nc_list& list, err_rec& err, NetTraceSave& request)
{
    if (request.target > into_dated_file)
        return fail(err, Error::dataObjectTypeInvalid);
    if (request.format != 0)
        return fail(err, Error::dataObjectFormatInvalid);
    if (request.name[0] == '\0')
        return fail(err, Error::dataObjectNameMissing);

    const data_object target{.type = request.target == into_module ? data_object_type::module : data_object_type::file,
                             .name = textOf(request.name),
                             .device = textOf(request.device),
                             .extension = ".bin",
                             .time_suffix = request.target == into_dated_file};
    const nc_module_info info{.type = nc_module_type::network_trace,
                              .version_big_endian = byteSwapped(list.nc_sw_version)};
    const mtrc_bin_hdr header{.sw_version = list.nc_sw_version};
    // The guard has to live until the store is over, since trace.area() is read there.
    const paused_net_trace trace{list};
    const auto stored = store_data_object(list, err, target, {info}, bytesOf(header), trace.area());
    if (stored)
        request.ident = stored->ident;
    return stored.has_value();
}

void serve_load_init_par(nc_obj& axis)
{
    // The result can be dropped because `idle_err` is assigned on success as well.
    rzt_cmd_load_init_par(axis, axis.cmd.idle_err);
    publish(axis.cmd.step, idle_step::finished);
}

void serve_save_init_par(nc_obj& axis)
{
    AxisInitPar& request = axis.axis().init_par;
    // The window spans the whole user record, so each chunk value inside it is renewed. An ident
    // of 0 tells of a failed save.
    request.ident = rzt_cmd_save_init_par(axis, axis.cmd.idle_err, textOf(request.name), {0, axis.user_size},
                                          if_no_module::use_template)
                        .value_or(0);
    publish(axis.cmd.step, idle_step::finished);
}

void serve_create_data_module(nc_list& list, ParStructReq& request, const nc_obj* requester)
{
    err_rec err{};
    if (rzt_cmd_create_datmo(list, err, &request))
        return;
    // Without a requester there is no drive to assign the error to, so it goes to the global
    // trace.
    if (requester != nullptr)
        write_ncman_err_net_trace(requester->mod(), err, tag_of(*requester));
    else
        write_global_ncman_err_net_trace(list, err);
    request.error_record = err;
    publish(request.error, 1);
}

void serve_save_network_trace(nc_mod& mod, nc_obj* requester, NetTraceSave& request)
{
    err_rec err{};
    const bool saved = rzt_cmd_save_network_trace(*mod.list, err, request);
    request.error_record = err;
    if (!saved)
        write_err_rec_into_NcObjects_and_NetTrace(mod, err, requester);
    // Exactly one of the two flags is raised, after the error record is in place.
    publish(saved ? request.done : request.error, 1);
}

} // namespace vrd7::man
