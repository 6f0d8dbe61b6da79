// The POWERLINK library of a host controller, with the buses behind it. A process has one at a time; the calls of
// platform/powerlink.h go to that one.
//
// Controller::fail() makes any of those functions fail, by its name. The subject is the name that the call was given,
// or "PL<bus>/<node>" for plAcycWrite and plAcycRead.
#pragma once

#include "host/powerlink/bus.h"

#include <functional>

namespace vrd7::host {

class Controller;
class ExchangeObjects;

// A node number on a bus, whether or not a node is configured there.
struct NodeAddress {
    Bus* bus = nullptr;
    u8 number = 0;

    Node* node() const { return bus->node(number); }
};

class Network {
public:
    // Make it before the controller starts. The controller must outlive it, and be stopped before it goes.
    explicit Network(Controller& controller, const std::vector<BusOptions>& buses = {});
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // Its cycles start at the multiples of its cycle time, before the task classes of that instant.
    Bus& addBus(const BusOptions& options);
    // Throws when there is no such bus.
    Bus& bus(u8 number = 1) const;
    const std::vector<std::unique_ptr<Bus>>& buses() const { return buses_; }

    // From now on plAction gives this result for the action; `pl::result::ok` takes that back.
    void failAction(pl::Action action, pl::Result result = pl::result::notImplemented);
    // Gives this answer for its task class, in place of the one that follows from the cycle times.
    void setTaskClassInfo(const pl::TaskClassInfo& info) { taskClassInfos_[info.taskclass] = info; }

    // The names of the exchange objects, in the order of their creation.
    std::vector<std::string> exchangeObjectNames() const;

    // The rest is for the library's functions.
    static Network& current();
    Controller& controller() const { return controller_; }
    ExchangeObjects& exchangeObjects() const { return *exchangeObjects_; }
    Bus* findBus(u32 number) const;
    Bus* findDevice(std::string_view device) const;
    pl::Result scriptedResult(pl::Action action) const;
    const pl::TaskClassInfo* scriptedTaskClassInfo(i8 taskClass) const;

private:
    std::function<void()> whileAlive(std::function<void()> hook) const;

    Controller& controller_;
    std::vector<std::unique_ptr<Bus>> buses_;
    std::unique_ptr<ExchangeObjects> exchangeObjects_;
    std::map<pl::Action, pl::Result> actionResults_;
    std::map<i8, pl::TaskClassInfo> taskClassInfos_;
    // The hooks in the controller cannot be taken back; they watch this.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace vrd7::host
