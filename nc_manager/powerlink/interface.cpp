/*
 * Binds the library's functions for the whole list, then brings up one interface per call through
 * a short-lived bring_up object, whose run() fixes the order of the steps. The configured device
 * name leads to a bus number, that to an ident, and the ident to the cycle time and the other
 * parameters, which are kept in the interface's PlkIfInfo. The drives point to this record, to the
 * broadcast record and to the bound functions, so those have to outlive the bring-up. A step that
 * fails fills the caller's error record and ends the run.
 */
#include "nc_manager/powerlink/interface.h"

#include "nc_manager/coupling/broadcast_frame.h"
#include "nc_manager/errors/net_trace.h"
#include "nc_manager/powerlink/names.h"
#include "nc_manager/powerlink/net_cyc_setup.h"
#include "nc_manager/startup/logbook.h"
#include "shared/text.h"

namespace vrd7::man {
namespace {

constexpr u32 ready_timeout_ticks = 1000;
// At 100 ticks a poll, the time-out of 1000 ticks leaves room for about ten looks at the state.
constexpr u32 ready_poll_us = 100 * kx::tickMicroseconds;
constexpr u8 highest_cyclic_data_task_class = 3;

// A slow network may have to serve up to 256 acyclic frames each way before ours.
u32 acyclic_timeout_ticks(u32 cycle_us)
{
    constexpr u64 most_frames = 256;
    constexpr u32 margin_ticks = 20;
    // One frame is allowed for each 20 us of cycle, up to the limit. A cycle of 400 us gives 20
    // frames, so 20 * 2 * 400 = 16000 us are turned into ticks and the margin is added; from 5120
    // us on the count stays at 256. `frames` has 64 bits because the product could pass 32 bits
    // with a very long cycle.
    const u64 frames = cycle_us / 20 < most_frames ? cycle_us / 20 : most_frames;
    return static_cast<u32>(frames * 2 * cycle_us / kx::tickMicroseconds) + margin_ticks;
}

// The bring-up of one interface. Each step answers false when it has left an error.
class bring_up {
public:
    bring_up(nc_list& list, u8 if_idx, err_rec& err)
        : list_{list},
          fn_{list.plk_fn},
          cfg_{list.cfg.plk[if_idx]},
          info_{list.plk_ifs[if_idx]},
          broadcast_{list.plk_broadcasts[if_idx]},
          device_{device_name(list, if_idx)},
          err_{err}
    {
        // is_ours() compares the modules with this index, so it has to be set before
        // adopt_modules() runs.
        info_.if_idx = if_idx;
    }

    bool run()
    {
        enrol_interface(list_, broadcast_);
        // Sets the interface pointer of the real drives, by which equip_modules() and the NetCyc
        // set-up find them later.
        const nc_mod* first_simulated = adopt_modules();
        // With simulated drives alone the library is not asked about the interface; only the
        // settings are checked.
        if (first_station_ == nullptr && first_simulated != nullptr)
            return check_and_trace_settings(*first_simulated);
        // An interface with this prefix counts as brought up here: its drives are adopted, but no
        // ident, bus number or cycle time is read, and this run does not set `valid`.
        if (textOf(cfg_.name).starts_with("ZWI."))
            return true;

        // Each step needs the one before: the parameters are asked for by ident, and the NetCyc
        // choice works on the cycle time and output task class just read.
        if (!identify() || !read_parameters() || !nc_net_if_init_nc_net_cyc(list_, info_, err_))
            return false;
        equip_modules();
        if (!await_ready())
            return false;
        // There is no simulated drive either at this point, as an interface with only those has
        // left above.
        if (first_station_ == nullptr)
            return refuse_empty_interface();

        // nc_plk_if_init_MN_PRes is handed this record, so the cycle and the time stamp option are
        // filled in first.
        broadcast_.cycle_us = info_.cycle_us;
        broadcast_.time_stamped = cfg_.broadcast_option != 0;
        nc_plk_if_init_MN_PRes(list_, info_, broadcast_);
        trace_parameters(*first_station_);
        return check_and_trace_settings(*first_station_);
    }

private:
    bool fail(Error number, u32 info = 0)
    {
        err_ = {ParId::none, number, info};
        return false;
    }

    // The library's answer goes into the logbook and also becomes the info of the error record.
    bool fail_call(pl::Result result, Error number, const char* message)
    {
        log_failed_call(device_, result, message);
        return fail(number, result);
    }

