/*
 * Switches the simulation of an axis' drive through the manager action ncDRIVE_SIMULATION. A
 * rising Execute is checked and its command latched, so the later steps work with the same command
 * even if the input changes. The request is repeated until the manager accepts it; then the block
 * waits first for the manager's done or error byte, and after that for the axis' own simulation
 * bytes to show the result.
 */
#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/nc_action.h"
#include "shared/hand_over.h"

#include <vrd7/drive_state.h>

namespace vrd7::mc {
namespace {

using enum SimulationCommand;

bool isCommand(SimulationCommand command)
{
    return isAnyOf(command, on, off, initParameters, init, initAndOn);
}

enum class SimulationStep : u8 { idle, submit = 10, awaitCommand = 20, awaitAxis = 30, done = 40, error = errorStep };

struct Simulation : Block<MC_QV_Simulation_typ, SimulationStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute ? begin() : endCall;
        case Step::submit: return submit();
        case Step::awaitCommand: return awaitCommand();
        case Step::awaitAxis: return awaitAxis();
        case Step::done: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    Next begin()
    {
        if (!start())
            return endCall;
        if (!axis.isReal())
            return fail(Error::wrongAxisType);
        if (!isCommand(fb.Command))
            return fail(Error::invalidInput);
        // Setting up the parameters is allowed in whatever state the axis is; the other four
        // commands need it Disabled.
        if (fb.Command != initParameters && !axis.isIn(AxisState::disabled))
            return fail(Error::wrongState);
        fb.command_latched = fb.Command;
        return Step::submit;
    }

    // Busy also while the axis is still being initialised.
    Next submit()
    {
        fb.Busy = true;
        if (!require(Check::sameAxis | Check::initialised))
            return endCall;
        // Nothing has been accepted yet, so a new edge can go back to idle, where begin() checks
        // and latches the inputs afresh.
        if (newEdge())
            return Step::idle;
        const SimulationCommand command = fb.command_latched;
        // A state that is there already needs no action. This holds for on and off alone:
        // initAndOn is sent even when the simulation is on.
        if ((command == on && isOn()) || (command == off && !isOn())) {
            report(TraceEvent::blockDone);
            return finish(Step::done);
        }
        // The manager clears the done and error bytes when it accepts the action.
        if (McNcaction(axis, ncDRIVE_SIMULATION, raw(command), id) == Status::ok)
            return nextCall(Step::awaitCommand);
        return endCall;
    }

    Next awaitCommand()
    {
        fb.Busy = true;
        const McAxisCfg& config = axis.config();
        if (observe(config.command.done) != 0)
            return Step::awaitAxis;
        return observe(config.command.error) != 0 ? fail(Error::driveError) : endCall;
    }

    Next awaitAxis()
    {
        if (!require(Check::sameAxis))
            return endCall;
        fb.Busy = true;
        const SimulationCommand command = fb.command_latched;
        // init and initParameters are judged by the init byte, off by a cleared on byte, on and
        // initAndOn by a set one.
        const bool shown = isAnyOf(command, init, initParameters) ? observe(axis.user().simulation.init) != 0
                           : command == off                       ? !isOn()
                                                                  : isOn();
        return shown ? finish(Step::done) : endCall;
    }

    bool isOn() const { return observe(axis.user().simulation.on) != 0; }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_Simulation(MC_QV_Simulation_typ* instance)
{
    mc::callBlock<mc::Simulation>(*instance, FbId::qvSimulation);
}
