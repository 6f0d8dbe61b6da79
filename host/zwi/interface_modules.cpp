#include "host/zwi/interface_modules.h"

#include "host/zwi/shared_interface.h"
#include "platform/nc_global.h"

#include <list>

namespace vrd7::host {

// One of the three, from its start function until it is unloaded.
class InterfaceModule {
public:
    using Drives = InterfaceModules::Drives;

    InterfaceModule(const Controller& controller, const Drives& drives) : controller_{controller}, drives_{drives} {}

    u32 start(const zwi_group_rec& group)
    {
        cycle_ = Duration{group.cycle_us};
        for (const zwi_if_rec& interface : std::span{group.interfaces.get(), group.if_count}) {
            if (!connect(interface)) {
                stop();
                return InterfaceModules::unknownDrive;
            }
        }
        return 0;
    }

    void cycle()
    {
        for (SharedInterface& interface : interfaces_)
            interface.cycle(controller_.now(), cycle_);
    }

    void stop() { interfaces_.clear(); }

private:
    // A simulated channel names its drive. A ZWI node does not, but the nodes come in the order of their numbers.
    bool connect(const zwi_if_rec& record)
    {
        SharedInterface& interface = interfaces_.emplace_back(record);
        auto next = drives_.lower_bound({record.if_idx, 0});
        for (const zwi_node_rec& node : std::span{record.nodes.get(), record.node_count}) {
            if (node.module != nullptr)
                next = drives_.find({record.if_idx, node.module->node_nr});
            if (next == drives_.end() || next->first.first != record.if_idx)
                return false;
            interface.connect(*next->second, node);
            ++next;
        }
        return true;
    }

    const Controller& controller_;
    const Drives& drives_;
    Duration cycle_{0};
    std::list<SharedInterface> interfaces_;
};

namespace {

// A task function has no argument by which to find its module.
InterfaceModules* present = nullptr;

} // namespace

template <InterfaceModules::Which which>
void InterfaceModules::add(const char* name, AllocRequest group, const Drives& drives)
{
    modules_[which] = std::make_unique<InterfaceModule>(controller_, drives);
    const auto init = [this, name, group](int phase) {
        void* address = nullptr;
        if (phase != 1 || controller_.moduleImage(name).empty() ||
            ncalloc(group.net, group.node, group.type, group.sub, &address) != Status::ok)
            return;
        auto& record = *static_cast<zwi_group_rec*>(address);
        record.start_function = +[](zwi_group_rec* started, zwi_group_rec*, const char*, u32) {
            return present->modules_[which]->start(*started);
        };
        record.task_function = +[] { present->modules_[which]->cycle(); };
    };
    controller_.addModuleEntries({init, [this] { modules_[which]->stop(); }});
}

InterfaceModules::InterfaceModules(Controller& controller) : controller_{controller}
{
    present = this;
    add<firstZwi>("vrd7zwi", alloc::firstZwiGroup, zwiDrives_);
    add<secondZwi>("vrd7zwi2", alloc::secondZwiGroup, zwiDrives_);
    add<simulation>("vrd7sim", alloc::simulationGroup, simulatedDrives_);
}

// The controller must not call the exit entries once they are gone.
InterfaceModules::~InterfaceModules()
{
    controller_.unload();
    present = nullptr;
}

// The manager makes "vrd7zwi2" itself, as a copy.
void InterfaceModules::addZwiDrive(u16 interface, Drive& drive)
{
    install("vrd7zwi");
    zwiDrives_[{interface, drive.options().node}] = &drive;
}

void InterfaceModules::addSimulatedDrive(u16 interface, Drive& drive)
{
    install("vrd7sim");
    simulatedDrives_[{interface, drive.options().node}] = &drive;
}

// The code is part of the host, so the image's sections are only there to be found.
void InterfaceModules::install(const std::string& name)
{
    constexpr std::size_t sectionBytes = 64;
    controller_.install(buildModuleImage(
        {.name = name, .type = kx::libraryModule, .sections = {ByteVector(sectionBytes), ByteVector(sectionBytes)}}));
}

} // namespace vrd7::host
