/*
 * Builds a simulated machine from a description: buses, configuration modules and drive models
 * around one controller. Tests of the axes and drives go by name or by node, through maps filled
 * in the constructor. The controller starts on the first call that needs it to run, and boot()
 * then lets time pass until the network and the axes report that they are initialised.
 */
#include "host/machine.h"

#include "platform/nc_global.h"

#include <algorithm>
#include <stdexcept>

namespace vrd7::host {
namespace {

// Long enough for several drives to run into their time-outs one after another.
constexpr std::chrono::minutes longestBoot{30};

DriveOptions modelOf(const DriveDescription& drive)
{
    DriveOptions model = drive.model;
    model.node = drive.node;
    // Channels count from 0, so an axis on channel 2 needs hardware with at least 3. The type is
    // only ever replaced when the present one has too few.
    for (const AxisDescription& axis : drive.axes) {
        if (axis.channel >= channelCountOf(model.hardwareType))
            model.hardwareType = hardwareTypeWithChannels(axis.channel + 1U);
    }
    return model;
}

} // namespace

Machine::Machine(MachineDescription description)
    : description_{std::move(description)}, controller_{description_.controller}, network_{controller_}
{
    // The bus is a copy, so the description keeps its delay of 0, which here stands for one cycle
    // of the NC task class.
    for (BusOptions bus : description_.buses) {
        for (const TaskClassOptions& taskClass : description_.controller.taskClasses) {
            if (taskClass.number == ncTaskClass() && bus.answerDelay == Duration{0})
                bus.answerDelay = taskClass.cycle;
        }
        network_.addBus(bus);
    }
    for (const ByteVector& module : buildConfiguration(description_))
        controller_.install(module);
    // The buses must exist by now, since a POWERLINK drive is tied to its bus when it is made.
    for (const DriveDescription& drive : description_.drives)
        addDrive(drive);
}

Machine::~Machine()
{
    if (started_)
        controller_.stop();
}

void Machine::connectModel(const DriveDescription& drive)
{
    const DrivePlace place = placeOf(description_, drive);
    // The bus comes first in the key, though drive() takes the node first. For a key that is
    // already there, try_emplace() keeps the first model.
    const std::pair key{drive.bus, drive.node};
    if (place.road == DrivePlace::powerlink) {
        drives_.try_emplace(key, network_.bus(drive.bus), modelOf(drive));
        return;
    }
    Drive& model = drives_.try_emplace(key, modelOf(drive)).first->second;
    if (place.road == DrivePlace::zwi)
        interfaceModules_.addZwiDrive(place.interface, model);
    else
        interfaceModules_.addSimulatedDrive(place.interface, model);
}

void Machine::addDrive(const DriveDescription& drive)
{
    connectModel(drive);
    for (const AxisDescription& axis : drive.axes) {
        // The entry points into the description, which must therefore stay unchanged while the
        // machine lives. An axis without a variable gets null, and axis() then asks the NC
        // manager.
        if (axis.type != ncMODULE)
            axes_[axis.name] = {&drive, &axis,
                                axis.hasVariable ? &controller_.variable<VRD7AXIS_typ>(axis.name) : nullptr};
    }
}

const Machine::KnownAxis& Machine::knownAxis(std::string_view name) const
{
    const auto found = axes_.find(name);
    if (found == axes_.end())
        throw std::invalid_argument{"the machine has no axis " + std::string{name}};
    return found->second;
}

Drive& Machine::drive(u8 node, u8 bus)
{
    const auto found = drives_.find({bus, node});
    if (found == drives_.end())
        throw std::invalid_argument{"the machine has no drive " + std::to_string(node)};
    return found->second;
}

VRD7AXIS_typ& Machine::axis(std::string_view name)
{
    const KnownAxis& known = knownAxis(name);
    void* record = known.variable;
    if (record == nullptr)
        ncaccess(alloc::lookUpOnly, known.axis->name.c_str(), &record);
    if (record == nullptr)
        throw std::logic_error{"the NC manager has no record for " + std::string{name}};
    return *static_cast<VRD7AXIS_typ*>(record);
}

DriveAxis& Machine::driveAxis(std::string_view name)
{
    const KnownAxis& known = knownAxis(name);
    Drive& owner = drive(known.drive->node, known.drive->bus);
    // Real and virtual axes are numbered separately, so the channel alone does not tell which one
    // is meant.
    return known.axis->type == ncAXIS ? owner.axis(known.axis->channel) : owner.virtualAxis(known.axis->channel);
}

ncNET_GLOBAL& Machine::netGlobal()
{
    start();
    constexpr AllocRequest request = alloc::netGlobal;
    void* record = nullptr;
    // The record stays null if the call does not supply one; the logbook text then goes into the
    // exception.
    ncalloc(request.net, request.node, request.type, request.sub, &record);
    if (record == nullptr)
        throw std::runtime_error{"the NC manager has not started:\n" + controller_.logbookText()};
    return *static_cast<ncNET_GLOBAL*>(record);
}

void Machine::start()
{
    // The flag is set before the call, so the destructor stops the controller even if its start
    // threw.
    if (!std::exchange(started_, true))
        controller_.start();
}

bool Machine::boot()
{
    const NetGlobalNetwork& network = netGlobal().network;
    if (!runUntil([&network] { return network.init != 0; }, longestBoot))
        return false;
    runCycles(1); // in which the axis records take over their drives' state
    // A machine without axes passes, as all_of() is true for an empty range.
    return std::ranges::all_of(axes_, [this](const auto& known) { return axis(known.first).network.init != 0; });
}

void Machine::restart()
{
    // A machine that has not run yet is started first and then restarted.
    start();
    controller_.restart();
}

void Machine::runFor(Duration time)
{
    start();
    controller_.runFor(time);
}

void Machine::runCycles(u32 count)
{
    start();
    controller_.runCycles(count, ncTaskClass());
}

bool Machine::runUntil(const std::function<bool()>& done, Duration limit)
{
    start();
    return controller_.runUntil(done, limit);
}

} // namespace vrd7::host
