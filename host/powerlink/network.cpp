/*
 * Ties the buses and exchange objects to the controller's schedule and keeps the pointer through
 * which the library's functions find their network. The constructor exports those functions, then
 * hooks input copying before and output copying after the programs of each task class, and finally
 * adds the buses. Each bus gets two images from the controller and a hook of its own at its cycle
 * time. The hooks stay in the controller, so all of them pass through `whileAlive`.
 */
#include "host/powerlink/network.h"

#include "host/kx/controller.h"
#include "host/powerlink/exchange_objects.h"
#include "platform/task_classes.h"

#include <stdexcept>

namespace vrd7::host {

namespace {

Network* currentNetwork = nullptr;

void exportLibrary(Controller& controller)
{
    controller.exportSymbol("plConfig", plConfig);
    controller.exportSymbol("plCECreate", plCECreate);
    controller.exportSymbol("plCEDelete", plCEDelete);
    controller.exportSymbol("plState", plState);
    controller.exportSymbol("plAction", plAction);
    controller.exportSymbol("plAcycOpen", plAcycOpen);
    controller.exportSymbol("plAcycClose", plAcycClose);
    controller.exportSymbol("plAcycRead", plAcycRead);
    controller.exportSymbol("plAcycInvite", plAcycInvite);
    controller.exportSymbol("plAcycWrite", plAcycWrite);
    controller.exportSymbol("plGetNodeInfo", plGetNodeInfo);
}

MutableBytes allocateImage(Controller& controller)
{
    return {static_cast<u8*>(controller.allocate(Bus::imageBytes)), Bus::imageBytes};
}

} // namespace

Network::Network(Controller& controller, const std::vector<BusOptions>& buses)
    : controller_{controller}, exchangeObjects_{std::make_unique<ExchangeObjects>()}
{
    // Checked before anything is exported, so a refused second network leaves the controller as it
    // was.
    if (currentNetwork != nullptr)
        throw std::logic_error{"a process has one POWERLINK network at a time"};
    exportLibrary(controller);
    for (u32 taskClass = 1; taskClass <= kx::taskClassCount; ++taskClass) {
        if (!controller.hasTaskClass(taskClass))
            continue;
        controller.beforePrograms(
            taskClass, whileAlive([this, taskClass] { exchangeObjects_->copyInputs(taskClass, controller_.now()); }));
        controller.afterPrograms(taskClass,
                                 whileAlive([this, taskClass] { exchangeObjects_->copyOutputs(taskClass); }));
    }
    // A stop drops the exchange objects and the frames under way, but the buses and their nodes
    // stay.
    controller.atStop(whileAlive([this] {
        exchangeObjects_->clear();
        for (const auto& bus : buses_)
            bus->discardTraffic();
    }));
    for (const BusOptions& options : buses)
        addBus(options);
    // Set last, because a constructor that throws runs no destructor that would clear it.
    currentNetwork = this;
}

Network::~Network()
{
    *alive_ = false;
    currentNetwork = nullptr;
}

std::function<void()> Network::whileAlive(std::function<void()> hook) const
{
    // The hook holds a share of the flag, not the network, so the flag can still be read after the
    // network is gone.
    return [alive = alive_, hook = std::move(hook)] {
        if (*alive)
            hook();
    };
}

Network& Network::current()
{
    if (currentNetwork == nullptr)
        throw std::logic_error{"the POWERLINK library was called without a network"};
    return *currentNetwork;
}

Bus& Network::addBus(const BusOptions& options)
{
    // Both must be unique, since `findBus` and `findDevice` return the first match.
    if (findBus(options.number) != nullptr || findDevice(options.device) != nullptr)
        throw std::invalid_argument{"the bus " + options.device + " has the name or the number of another"};
    buses_.push_back(std::make_unique<Bus>(options, allocateImage(controller_), allocateImage(controller_)));
    // The hook below keeps this reference. It stays good when `buses_` grows, because the vector
    // moves the pointers and not the buses.
    Bus& added = *buses_.back();
    controller_.setInputImage(options.number, added.inputImage());
    controller_.every(options.cycle, whileAlive([this, &added] { added.cycle(controller_.now()); }));
    return added;
}

Bus& Network::bus(u8 number) const
{
    Bus* found = findBus(number);
    if (found == nullptr)
        throw std::out_of_range{"there is no bus " + std::to_string(number)};
    return *found;
}

// Takes a u32 so that a number above 255 finds nothing; cut to a byte, 257 would find bus 1.
Bus* Network::findBus(u32 number) const
{
    for (const auto& bus : buses_) {
        if (bus->options().number == number)
            return bus.get();
    }
    return nullptr;
}

Bus* Network::findDevice(std::string_view device) const
{
    for (const auto& bus : buses_) {
        if (bus->options().device == device)
            return bus.get();
    }
    return nullptr;
}

void Network::failAction(pl::Action action, pl::Result result)
{
    actionResults_[action] = result;
}

pl::Result Network::scriptedResult(pl::Action action) const
{
    const auto found = actionResults_.find(action);
    // An action without an entry succeeds, so storing `ok` has the same effect as removing the
    // entry.
    return found != actionResults_.end() ? found->second : pl::result::ok;
}

const pl::TaskClassInfo* Network::scriptedTaskClassInfo(i8 taskClass) const
{
    const auto found = taskClassInfos_.find(taskClass);
    // The pointer leads into the map: adding other task classes leaves it valid, and a new answer
    // for the same one shows through it.
    return found != taskClassInfos_.end() ? &found->second : nullptr;
}

std::vector<std::string> Network::exchangeObjectNames() const
{
    return exchangeObjects_->names();
}

} // namespace vrd7::host
