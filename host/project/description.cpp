/*
 * Turns the description of a machine into the modules that configure it. `buildConfiguration`
 * walks the drives and their axes, makes a deployment element for each axis and, where wanted, an
 * init-parameter module that the element names. The deployment follows once all elements are
 * known, and "vrd7cfg" comes last with the interfaces and the configured drives. `placeOf` decides
 * for both the elements and the configured drives which interface a drive is on and whether it is
 * simulated.
 */
#include "host/project/description.h"

#include <algorithm>
#include <stdexcept>

namespace vrd7::host {
namespace {

constexpr const char* simulationAttribute = "VordanSimulation";

std::string nameOf(const ZwiInterfaceOptions& zwi)
{
    return "ZWI" + std::to_string(zwi.number);
}

bool namesSimulationMode(const DriveDescription& drive)
{
    return std::ranges::any_of(drive.axes, [](const AxisDescription& axis) {
        return std::ranges::count(axis.attributes, simulationAttribute, &Attributes::value_type::first) != 0;
    });
}

// The deployment enters the nodes that have axes, so only the others are listed here.
InterfaceConfiguration completed(const MachineDescription& machine, u8 number, InterfaceConfiguration interface)
{
    // A drive without axes has no deployment element, so its node would otherwise appear nowhere.
    // One whose number fits no interface is passed over here; `placeOf` is what throws for it.
    for (const DriveDescription& drive : machine.drives) {
        if (drive.bus == number && drive.axes.empty())
            interface.nodes.push_back(drive.node);
    }
    // Called once for each interface, after its nodes are listed, so the callback can change those
    // as well.
    if (machine.interfaceSettings)
        machine.interfaceSettings(interface);
    return interface;
}

std::vector<InterfaceConfiguration> interfacesOf(const MachineDescription& machine)
{
    std::vector<InterfaceConfiguration> interfaces;
    for (const BusOptions& bus : machine.buses)
        interfaces.push_back(completed(machine, bus.number, {.name = bus.device}));
    for (const ZwiInterfaceOptions& zwi : machine.zwiInterfaces)
        interfaces.push_back(completed(machine, zwi.number,
                                       {.name = nameOf(zwi),
                                        .kind = InterfaceKind::zwi,
                                        .taskClass = zwi.taskClass,
                                        .zwiSize = zwi.broadcastSize}));
    return interfaces;
}

Attributes elementOf(const DrivePlace& place, const DriveDescription& drive, const AxisDescription& axis)
{
    Attributes element = {{"Name", axis.name},
                          {"Type", axis.type == ncAXIS     ? "ncAXIS"
                                   : axis.type == ncV_AXIS ? "ncV_AXIS"
                                                           : "ncMODULE"},
                          {"InterfaceType", place.road == DrivePlace::zwi ? "ZWI" : "Powerlink"},
                          {"InterfaceName", place.interfaceName},
                          {"NodeNumber", std::to_string(drive.node)},
                          {"Channel", std::to_string(axis.channel + 1)}};
    // Left out for period 0 with 1 unit. A period of 360 with 1 unit gives "360,1".
    if (axis.period != 0 || axis.units != 1)
        element.emplace_back("PLCopen_ModPos", std::to_string(axis.period) + "," + std::to_string(axis.units));
    // The check covers the whole drive: if one axis names a mode, the others get no default
    // either. A drive simulated only because of the controller's `simulationTarget` gets no
    // attribute here.
    if (drive.simulated && axis.type != ncMODULE && !namesSimulationMode(drive))
        element.emplace_back(simulationAttribute, "STANDARD");
    element.insert(element.end(), axis.attributes.begin(), axis.attributes.end());
    return element;
}

ByteVector initParameterModuleOf(const AxisDescription& axis, const std::string& name)
{
    VRD7AXIS_typ parameters = defaultAxisParameters(axis.type);
    // Runs before the chunks are cut, because they are copies and would miss later changes.
    if (axis.parameters)
        axis.parameters(parameters);
    return buildNcDataModule(name, initParameterModule,
                             initParameterData({.objectType = axis.type, .chunks = parameterChunks(parameters)}));
}

std::vector<ConfiguredDrive> configuredDrivesOf(const MachineDescription& machine)
{
    std::vector<ConfiguredDrive> drives;
    for (const DriveDescription& drive : machine.drives) {
        // Drives on ZWI are left out, but `placeOf` is asked for every drive, so an unknown bus
        // throws even for a drive without axes.
        if (const DrivePlace place = placeOf(machine, drive); place.road != DrivePlace::zwi)
            drives.push_back({place.interface, drive.node, drive.parameters});
    }
    return drives;
}

} // namespace

MachineDescription drivesWithAxes(const std::vector<AxisDescription>& axes)
{
    MachineDescription machine;
    // The size is read before the drive is added, so the nodes run from 1: the third axis is on
    // node 3.
    for (const AxisDescription& axis : axes)
        machine.drives.push_back({.node = static_cast<u8>(machine.drives.size() + 1), .axes = {axis}});
    return machine;
}

DrivePlace placeOf(const MachineDescription& machine, const DriveDescription& drive)
{
    // ZWI interfaces are searched first, so a number that a bus has too leads to the ZWI
    // interface.
    const auto zwi = std::ranges::find(machine.zwiInterfaces, drive.bus, &ZwiInterfaceOptions::number);
    if (zwi != machine.zwiInterfaces.end())
        return {DrivePlace::zwi, static_cast<u8>(zwi - machine.zwiInterfaces.begin()), nameOf(*zwi)};

    const auto bus = std::ranges::find(machine.buses, drive.bus, &BusOptions::number);
    if (bus == machine.buses.end())
        throw std::invalid_argument{"the machine has no bus " + std::to_string(drive.bus)};
    // A simulating controller takes over just the drives with axes; one without axes stays on
    // POWERLINK unless it is marked as simulated itself.
    const bool simulated = drive.simulated || (machine.controller.simulationTarget && !drive.axes.empty());
    // The interface is the position in the list, not the bus number: bus 3 listed second gives 1.
    return {simulated ? DrivePlace::simulation : DrivePlace::powerlink, static_cast<u8>(bus - machine.buses.begin()),
            bus->device};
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
            // The reference holds until the next element is added, which may move the earlier
            // ones.
            Attributes& element = elements.emplace_back(elementOf(placeOf(machine, drive), drive, axis));
            if (axis.hasInitParameters && axis.type != ncMODULE) {
                // Until the loops end, `modules` holds init-parameter modules alone, so its size
                // numbers them without gaps: if the second of three axes has none, the names are
                // "initpar1" and "initpar2". Adding another module earlier would shift the
                // numbers.
                const std::string name = "initpar" + std::to_string(modules.size() + 1);
                element.emplace_back("InitParameterModule", name);
                modules.push_back(initParameterModuleOf(axis, name));
            }
        }
    }
    // Has to wait for the loops, since the elements receive their module names there.
    modules.push_back(buildDeploymentModule(deploymentText(elements)));
    modules.push_back(buildConfigurationModule(machine, configuredParameterData(configuredDrivesOf(machine))));
    return modules;
}

} // namespace vrd7::host
