#include "host/project/description.h"

#include <algorithm>
#include <stdexcept>

namespace vrd7::host {
namespace {

const BusOptions& busOf(const MachineDescription& machine, const DriveDescription& drive)
{
    const auto bus = std::ranges::find(machine.buses, drive.bus, &BusOptions::number);
    if (bus == machine.buses.end())
        throw std::invalid_argument{"the machine has no bus " + std::to_string(drive.bus)};
    return *bus;
}

// The deployment enters the nodes that have axes, so only the others are listed here.
std::vector<InterfaceConfiguration> interfacesOf(const MachineDescription& machine)
{
    std::vector<InterfaceConfiguration> interfaces;
    for (const BusOptions& bus : machine.buses) {
        InterfaceConfiguration& interface = interfaces.emplace_back(InterfaceConfiguration{.name = bus.device});
        for (const DriveDescription& drive : machine.drives) {
            if (drive.bus == bus.number && drive.axes.empty())
                interface.nodes.push_back(drive.node);
        }
        if (machine.interfaceSettings)
            machine.interfaceSettings(interface);
    }
    return interfaces;
}

Attributes elementOf(const BusOptions& bus, const DriveDescription& drive, const AxisDescription& axis)
{
    Attributes element = {{"Name", axis.name},
                          {"Type", axis.type == ncAXIS     ? "ncAXIS"
                                   : axis.type == ncV_AXIS ? "ncV_AXIS"
                                                           : "ncMODULE"},
                          {"InterfaceType", "Powerlink"},
                          {"InterfaceName", bus.device},
                          {"NodeNumber", std::to_string(drive.node)},
                          {"Channel", std::to_string(axis.channel + 1)}};
    if (axis.period != 0 || axis.units != 1)
        element.emplace_back("PLCopen_ModPos", std::to_string(axis.period) + "," + std::to_string(axis.units));
    element.insert(element.end(), axis.attributes.begin(), axis.attributes.end());
    return element;
}

ByteVector initParameterModuleOf(const AxisDescription& axis, const std::string& name)
{
    VRD7AXIS_typ parameters = defaultAxisParameters(axis.type);
    if (axis.parameters)
        axis.parameters(parameters);
    return buildNcDataModule(name, initParameterModule,
                             initParameterData({.objectType = axis.type, .chunks = parameterChunks(parameters)}));
}

std::vector<ConfiguredDrive> configuredDrivesOf(const MachineDescription& machine)
{
    std::vector<ConfiguredDrive> drives;
    for (const DriveDescription& drive : machine.drives)
        drives.push_back(
            {static_cast<u8>(&busOf(machine, drive) - machine.buses.data()), drive.node, drive.parameters});
    return drives;
}

} // namespace

MachineDescription drivesWithAxes(const std::vector<AxisDescription>& axes)
{
    MachineDescription machine;
    for (const AxisDescription& axis : axes)
        machine.drives.push_back({.node = static_cast<u8>(machine.drives.size() + 1), .axes = {axis}});
    return machine;
}

ByteVector buildConfigurationModule(const MachineDescription& machine, const ByteVector& parameterSection)
{
    return buildModuleImage(
        {.name = "vrd7cfg",
         .ncType = configurationModule,
         .sections = {parameterSection, configurationData(machine.settings, interfacesOf(machine))}});
}

std::vector<ByteVector> buildConfiguration(const MachineDescription& machine)
{
    std::vector<ByteVector> modules;
    std::vector<Attributes> elements;
    if (!machine.managerAttributes.empty()) {
        Attributes& manager = elements.emplace_back(Attributes{{"Name", "NcManager"}, {"Type", "ncMANAGER"}});
        manager.insert(manager.end(), machine.managerAttributes.begin(), machine.managerAttributes.end());
    }
    for (const DriveDescription& drive : machine.drives) {
        for (const AxisDescription& axis : drive.axes) {
            Attributes& element = elements.emplace_back(elementOf(busOf(machine, drive), drive, axis));
            if (axis.hasInitParameters && axis.type != ncMODULE) {
                const std::string name = "initpar" + std::to_string(modules.size() + 1);
                element.emplace_back("InitParameterModule", name);
                modules.push_back(initParameterModuleOf(axis, name));
            }
        }
    }
    modules.push_back(buildDeploymentModule(deploymentText(elements)));
    modules.push_back(buildConfigurationModule(machine, configuredParameterData(configuredDrivesOf(machine))));
    return modules;
}

} // namespace vrd7::host
