#include "host/kx/fatal.h"
#include "host/kx/system.h"

#include <algorithm>
#include <utility>

namespace vrd7::host::os {
namespace {

// Above the first task class and its subscribers, and below a task that wants to work between the callbacks.
constexpr kx::Priority aboveFirstClass = 2;

// It is a task, so that it comes after the bus cycles of the same instant.
[[noreturn]] void notifyEveryTick(System& system, const Subscription& subscriber)
{
    for (;;) {
        system.scheduler.sleepUntil(nextMultiple(system.scheduler.now(), toTime(system.options.systemTick)));
        Task& task = *system.scheduler.running();
        task.cycleWork = {"a callback"};
        subscriber.start(subscriber.argument);
        subscriber.releaseOutputs(subscriber.argument);
        const bool ready = subscriber.ready(subscriber.argument) != 0;
        task.cycleWork = {};
        if (!ready)
            ++system.missedTicks;
    }
}

void setOutputsLocked(bool locked)
{
    if (std::exchange(theSystem().microsecondIo.outputsLocked, locked) == locked)
        fatal("the data-type mutex must be taken and released in turn");
}

} // namespace

extern "C" {

kx::ImageConsumer _imgConsumerAlloc(const char* name)
{
    if (injectedFailure(__func__, name) != kx::ok)
        return 0;
    std::vector<std::string>& consumers = theSystem().microsecondIo.consumers;
    consumers.emplace_back(name);
    return static_cast<kx::ImageConsumer>(consumers.size());
}

const u8* const* _imgConsumerAct(kx::ImageConsumer consumer)
{
    const MicrosecondIo& io = theSystem().microsecondIo;
    return consumer != 0 && consumer <= io.consumers.size() ? io.inputImages.data() : nullptr;
}

kx::Status _siosSubscribeNotification(const char* name, u32 mode, kx::NotificationCallback start,
                                      kx::NotificationCallback ready, kx::NotificationCallback releaseOutputs,
                                      void* argument, kx::NotificationHandle* handle)
{
    if (const kx::Status failure = injectedFailure(__func__, name))
        return failure;
    MicrosecondIo& io = theSystem().microsecondIo;
    if (mode != kx::notifyEveryTick || std::ranges::count(io.consumers, name) == 0)
        return kx::notFound;
    *handle = theSystem().scheduler.newIdent();
    io.subscriptions[*handle] = {start, ready, releaseOutputs, argument};
    return kx::ok;
}

kx::Status _siosActivateNotification(kx::NotificationHandle handle)
{
    if (const kx::Status failure = injectedFailure(__func__))
        return failure;
    System& system = theSystem();
    Subscription* subscription = lookUp(system.microsecondIo.subscriptions, handle);
    if (subscription == nullptr || subscription->notifier != 0)
        return kx::invalidIdent;
    subscription->notifier =
        system.scheduler.spawn({}, system.taskClasses.at(1).priority() + aboveFirstClass,
                               [&system, subscription] { notifyEveryTick(system, *subscription); });
    system.scheduler.preempt();
    return kx::ok;
}

kx::Status _siosUnsubscribeNotification(kx::NotificationHandle handle)
{
    System& system = theSystem();
    const auto removed = system.microsecondIo.subscriptions.extract(handle);
    if (removed.empty())
        return kx::invalidIdent;
    if (Task* notifier = system.scheduler.find(removed.mapped().notifier))
        system.scheduler.remove(*notifier);
    return kx::ok;
}

void _siosTakeDataTypeMutex()
{
    setOutputsLocked(true);
}

void _siosReleaseDataTypeMutex()
{
    setOutputsLocked(false);
}

bool _siosCheckCycleTimeOn()
{
    return true;
}

} // extern "C"
} // namespace vrd7::host::os