    bool is_ours(const nc_mod& mod) const
    {
        return mod.configured_kind() == ModuleKind::powerlink && mod.if_idx == info_.if_idx;
    }

    // Makes the real drives stations of this interface, and returns the first simulated one.
    const nc_mod* adopt_modules()
    {
        const nc_mod* first_simulated = nullptr;
        for (nc_mod& mod : list_.modules()) {
            if (!is_ours(mod))
                continue;
            // A reference to one of two pointers, so that the assignment below fills the one for
            // the module's kind, and later modules of that kind leave it alone.
            const nc_mod*& first = mod.on_powerlink() ? first_station_ : first_simulated;
            if (first == nullptr)
                first = &mod;
            if (mod.on_powerlink())
                mod.plk.interface = &info_;
        }
        return first_simulated;
    }

    // The ident is found in two steps, as it is asked for by bus: bus number 3 gives the name
    // "PL3", and the answer to that is the ident used in the later calls.
    bool identify()
    {
        pl::BusNumberQuery bus{.deviceName = device_.c_str()};
        if (const pl::Result result = fn_.action(pl::noIdent, pl::Action::deviceToBusNumber, bus))
            return fail_call(result, Error::plkBusNumberFailed, "plAction(DEV_TO_BUS_NR) (see info)");
        info_.bus_nr = bus.busNumber;

        const plk_name name{"PL%u", info_.bus_nr};
        pl::IdentQuery ident{.name = name.c_str()};
        if (const pl::Result result = fn_.action(pl::noIdent, pl::Action::getIdent, ident))
            return fail_call(result, Error::plkIdentFailed, "plAction(GET_IDENT) (see info)");
        info_.ident = ident.ident;
        return true;
    }

    bool read_parameters()
    {
        pl::InterfaceParameters parameters;
        if (const pl::Result result = fn_.action(info_.ident, pl::Action::getIfParameters, parameters))
            return fail_call(result, Error::plkInterfaceParametersFailed, "plAction(GET_IF_PARAMETERS) (see info)");
        info_.cycle_us = parameters.cycleUs;
        info_.output_tc = parameters.outputTaskClass;

        const pl::Result prescale = fn_.action(info_.ident, pl::Action::getMuxPrescale, info_.mux_prescale);
        // A library without this function is accepted: the interface is marked as not multiplexing
        // and a warning replaces the error. Other failures stop the bring-up.
        info_.no_multiplexing = prescale == pl::result::notImplemented;
        if (info_.no_multiplexing)
            log_library_gap("Multiplexed", "Powerlink Library Info:", info_.bus_nr);
        else if (prescale != pl::result::ok)
            return fail_call(prescale, Error::plkMuxPrescaleFailed, "plAction(GET_IF_MUXPRESCALE) (see info)");

        const pl::Result version = fn_.action(info_.ident, pl::Action::getProtocolVersion, info_.protocol_version);
        // Here too a missing function is tolerated, but without a warning.
        if (version != pl::result::ok && version != pl::result::notImplemented)
            return fail_call(version, Error::plkProtocolVersionFailed, "plAction(GET_PROTOCOL_VERSION) (see info)");
        // Set last, so that a failed query above leaves the flag as it was.
        info_.valid = true;
        return true;
    }

    void equip_modules()
    {
        for (nc_mod& mod : list_.modules()) {
            // Simulated drives get the bus number too; what follows is for the real ones, which
            // adopt_modules() has tied to this record.
            if (is_ours(mod))
                mod.plk.bus_nr = info_.bus_nr;
            if (mod.plk.interface != &info_)
                continue;
            mod.plk.broadcast = &broadcast_;
            mod.acyc.timeout = acyclic_timeout_ticks(info_.cycle_us);
        }
    }

    bool fail_state(Error number, const char* message, u32 info = 0)
    {
        log_error(0, "%s", device_.c_str());
        log_error(info, "%s", message);
        return fail(number, info);
    }

