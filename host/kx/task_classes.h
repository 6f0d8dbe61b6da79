// The task classes. Each is a task that, once a cycle, runs its hooks, its subscribers and its programs.
#pragma once

#include "host/kx/scheduler.h"

namespace vrd7::host::os {

// Callbacks that may be added and removed while they are being run, even by themselves.
class CallbackList {
public:
    void add(Callback callback, u32 id = 0) { entries_.push_back({id, std::move(callback)}); }
    bool remove(u32 id);
    void clear() { entries_.clear(); }
    // While a callback runs, `current` is its id; afterwards it is 0.
    void run(u32& current);

private:
    struct Entry {
        u32 id;
        Callback callback;
        bool removed = false;
    };

    std::list<Entry> entries_;
};

struct TaskClass {
    TaskClassOptions options;
    CallbackList inputHooks;
    CallbackList subscriptions;
    CallbackList dynamicPrograms;
    CallbackList userPrograms;
    CallbackList outputHooks;

    kx::Priority priority() const;
};

class TaskClasses {
public:
    explicit TaskClasses(const std::vector<TaskClassOptions>& classes);

    TaskClass* find(u32 number);
    // Stops the program when there is no such class.
    TaskClass& at(u32 number);

    // The identifier of a program or a subscription, from which classOf() tells the class.
    u32 newId(const TaskClass& taskClass);
    TaskClass* classOf(u32 id);

    void start(Scheduler& scheduler);
    // Forgets what the modules entered. The scheduler drops the tasks.
    void powerOff();

private:
    std::list<TaskClass> classes_;
    u32 lastSerial_ = 0;
    bool started_ = false;
};

} // namespace vrd7::host::os
