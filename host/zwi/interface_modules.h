// The interface modules "vrd7zwi", "vrd7zwi2" and "vrd7sim". They run drive models on the memory that the NC manager
// shares with them, each in the task class of its group. A process has one set at a time.
#pragma once

#include "host/drive/drive.h"
#include "host/kx/controller.h"
#include "shared/zwi_records.h"

#include <map>

namespace vrd7::host {

class InterfaceModule;

class InterfaceModules {
public:
    explicit InterfaceModules(Controller& controller);
    ~InterfaceModules();
    InterfaceModules(const InterfaceModules&) = delete;
    InterfaceModules& operator=(const InterfaceModules&) = delete;

    // Both install the module that serves the drive, which must be on no bus. `interface` counts among the
    // configuration's ZWI interfaces or, for a simulated drive, its POWERLINK interfaces.
    void addZwiDrive(u16 interface, Drive& drive);
    void addSimulatedDrive(u16 interface, Drive& drive);

    // What a start function answers when the manager has a node for which there is no drive.
    static constexpr u32 unknownDrive = 1;

    using Drives = std::map<std::pair<u16, u8>, Drive*>; // by interface and node

private:
    enum Which { firstZwi, secondZwi, simulation };

    template <Which which>
    void add(const char* name, AllocRequest group, const Drives& drives);
    void install(const std::string& name);

    Controller& controller_;
    Drives zwiDrives_;
    Drives simulatedDrives_;
    std::array<std::unique_ptr<InterfaceModule>, 3> modules_;
};

} // namespace vrd7::host
