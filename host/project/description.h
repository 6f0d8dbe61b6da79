// A machine in a few lines: its buses, drives and axes, and the configuration modules that follow from them.
//
//     MachineDescription{.drives = {{.node = 1, .axes = {{.name = "Conveyor", .period = 3600, .units = 10}}}}}
//
// A drive is on POWERLINK unless it is `.simulated`, or its `.bus` is the number of one of the `zwiInterfaces`.
#pragma once

#include "host/drive/options.h"
#include "host/kx/controller.h"
#include "host/powerlink/bus.h"
#include "host/project/configuration.h"
#include "host/project/drive_parameters.h"

namespace vrd7::host {

struct AxisDescription {
    std::string name; // of the NC object and of its variable
    NcObjectType type = ncAXIS;
    u8 channel = 0; // 0 to 2
    u32 period = 0; // in drive units; 0 for a linear axis
    u32 units = 1;  // drive units per user unit

    // Changes the init parameters, which start as defaultAxisParameters().
    std::function<void(VRD7AXIS_typ&)> parameters;
    // Further attributes of its deployment element.
    Attributes attributes;
    // Without these the axis has no init-parameter module, or gets a record of the manager's in place of a variable.
    bool hasInitParameters = true;
    bool hasVariable = true;
};

struct DriveDescription {
    u8 node = 1;
    u8 bus = 1; // the number of its bus or of its ZWI interface
    // The deployment has it simulated: in the standard mode, unless one of its axes has a "VordanSimulation".
    bool simulated = false;
    std::vector<AxisDescription> axes;

    // The node is taken from above, and a hardware type with too few channels for the axes is replaced.
    DriveOptions model;
    std::vector<ConfiguredParameter> parameters; // in "vrd7cfg"
};

struct ZwiInterfaceOptions {
    u8 number = 2;    // one that no bus has
    u8 taskClass = 0; // 0 is the NC task class; one faster class is possible besides
    u16 broadcastSize = 96;
};

struct MachineDescription {
    std::vector<DriveDescription> drives;
    std::vector<BusOptions> buses = {{}};
    std::vector<ZwiInterfaceOptions> zwiInterfaces;

    ManagerSettings settings;
    // Changes what "vrd7cfg" says of each bus and ZWI interface.
    std::function<void(InterfaceConfiguration&)> interfaceSettings;
    Attributes managerAttributes; // of the deployment element of type "ncMANAGER"

    // The NC task class runs in step with the default bus.
    ControllerOptions controller = {
        .taskClasses = {{1, Duration{2000}}, {2, Duration{10000}}, {3, Duration{20000}}, {4, Duration{100000}}}};
};

// One drive an axis, on the nodes from 1 up.
MachineDescription drivesWithAxes(const std::vector<AxisDescription>& axes);

// How the controller reaches a drive, and the index of its interface among those of that kind in "vrd7cfg".
struct DrivePlace {
    enum Road { powerlink, simulation, zwi };

    Road road;
    u8 interface; // of a simulated drive: its bus
    std::string interfaceName;
};

// Throws when the machine lacks the drive's bus.
DrivePlace placeOf(const MachineDescription& machine, const DriveDescription& drive);

// "vrd7cfg" with any section 1 in place of the drives' parameters.
ByteVector buildConfigurationModule(const MachineDescription& machine, const ByteVector& parameterSection);

// The images of "vrd7cfg", the deployment and the init-parameter modules.
std::vector<ByteVector> buildConfiguration(const MachineDescription& machine);

} // namespace vrd7::host
