// The idle task's answers to the messages that load or save something. Each ends its request, with done or with error.
#pragma once

#include "shared/net_global.h"
#include "shared/transfer_records.h"

namespace vrd7::man {

struct nc_list;
struct nc_mod;
struct nc_obj;

// For the axis' running command; see idle_task_work.
void serve_load_init_par(nc_obj& axis);
void serve_save_init_par(nc_obj& axis);

// `requester` may be null in these two.
void serve_create_data_module(nc_list& list, ParStructReq& request, const nc_obj* requester);
void serve_save_network_trace(nc_mod& mod, nc_obj* requester, NetTraceSave& request);

// The work of the last, for a caller that ends the request in its own way. It sets only the request's ident.
bool rzt_cmd_save_network_trace(nc_list& list, err_rec& err, NetTraceSave& request);

} // namespace vrd7::man
