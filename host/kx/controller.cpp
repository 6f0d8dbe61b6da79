#include "host/kx/fatal.h"
#include "host/kx/image_format.h"
#include "host/kx/loader.h"
#include "host/kx/system.h"

#include <dlfcn.h>

namespace vrd7::host {

using os::fatal;
using os::toTime;

Controller::Controller(const ControllerOptions& options) : system_{std::make_unique<os::System>(options)}
{
    const auto add = [this](const os::Library& library) {
        install(library.image);
        addModuleEntries(library.entries);
    };
    if (options.manager)
        add(os::openManager());
    if (options.library)
        add(os::openMotionLibrary());
}

// The hooks of atStop() are left out: their owners may be gone by now.
Controller::~Controller()
{
    unload();
}

u32 Controller::install(Bytes image, u8 memoryType)
{
    kx::ModuleHandle module = nullptr;
    if (const kx::Status status = system_->modules.installCopy(image, memoryType, nullptr, module))
        fatal("a module cannot be installed; status ", std::to_string(status));
    return system_->modules.identOf(module);
}

void Controller::removeModule(std::string_view name)
{
    if (const kx::ModuleHandle module = system_->modules.find(name))
        system_->modules.remove(module);
}

Bytes Controller::moduleImage(std::string_view name) const
{
    const kx::ModuleHandle module = system_->modules.find(name);
    return module != nullptr ? Bytes{module->image, os::lengthOfImage(module->image)} : Bytes{};
}

Bytes Controller::moduleData(std::string_view name) const
{
    return os::sectionOf(moduleImage(name).data(), kx::ncDataSection).value_or(Bytes{});
}

void Controller::addModuleEntries(ModuleEntries entries)
{
    system_->moduleEntries.push_back(std::move(entries));
}

void* Controller::allocate(std::size_t size)
{
    return system_->userMemory.emplace_back(os::Block::zeroed(size)).data();
}

void Controller::registerVariable(std::string name, void* address, u32 length, u32 kind)
{
    // Passing through an Addr32 refuses a high address here, where the user can still see which variable it is.
    system_->variables[std::move(name)] = {Addr32<void>{address}, length, kind};
}

u32 Controller::addProgram(u32 taskClass, Callback program)
{
    os::TaskClass& owner = system_->taskClasses.at(taskClass);
    const u32 id = system_->taskClasses.newId(owner);
    owner.userPrograms.add(std::move(program), id);
    return id;
}

void Controller::removeProgram(u32 program)
{
    if (os::TaskClass* owner = system_->taskClasses.classOf(program))
        owner->userPrograms.remove(program);
}

void Controller::start()
{
    if (std::exchange(system_->loaded, true))
        fatal("the controller has been started already");
    call([this] {
        for (const int phase : {0, 1})
            for (const ModuleEntries& module : system_->moduleEntries)
                if (module.init)
                    module.init(phase);
    });
    system_->taskClasses.start(system_->scheduler);
}

void Controller::unload()
{
    if (!std::exchange(system_->loaded, false))
        return;
    call([&modules = system_->moduleEntries] {
        for (auto module = modules.rbegin(); module != modules.rend(); ++module)
            if (module->exit)
                module->exit();
    });
}

void Controller::stop()
{
    unload();
    for (const Callback& hook : system_->stopHooks)
        hook();
    system_->powerOff();
}

void Controller::restart()
{
    stop();
    start();
}

Duration Controller::now() const
{
    return Duration{system_->scheduler.now()};
}

bool Controller::hasTaskClass(u32 taskClass) const
{
    return system_->taskClasses.find(taskClass) != nullptr;
}

Duration Controller::cycleTime(u32 taskClass) const
{
    return system_->taskClasses.at(taskClass).options.cycle;
}

void Controller::runFor(Duration time)
{
    runUntil({}, time);
}

void Controller::runCycles(u32 count, u32 taskClass)
{
    const Duration cycle = cycleTime(taskClass);
    runFor(cycle * count - now() % cycle);
}

bool Controller::runUntil(const std::function<bool()>& done, Duration limit)
{
    return system_->scheduler.runUntil(done, system_->scheduler.now() + toTime(limit));
}

void Controller::setCalendar(const kx::DateTime& time)
{
    system_->setCalendar(time);
}

void Controller::call(const Callback& code)
{
    system_->scheduler.runAsTask(0, code);
}

void Controller::callAs(u32 taskClass, const Callback& code)
{
    os::TaskClasses& classes = system_->taskClasses;
    system_->scheduler.runAsTask(classes.newId(classes.at(taskClass)), code, {"a program", taskClass});
}

const std::vector<LogEntry>& Controller::logbook() const
{
    return system_->logbook;
}

std::string Controller::logbookText() const
{
    std::string text;
    for (const LogEntry& entry : logbook())
        text += toString(entry) + '\n';
    return text;
}

std::string Controller::addFileDevice(const std::string& device, const std::string& directory)
{
    return system_->files.add(device, directory);
}

std::size_t Controller::openFileCount() const
{
    return system_->files.openCount();
}

std::size_t Controller::allocatedBlockCount() const
{
    return system_->heap.size() + system_->modules.looseBlockCount();
}

u32 Controller::missedTickCount() const
{
    return system_->missedTicks;
}

void Controller::addHardwareEntry(std::string line)
{
    system_->hardwareTree.push_back(std::move(line));
}

void Controller::hide(std::string_view function)
{
    system_->symbols.hide(function);
}

void Controller::fail(std::string_view function, Failure failure)
{
    // A misspelt name would give a test that passes without having met its failure.
    const std::string name{function};
    if (system_->symbols.find(name.c_str()) == nullptr && dlsym(RTLD_DEFAULT, name.c_str()) == nullptr)
        fatal("the platform has no function ", function);
    system_->failures.add(function, std::move(failure));
}

void Controller::clearFailures()
{
    system_->failures.clear();
}

void Controller::exportAddress(std::string_view name, void* address)
{
    system_->symbols.add(name, address);
}

void Controller::setInputImage(u8 index, Bytes image)
{
    system_->microsecondIo.inputImages[index] = image.data();
}

kx::Status Controller::injectedFailure(std::string_view function, std::string_view subject)
{
    return system_->failures.check(function, subject);
}

void Controller::every(Duration period, Callback event)
{
    if (toTime(period) == 0)
        fatal("a periodic event needs a period");
    os::Scheduler& scheduler = system_->scheduler;
    scheduler.schedule(os::nextMultiple(scheduler.now(), toTime(period)), toTime(period), std::move(event));
}

void Controller::after(Duration delay, Callback event)
{
    system_->scheduler.schedule(system_->scheduler.now() + toTime(delay), 0, std::move(event));
}

void Controller::beforePrograms(u32 taskClass, Callback hook)
{
    system_->taskClasses.at(taskClass).inputHooks.add(std::move(hook));
}

void Controller::afterPrograms(u32 taskClass, Callback hook)
{
    system_->taskClasses.at(taskClass).outputHooks.add(std::move(hook));
}

void Controller::atStop(Callback hook)
{
    system_->stopHooks.push_back(std::move(hook));
}

} // namespace vrd7::host
