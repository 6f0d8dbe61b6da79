// A controller on the host: the operating system that loads the two modules and runs their tasks in virtual time.
// A process has one at a time; the calls of platform/ go to that one.
#pragma once

#include "host/duration.h"
#include "host/kx/low_stack.h"
#include "host/kx/module_image.h"
#include "platform/logbook.h"
#include "platform/process_variables.h"
#include "platform/time.h"
#include "shared/bytes.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vrd7::host {

using Callback = std::function<void()>;

struct TaskClassOptions {
    u32 number = 1;
    Duration cycle{1000};
    Duration tolerance{0};
    Duration outputDisplacement{0};
};

struct ControllerOptions {
    // The cycles of a class start at the multiples of its cycle time.
    std::vector<TaskClassOptions> taskClasses = {
        {1, Duration{1000}}, {2, Duration{10000}}, {3, Duration{20000}}, {4, Duration{100000}}};
    Duration systemTick{1000};
    // Offers the microsecond I/O system. With it and the library, the manager pipelines its parameter lists.
    bool microsecondIo = false;

    // Whether VRD7MAN.so and VRD7_MC.so are loaded. Each brings its entry in the module table, "vrd7man" or "vrd7_mc".
    bool manager = true;
    bool library = true;

    std::string version = "V400";
    bool simulationTarget = false;
    bool passive = false; // the anchor record tells NC managers not to start

    kx::DateTime calendar = {.year = 2024, .month = 1, .day = 31, .hour = 12}; // at time 0
    u32 microsecondClock = 0;                                                  // at time 0
};

struct LogEntry {
    u32 number = 0;
    u32 info = 0;
    kx::LogLevel level = kx::LogLevel::error;
    std::string text;

    bool operator==(const LogEntry&) const = default;
};

// As "error 10560, info 128: text".
std::string toString(const LogEntry& entry);
std::ostream& operator<<(std::ostream& stream, const LogEntry& entry);

// Which calls of a platform function fail, and how.
struct Failure {
    static constexpr u32 always = 0xFFFFFFFF;

    std::string subject; // only calls about the object, module or file of this name; empty: any call
    u32 after = 0;       // how many of them succeed first
    u32 times = always;
    kx::Status status = kx::deviceError;
};

// The entries of a module that is part of the program itself.
struct ModuleEntries {
    std::function<void(int phase)> init;
    Callback exit;
};

namespace os {
struct System;
}

class Controller {
public:
    explicit Controller(const ControllerOptions& options = {});
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Modules. They outlive a restart, also those that the manager installed.

    // Writes the checksum, and replaces a module of the same name. Returns the data-object ident.
    u32 install(Bytes image, u8 memoryType = kx::userMemory);
    void removeModule(std::string_view name);
    // Empty when there is no such module; valid until it is replaced.
    Bytes moduleImage(std::string_view name) const;
    // Section 2 of that image.
    Bytes moduleData(std::string_view name) const;
    // Loaded behind the manager and the library.
    void addModuleEntries(ModuleEntries entries);

    // The user's application. All of it outlives a restart.

    // Zeroed memory below 4 GiB that lasts as long as the controller.
    void* allocate(std::size_t size);

    template <typename T>
    T& make(const T& value = T{})
    {
        static_assert(std::is_trivially_destructible_v<T>);
        return *new (allocate(sizeof(T))) T(value);
    }

    // Makes a variable known to PVx_access.
    void registerVariable(std::string name, void* address, u32 length, u32 kind = kx::plainVariable);

    template <typename T>
    T& variable(std::string name)
    {
        T& value = make<T>();
        registerVariable(std::move(name), &value, sizeof(T));
        return value;
    }

    // Runs once a cycle on a low stack, after the modules' programs and those added before. Returns its identifier.
    u32 addProgram(u32 taskClass, Callback program);
    void removeProgram(u32 program);

    // Life cycle.

    // Runs phase 0 of all modules, then phase 1, and starts the task classes.
    void start();
    // Runs the exit entries and nothing else: a start() after it is a second load into the running system.
    void unload();
    // Unloads, and drops all that a loss of power would: tasks, kernel objects, the heap and open files.
    void stop();
    void restart();

    // Virtual time. It passes only here, or while code given to call() waits.

    Duration now() const;
    bool hasTaskClass(u32 taskClass) const;
    Duration cycleTime(u32 taskClass) const;
    // Includes all that happens at the final instant.
    void runFor(Duration time);
    void runCycles(u32 count, u32 taskClass = 1);
    // Asks whenever all tasks wait, the first time before any time passes. False when the limit was reached.
    bool runUntil(const std::function<bool()>& done, Duration limit);
    void setCalendar(const kx::DateTime& time);

    // Calling into the modules: at once, and on a stack below 4 GiB. Other tasks run only if the code waits.

    // As a task that is no cyclic program.
    void call(const Callback& code);
    // As a cyclic program of a task class, which must not wait.
    void callAs(u32 taskClass, const Callback& code);

    // What the controller keeps.

    const std::vector<LogEntry>& logbook() const;
    // One line an entry.
    std::string logbookText() const;

    // Makes a file device and returns its directory. Without one given it is a temporary directory, which goes away
    // with the controller. "C" is the device of paths such as "C:\Tree.txt".
    std::string addFileDevice(const std::string& device, const std::string& directory = {});
    std::size_t openFileCount() const;

    // Blocks of SM_malloc, TMP_alloc and QvmAllocModuleMemory that were neither freed nor installed.
    std::size_t allocatedBlockCount() const;

    // System ticks at whose end a subscriber of the microsecond I/O system did not have its outputs ready.
    u32 missedTickCount() const;

    // A line for _hwtreeShowEx to list, until the controller stops.
    void addHardwareEntry(std::string line);

    // Faults.

    // From now on neither SystemGotSearch nor sysSymFindByName finds the function.
    void hide(std::string_view function);
    // For any platform function that allocates, creates, installs, queues or works on a file.
    void fail(std::string_view function, Failure failure = {});
    void clearFailures();

    // For libraries that the host adds, such as POWERLINK. What they enter here outlives a restart.

    template <typename Function>
    void exportSymbol(std::string_view name, Function* function)
    {
        exportAddress(name, reinterpret_cast<void*>(function));
    }

    // What a consumer of the I/O images finds at that index.
    void setInputImage(u8 index, Bytes image);

    // Counts a call against what fail() was told. Returns the status to fail with, or 0.
    kx::Status injectedFailure(std::string_view function, std::string_view subject = {});

    // Events are no tasks and must not wait. Those of an instant come before its tasks, in the order of their entry.
    void every(Duration period, Callback event); // at the multiples of the period
    void after(Duration delay, Callback event);

    // In every cycle of a task class: before any of its programs and subscribed tasks, and after all of them.
    void beforePrograms(u32 taskClass, Callback hook);
    void afterPrograms(u32 taskClass, Callback hook);

    // In stop(), after the exit entries and before the heap goes: the time to forget addresses within it.
    void atStop(Callback hook);

private:
    void exportAddress(std::string_view name, void* address);

    std::unique_ptr<os::System> system_;
};

} // namespace vrd7::host
