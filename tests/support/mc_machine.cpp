/*
 * Brings axes step by step to the state a function block test needs, and describes blocks and
 * locks when a test fails. readyAxis() builds on poweredAxis(), and that on initialisedAxis();
 * each step ends in expect(), which throws if its goal was missed. The MC_Power instances are kept
 * per axis in powers_, so repeated calls work with the same block.
 */
#include "tests/support/mc_machine.h"

#include "mc_library/core/module/mc_list.h"

namespace vrd7::mc {

void PrintTo(AxisState state, std::ostream* out)
{
    *out << "0x" << std::hex << raw(state) << std::dec;
}

} // namespace vrd7::mc

namespace vrd7::host {

void PrintTo(Outcome outcome, std::ostream* out)
{
    // Indexed by Outcome::kind, so the order must match Kind. "error " ends in a space because the
    // error's number follows it.
    constexpr const char* names[] = {"idle", "busy", "done", "aborted", "error ", "outputs that contradict each other"};
    *out << names[outcome.kind];
    if (outcome.kind == Outcome::failed)
        PrintTo(outcome.error, out);
}

std::vector<std::string> heldLocks(VRD7AXIS_typ& axis)
{
    const mc::AxisView record = recordOf(axis);
    const mc::McMod& channel = record.channel();
    // Pairs each lock's state with a readable name, all read before any is reported. Most locks
    // answer isHeld(); the stop configuration has a counter, where anything but 0 means held.
    const std::pair<const char*, bool> locks[] = {
        {"axis record", record->lockMcObj.isHeld()},
        {"parameter list", record->lockMcObjParArray.isHeld()},
        {"transfer record", record->datbl_sema.isHeld()},
        {"setup run", record->setup_sema.isHeld()},
        {"phase shift", record->phase_shift.lock.isHeld()},
        {"offset shift", record->offset_shift.lock.isHeld()},
        {"stop configuration", record.config().stop.lock_count != 0},
        {"drive function blocks", channel.lockMcModZkn.isHeld()},
        {"cyclic data", channel.lockCyclData.isHeld()},
        {"power meter", channel.lockPowerMeter.isHeld()},
        {"position send", channel.lockPositionSend.isHeld()},
        {"position receive", channel.lockPositionReceive.isHeld()},
        {"compensation check", channel.compensation_sema.isHeld()},
        {"deviation compensation", channel.compensation_lock.isHeld()},
        {"network trace", record->mc_list->trc_obj_locks.net_trace.isHeld()},
        {"multi-axis trace", record->mc_list->trc_obj_locks.par_trace.isHeld()},
    };
    std::vector<std::string> names;
    for (const auto& [name, held] : locks) {
        if (held)
            names.emplace_back(name);
    }
    return names;
}

void McMachine::expect(bool reached, std::string_view name, std::string_view what)
{
    if (reached)
        return;
    const std::string text = std::string{name} + " did not get " + std::string{what};
    // The recorded failure makes the machine's destructor print its logbook and drive logs; the
    // exception then keeps the test from going on with an axis that is not ready.
    ADD_FAILURE() << text << "; init state " << raw(recordOf(axis(name))->init_state) << ", channel state "
                  << raw(recordOf(axis(name)).channel().cyc_state);
    throw std::runtime_error{text};
}

VRD7AXIS_typ& McMachine::initialisedAxis(std::string_view name)
{
    boot();
    VRD7AXIS_typ& variable = axis(name);
    const mc::AxisView record = recordOf(variable);
    // Must come before the first access through the view, which has no record to show until the
    // library has started.
    if (!record)
        throw std::runtime_error{"the MC library has not started:\n" + controller().logbookText()};
    // The result of the wait is not used: expect() looks at the record itself, and so also catches
    // an initialisation that ended with an error.
    runUntil([record] { return record->init_done; });
    expect(record->init_done && errorOf(record->init_state) == Error::none, name, "initialised");
    return variable;
}

VRD7AXIS_typ& McMachine::poweredAxis(std::string_view name)
{
    VRD7AXIS_typ& variable = initialisedAxis(name);
    MC_Power_typ& instance = power(variable);
    // An instance that already shows Status is not triggered again. execute() would first let
    // Enable fall, and so switch a powered axis off for a cycle.
    expect(instance.Status || execute(instance) == done, name, "powered");
    return variable;
}

VRD7AXIS_typ& McMachine::readyAxis(std::string_view name)
{
    VRD7AXIS_typ& variable = poweredAxis(name);
    // Virtual axes and axes already homed skip this step.
    if (variable.header.obj_type == ncAXIS && variable.homing.homed == 0) {
        const mc::AxisView record = recordOf(variable);
        MC_Home_typ& home = block(MC_Home, {.Axis = &variable, .HomingMode = HomingMode::direct});
        // The order matters: execute() homes the axis, release() lets Execute fall and must leave
        // the block idle, and only then is the init state read.
        expect(execute(home) == done && release(home) == idle && record->init_state == mc::InitState::referenced, name,
               "homed");
    }
    // The axis record does not lead to its drive here, so the description is searched by name for
    // the node and bus.
    for (const DriveDescription& described : description().drives) {
        for (const AxisDescription& candidate : described.axes) {
            if (candidate.name == name)
                drive(described.node, described.bus).clearLog();
        }
    }
    return variable;
}

MC_Power_typ& McMachine::power(VRD7AXIS_typ& variable)
{
    // A reference into the map: operator[] inserts a null pointer on first use, and the assignment
    // below fills that same entry.
    MC_Power_typ*& instance = powers_[&variable];
    if (instance == nullptr)
        instance = &block(MC_Power, {.Axis = &variable});
    return *instance;
}

Outcome McMachine::reset(VRD7AXIS_typ& variable)
{
    MC_Reset_typ& instance = block(MC_Reset, {.Axis = &variable});
    // Kept before release(), whose extra cycle with Execute low can change the outputs.
    const Outcome outcome = execute(instance);
    release(instance);
    return outcome;
}

} // namespace vrd7::host
