// A whole machine on the host: a controller with both modules and their configuration, its buses and its drives.
//
//     Machine machine{{.drives = {{.node = 1, .axes = {{.name = "Conveyor"}}}}}};
//     auto& power = machine.block(MC_Power, {.Axis = &machine.axis("Conveyor"), .Enable = true});
//     machine.boot();
//     machine.runUntil([&] { return power.Status; });
#pragma once

#include "host/drive/drive.h"
#include "host/powerlink/network.h"
#include "host/project/description.h"
#include "host/zwi/interface_modules.h"
#include "shared/net_global.h"

namespace vrd7::host {

class Machine {
public:
    // Nothing runs yet, so modules can still be added or replaced and faults prepared.
    explicit Machine(MachineDescription description);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Controller& controller() { return controller_; }
    Network& network() { return network_; }
    const MachineDescription& description() const { return description_; }

    // These throw when the description has no such drive or axis. An axis without a variable exists once started.
    Drive& drive(u8 node = 1, u8 bus = 1);
    VRD7AXIS_typ& axis(std::string_view name);
    DriveAxis& driveAxis(std::string_view name); // the drive's side of that axis
    ncNET_GLOBAL& netGlobal();

    // Loads the modules, unless that has been done. All that lets time pass does so first.
    void start();
    // Runs until the basis initialisation has ended. True when every axis' drive has come up.
    bool boot();
    // Restarts the controller; the drives run on.
    void restart();

    void runFor(Duration time);
    void runCycles(u32 count); // of the NC task class
    bool runUntil(const std::function<bool()>& done, Duration limit = std::chrono::seconds{30});
    u32 ncTaskClass() const { return description_.settings.taskClass == 0 ? 1 : description_.settings.taskClass; }

    // Makes a block instance and calls it in every cycle of a task class, by default the NC task class.
    template <typename Instance>
    Instance& block(void (*function)(Instance*), const std::type_identity_t<Instance>& inputs = {}, u32 taskClass = 0)
    {
        Instance& instance = controller_.make(inputs);
        controller_.addProgram(taskClass != 0 ? taskClass : ncTaskClass(),
                               [function, &instance] { function(&instance); });
        return instance;
    }

private:
    struct KnownAxis {
        const DriveDescription* drive;
        const AxisDescription* axis;
        VRD7AXIS_typ* variable;
    };

    void connectModel(const DriveDescription& drive);
    void addDrive(const DriveDescription& drive);
    const KnownAxis& knownAxis(std::string_view name) const;

    const MachineDescription description_;
    Controller controller_;
    Network network_;
    std::map<std::pair<u8, u8>, Drive> drives_; // by bus and node
    InterfaceModules interfaceModules_{controller_};
    std::map<std::string, KnownAxis, std::less<>> axes_;
    bool started_ = false;
};

} // namespace vrd7::host
