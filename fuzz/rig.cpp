#include "fuzz/rig.h"

#include <optional>

namespace vrd7::fuzz {
namespace {

constexpr Duration cycle = 10ms;
constexpr u32 usesOfOneRig = 200;

bool hasRecords(const msg_text_req& message)
{
    return message.shown.number != Error::none;
}

ncMULTI_AX_TRACE& usersTrace()
{
    return *fromManager<ncMULTI_AX_TRACE>(alloc::multiAxisTrace);
}

} // namespace

MachineDescription smallMachine()
{
    return {.drives = {{.axes = {{.name = "Axis"}, {.name = "Master", .type = ncV_AXIS}},
                        .model = {.restartTime = 2 * cycle, .burnTime = 2 * cycle}}},
            .buses = {{.cycle = cycle}},
            .settings = {.traceEntriesPerNode = 100},
            .controller = {.taskClasses = {{1, cycle}, {2, 2 * cycle}, {3, 10 * cycle}}, .systemTick = cycle}};
}

bool Rig::lend(const std::function<bool(Rig&)>& code)
{
    static auto& rig = *new std::optional<Rig>; // the modules may be gone before static objects are destroyed
    static u32 uses = 0;
    if (uses++ % usesOfOneRig == 0 || rig->real.network.init == 0) {
        rig.emplace();
        require(rig->boot(), "a sound machine boots");
        rig->runFor(1s); // in which the library initialises the axes
    }

    const std::size_t blocks = rig->controller().allocatedBlockCount();
    const bool result = code(*rig);
    require(rig->controller().allocatedBlockCount() == blocks, "no memory stays allocated");
    require(rig->controller().openFileCount() == 0, "no file stays open");
    rig->acknowledge(&rig->real, rig->real.message);
    rig->acknowledge(&usersTrace(), usersTrace().message);
    rig->drive().clearLog();
    return result;
}

bool Rig::comesUp()
{
    start();
    const auto* global = fromManager<ncNET_GLOBAL>(alloc::netGlobal);
    if (global == nullptr) {
        require(!controller().logbook().empty(), "a manager that does not start says why");
        return false;
    }
    const std::size_t blocks = controller().allocatedBlockCount();
    require(runUntil([global] { return global->network.init != 0; }, patience), "the basis initialisation ends");
    runCycles(1);
    require(controller().allocatedBlockCount() <= blocks, "booting leaves no memory allocated");
    require(real.network.init != 0 || hasRecords(real.message) || hasRecords(global->message),
            "an axis that does not come up has an error record");
    return real.network.init != 0;
}

bool Rig::submit(void* userRecord, u16 subject, u16 action)
{
    Status status = Status::busy;
    for (const Duration end = controller().now() + patience; status == Status::busy; runCycles(1)) {
        require(controller().now() < end, "an object does not stay busy");
        controller().callAs(ncTaskClass(), [&] { status = ncaction(userRecord, subject, action); });
    }
    return status == ncOK;
}

bool Rig::perform(void* userRecord, u16 subject, u16 action, u8& done, u8& error)
{
    done = error = 0;
    if (!submit(userRecord, subject, action))
        return false;
    runUntil([&] { return done != 0 || error != 0; }, patience);
    require(done != error, "a command ends with either done or error");
    runCycles(1);
    require(done != 0 || hasRecords(userRecord == &real ? real.message : usersTrace().message),
            "a command that fails leaves an error record");
    return done != 0;
}

bool Rig::performOnTrace(u16 subject, u16 action)
{
    ncMULTI_AX_TRACE& trace = usersTrace();
    return perform(&trace, subject, action, trace.data_object.done, trace.data_object.error);
}

bool Rig::moves()
{
    constexpr Duration limit = 1s;
    const auto& power = block(MC_Power, {.Axis = &real, .Enable = true});
    runUntil([&] { return power.Status || power.Error; }, 2 * limit);
    return power.Status && attempt(MC_Home, {.Axis = &real, .HomingMode = HomingMode::direct}, limit).Done &&
           attempt(MC_MoveAbsolute,
                   {.Axis = &real, .Position = 10, .Velocity = 1e3, .Acceleration = 1e5, .Deceleration = 1e5}, limit)
               .Done;
}

void Rig::acknowledge(void* userRecord, const msg_text_req& message)
{
    for (int left = UINT8_MAX; left > 0 && hasRecords(message); --left)
        submit(userRecord, ncMESSAGES, ncACKNOWLEDGE);
}

TraceConfiguration traceConfigurationFor(Rig& rig)
{
    return {.recording_time = 0.1F,
            .sampling_time = 0.01F,
            .points = {{&rig.real, ParId::setPosition}, {&rig.axis("Master"), ParId::setSpeed}}};
}

ByteVector savedTraceConfiguration()
{
    constexpr u8 onEnteringAboveWindow = 44;
    Rig rig;
    rig.boot();
    usersTrace().config = traceConfigurationFor(rig);
    usersTrace().config.trigger = {&rig.real, ParId::setSpeed, onEnteringAboveWindow, 0, 1.5F, 2};
    usersTrace().data_object = {.name = "trace"};
    require(rig.performOnTrace(ncTRACE_CONF, ncSAVE), "a sound trace configuration is saved");
    return copyOf(textOf(asText(rig.controller().moduleData("trace"))));
}

} // namespace vrd7::fuzz
