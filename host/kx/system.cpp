/*
 * Sets up the one system of the process and takes it down for a restart. The constructor registers
 * the object for theSystem(), then prepares the anchor and the periodic tick.
 */
#include "host/kx/system.h"

#include "host/kx/fatal.h"
#include "shared/text.h"

namespace vrd7::host::os {

System::System(const ControllerOptions& settings) : options{settings}, taskClasses{settings.taskClasses}
{
    // Registered only after the members are built, so their constructors cannot use theSystem().
    if (std::exchange(existing, this) != nullptr)
        fatal("a process can have only one controller at a time");
    setCalendar(options.calendar);
    if (options.microsecondIo)
        symbols.offerMicrosecondIo();

    // The anchor lies in user memory, which powerOff() does not release, so its address outlives a
    // restart.
    anchor = new (userMemory.emplace_back(Block::zeroed(sizeof(kx::Anchor))).data()) kx::Anchor{
        .targetKind = options.simulationTarget ? kx::simulationTarget : kx::hardwareTarget, .passive = options.passive};
    copyBytes(mutableBytesOf(anchor->version), asBytes(options.version));
    scheduler.schedule(kx::tickMicroseconds, kx::tickMicroseconds, [this] { anchor->ticks = anchor->ticks + 1; });
}

System::~System()
{
    existing = nullptr;
    rewindArena();
}

void System::powerOff()
{
    // The tasks go first, since they may point into what the next lines release. Scheduled events
    // stay, so the tick goes on.
    scheduler.removeAllTasks();
    taskClasses.powerOff();
    kernel = {};
    microsecondIo.powerOff();
    anchor->firstNcElement = nullptr;
    modules.powerOff();
    heap.clear();
    files.closeAll();
    hardwareTree.clear();
}

extern "C" {

Addr32<kx::Anchor>* GetRpsAnchorAddress(u32)
{
    return &theSystem().anchor;
}

kx::Status PVx_access(const char* name, void** address, u32* length, u32* kind)
{
    const ProcessVariable* variable = lookUp(theSystem().variables, name);
    if (variable == nullptr)
        return kx::notFound;
    *address = variable->address;
    *length = variable->length;
    *kind = variable->kind;
    return kx::ok;
}

} // extern "C"
} // namespace vrd7::host::os
