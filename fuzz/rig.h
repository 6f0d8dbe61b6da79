// The machine that the targets feed, and the promises that hold whatever it is fed.
#pragma once

#include "fuzz/target.h"
#include "host/machine.h"
#include "platform/nc_global.h"
#include "shared/actions.h"
#include "shared/multi_ax_trace.h"
#include "shared/text.h"

#include <vrd7/mc.h>

namespace vrd7::fuzz {

using namespace host;
using namespace std::chrono_literals;

// Longer than all time-outs that one command can meet.
inline constexpr Duration patience = 30min;

// One drive with the real axis "Axis" and the virtual axis "Master". Its cycles are long, so that waiting is cheap.
MachineDescription smallMachine();

// What ncalloc hands out; null while the manager is not running.
template <typename T>
T* fromManager(AllocRequest what)
{
    void* address = nullptr;
    ncalloc(what.net, what.node, what.type, what.sub, &address);
    return reinterpret_cast<T*>(address);
}

class Rig : public Machine {
public:
    explicit Rig(MachineDescription description = smallMachine()) : Machine{std::move(description)} {}

    // Lends a booted rig, which must get back all memory and files that the code has made it take. Booting costs more
    // than most inputs do, so the rig is used again for a while: a finding may depend on earlier inputs.
    static bool lend(const std::function<bool(Rig&)>& code);

    // Starts, and runs to the end of the basis initialisation. True when "Axis" has come up; if not, a reason is shown.
    bool comesUp();

    // Submits an NC action. False when it is refused.
    bool submit(void* userRecord, u16 subject, u16 action);
    // Runs one that ends with either a done byte, which gives true, or an error byte and a new error record.
    bool perform(void* userRecord, u16 subject, u16 action, u8& done, u8& error);
    // The same for a command on the data object of the multi-axis trace.
    bool performOnTrace(u16 subject, u16 action);

    // Calls a block until it has ended or the time is over, then once without Execute. Gives it as it stood before
    // that.
    template <typename Instance>
    Instance attempt(void (*function)(Instance*), const std::type_identity_t<Instance>& inputs, Duration limit)
    {
        Instance& instance = controller().make(inputs);
        const auto call = [&] { controller().callAs(ncTaskClass(), [&] { function(&instance); }); };
        instance.Execute = true;
        call();
        if (instance.Busy) {
            const u32 program = controller().addProgram(ncTaskClass(), [&] { function(&instance); });
            runUntil([&] { return !instance.Busy; }, limit);
            controller().removeProgram(program);
        }
        const Instance ended = instance;
        require(ended.Error == (ended.ErrorID != Error::none), "Error comes with an ErrorID");
        instance.Execute = false;
        call();
        return ended;
    }

    // For a block that must end with Done or Error.
    template <typename Instance>
    Instance execute(void (*function)(Instance*), const std::type_identity_t<Instance>& inputs)
    {
        const Instance ended = attempt(function, inputs, patience);
        require(!ended.Busy && ended.Done != ended.Error, "a block ends with either Done or Error");
        return ended;
    }

    // Tries to power, home and move "Axis", and says whether it has arrived.
    bool moves();

    // A copy below 4 GiB, beside which AddressSanitizer allows no access.
    template <typename T = u8>
    T* place(Bytes bytes)
    {
        void* copy = controller().allocate(bytes.size());
        copyBytes({static_cast<u8*>(copy), bytes.size()}, bytes);
        return static_cast<T*>(copy);
    }

    VRD7AXIS_typ& real = axis("Axis");

private:
    void acknowledge(void* userRecord, const msg_text_req& message);
};

// Two channels of the rig's axes, and the ".mtc" text that the manager makes of them and a trigger.
TraceConfiguration traceConfigurationFor(Rig& rig);
ByteVector savedTraceConfiguration();

} // namespace vrd7::fuzz