    // An interface that says it is starting may take as long as it likes.
    bool await_ready()
    {
        // `since` is the start of the wait or the last time the interface was seen starting. One
        // that reports starting for 5000 ticks and then another unready state gets a further 1000
        // ticks from there. The unsigned difference stays right when the tick counter wraps round
        // to 0.
        for (u32 since = list_.ticks();;) {
            const pl::State state = fn_.plState(info_.ident);
            if (state == pl::interfaceState::ready)
                return true;
            if (state == pl::interfaceState::notExisting)
                return fail_state(Error::plkInterfaceMissing, "PlkIf not existing");
            if (state == pl::interfaceState::fatal)
                return fail_state(Error::plkInterfaceFatal, "Fatal PlkIf Error");
            if (state == pl::wrongIdent)
                return fail_state(Error::plkWrongIdent, "PlkIf Wrong Ident (see info)", info_.ident);

            const bool starting = state == pl::interfaceState::starting;
            if (!starting && list_.ticks() - since > ready_timeout_ticks)
                return fail_state(Error::plkInterfaceTimeout, "PlkIf Timeout");
            // The sleep comes before `since` is renewed, so its time is not counted against a
            // starting interface.
            RtkSleepTaskUsec(ready_poll_us);
            if (starting)
                since = list_.ticks();
        }
    }

    bool refuse_empty_interface()
    {
        log_warning(0, "POWERLINK interface in Vrd7cfg");
        log_warning(0, "%s", device_.c_str());
        log_warning(0, "No drive node defined");
        // Fills `err_` for the trace entry that follows, so it has to come first.
        fail(Error::interfaceWithoutAxis, info_.if_idx);
        write_global_ncman_err_net_trace(list_, err_);
        return false;
    }

    static void trace(const nc_mod& mod, TraceEvent event, u32 value)
    {
        write_info_net_trace_pardat4B(mod, TraceScope::module, {}, event, value);
    }

    void trace_parameters(const nc_mod& mod)
    {
        trace(mod, TraceEvent::protocolVersion, info_.protocol_version);
        u32 value = 0;
        // This value is optional: an error or a 0 is left out of the trace and does not end the
        // bring-up.
        if (fn_.action(info_.ident, pl::Action::getInterfaceValue, value) == pl::result::ok && value != 0)
            trace(mod, TraceEvent::interfaceInfo, value);
        trace(mod, TraceEvent::busCycleTime, info_.cycle_us);
        trace(mod, TraceEvent::multiplexPrescale, info_.mux_prescale);
    }

    // A station's interface stops at a task class that is too high. A simulation runs without the library, so both of
    // its settings are recorded before the task class can stop it.
    bool check_and_trace_settings(const nc_mod& mod)
    {
        trace(mod, TraceEvent::cyclicDataTaskClass, cfg_.cyclic_data_task_class);
        const bool valid = cfg_.cyclic_data_task_class <= highest_cyclic_data_task_class;
        if (valid || !mod.on_powerlink())
            trace(mod, TraceEvent::broadcastConfigured, cfg_.broadcast_option);
        // Task class 4 gives false, and the error carries 3, the highest that is allowed. For a
        // station the broadcast setting is then missing from the trace.
        return valid || fail(Error::cfgCyclicTaskClassInvalid, highest_cyclic_data_task_class);
    }

    nc_list& list_;
    const plk_functions& fn_;
    const plk_if_cfg& cfg_;
    PlkIfInfo& info_;
    nwc_brc_rec& broadcast_;
    const plk_name device_;
    err_rec& err_;
    const nc_mod* first_station_ = nullptr;
};

} // namespace

bool nc_net_read_plk_fkt(nc_list& list)
{
    plk_functions& fn = list.plk_fn;
    constexpr if_missing report = if_missing::error;
    // The chain stops at the first function that cannot be bound, so the later ones are not tried
    // and the modules are given no table.
    const bool complete = VRD7_BIND_GLOBAL(fn, plConfig, report) && VRD7_BIND_GLOBAL(fn, plCECreate, report) &&
                          VRD7_BIND_GLOBAL(fn, plCEDelete, report) && VRD7_BIND_GLOBAL(fn, plState, report) &&
                          VRD7_BIND_GLOBAL(fn, plAction, report) && VRD7_BIND_GLOBAL(fn, plAcycOpen, report) &&
                          VRD7_BIND_GLOBAL(fn, plAcycClose, report) && VRD7_BIND_GLOBAL(fn, plAcycRead, report) &&
                          VRD7_BIND_GLOBAL(fn, plAcycInvite, report) && VRD7_BIND_GLOBAL(fn, plAcycWrite, report);
    if (!complete)
        return false;
    for (nc_mod& mod : list.modules())
        mod.plk.fn = &fn;
    return true;
}

bool nc_net_if_init(nc_list& list, u8 if_idx, err_rec& err)
{
    return bring_up{list, if_idx, err}.run();
}

} // namespace vrd7::man
