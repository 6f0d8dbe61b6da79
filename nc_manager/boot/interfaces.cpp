#include "nc_manager/boot/interfaces.h"

#include "nc_manager/errors/error_records.h"
#include "nc_manager/errors/net_trace.h"
#include "nc_manager/net_cyc/handlers.h"
#include "nc_manager/objects/records.h"
#include "nc_manager/powerlink/interface.h"
#include "nc_manager/zwi/bring_up.h"

namespace vrd7::man {
namespace {

void trace_manager(nc_list& list)
{
    write_global_info_net_trace(list, {TraceEvent::basisInitStarted});
    trace_global_value(list, ParId::moduleVersion, list.nc_sw_version);
    trace_global_bytes(list, ParId::moduleDate, date_of(list.own_module));
    trace_global_value(list, TraceEvent::taskClass, list.nc_tc);
    trace_global_value(list, TraceEvent::taskClassCycleTime, list.timing.cycle_us);
    trace_global_value(list, TraceEvent::taskClassTolerance, list.timing.tolerance_us);
    trace_global_bytes(list, TraceEvent::osVersion, bytesOf(list.anchor->version));
    if (list.os_fn._siosGetTickUsec != nullptr)
        trace_global_value(list, TraceEvent::microsecondTick, list.os_fn._siosGetTickUsec());
}

// The microseconds from the start of a cycle of task class 1 to the release of its outputs.
std::optional<u32> tc1_output_displacement(const os_fn& os)
{
    if (os._TcInfoGetCycleOutputReleaseDisplacement != nullptr && os._TcNo2Name != nullptr &&
        os._TcGetHandle != nullptr) {
        char name[kx::taskClassNameSize];
        if (os._TcNo2Name(1, name, sizeof name) != nullptr)
            if (const kx::TaskClassHandle handle = os._TcGetHandle(name); handle != 0)
                return os._TcInfoGetCycleOutputReleaseDisplacement(handle);
    }
    i32 value = 0;
    if (os._KXRegDirectGetLong != nullptr &&
        os._KXRegDirectGetLong("CYCLICSYSTEM/TASKCLASSES/TC#1/OutputDisplacement", &value) == kx::ok && value >= 0)
        return static_cast<u32>(value);
    return std::nullopt;
}

// Without a network time, the network coupling can only rely on outputs that leave in the last tick of their cycle.
void nwc_init_tc1_output_synchron(nc_list& list)
{
    const std::optional<u32> displacement = tc1_output_displacement(list.os_fn);
    if (!displacement || list.os_fn._siosGetTickUsec == nullptr)
        return;
    const bool synchronous = u64{list.os_fn._siosGetTickUsec()} + *displacement >= list.timing.cycle_us;
    list.basis_init.tc1_output_synchronous = synchronous;
    trace_global_value(list, TraceEvent::tc1OutputDisplacement, *displacement);
    trace_global_value(list, TraceEvent::tc1OutputSynchronous, synchronous);
}

void bring_up_powerlink(nc_list& list, u8 if_idx)
{
    err_rec err{};
    if (nc_net_if_init(list, if_idx, err))
        return;
    write_err_rec(list.manager_object(), err);
    for (nc_mod& mod : list.modules())
        if (mod.configured_kind() == ModuleKind::powerlink && mod.if_idx == if_idx && !mod.has_init_error() &&
            !mod.has_net_error())
            mod.net_err = err;
}

} // namespace

void trace_surroundings(nc_list& list)
{
    trace_manager(list);
    if (list.no_network_time && list.nc_tc == 1)
        nwc_init_tc1_output_synchron(list);
}

void bring_up_interfaces(nc_list& list)
{
    ZWI_NcCfg_SpecialPar_Info(list);
    for (std::size_t index = 0; index < list.cfg.plk.size(); ++index)
        bring_up_powerlink(list, static_cast<u8>(index));
    install_net_cyc_handlers(list);
    bring_up_zwi_and_simulation(list);
}

} // namespace vrd7::man
