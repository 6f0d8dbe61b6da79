// One channel of a running drive: its parameters, its two axes and the units that give them meaning. A restart of
// the drive builds it anew. To add a feature, write a unit in units/ and enter it in units/units.cpp.
#pragma once

#include "host/drive/axis.h"
#include "host/drive/blocks.h"
#include "host/drive/device.h"

#include <list>
#include <stdexcept>

namespace vrd7::host {

// The state of a feature, owned by the channel. Its constructor hooks it into parameters, blocks and cycles.
class Unit {
public:
    Unit() = default;
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;
    virtual ~Unit() = default;
};

class Channel {
public:
    using Gate = std::function<Refusal(const Request&)>;
    using RequestHandler = std::function<Answer(const Request&)>;
    using FrameHook = std::function<void(const ChannelFrames&)>;
    using TimeHook = std::function<void(f64 seconds)>;

    Channel(Device& owner, u8 index);
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    Device& device;
    const u8 number;
    ChannelHardware& hardware;
    Parameters parameters;
    Blocks blocks{parameters};
    // The bits that the drive itself decides; `statusWord` is what it sends.
    StatusBits status;
    DriveAxis realAxis{*this, false};
    DriveAxis virtualAxis{*this, true};

    std::array<DriveAxis*, 2> axes() { return {&realAxis, &virtualAxis}; }
    StatusBits statusWord() const;
    // For how long a passing status must show, so that the controller cannot miss it.
    Duration shortestSignal() const { return Duration{parameters.get<u32>(ParId::minStopBitTime)}; }

    template <typename U, typename... Arguments>
    U& add(Arguments&... arguments)
    {
        units_.push_back(std::make_unique<U>(arguments...));
        return static_cast<U&>(*units_.back());
    }

    // The first unit of that type.
    template <typename U>
    U& unit() const
    {
        for (const auto& candidate : units_) {
            if (auto* found = dynamic_cast<U*>(candidate.get()))
                return *found;
        }
        throw std::logic_error{"the drive channel has no such unit"};
    }

    // Every request must pass all gates.
    void addGate(Gate gate) { gates_.push_back(std::move(gate)); }
    // Takes the requests for a ParID that is neither a short parameter nor a plain block.
    void onRequest(ParId id, RequestHandler handler) { handlers_[id] = std::move(handler); }

    // The hooks of a cycle, in their order. The axes move between the first two, and the parameter request is carried
    // out between the last two. Each costs time in every cycle, so a unit enters its hooks when it is first used.
    // The frame hooks are left out while the drive is cut off.
    void onOutputs(FrameHook hook) { outputHooks_.push_back(std::move(hook)); }
    void onTime(TimeHook hook) { timeHooks_.push_back(std::move(hook)); }
    void onInputs(FrameHook hook) { inputHooks_.push_back(std::move(hook)); }

    Answer serve(const Request& request);

    void takeOutputs(const ChannelFrames& frames);
    void advance(f64 seconds);
    void fillInputs(const ChannelFrames& frames);

private:
    void addUnits();

    std::vector<Gate> gates_;
    std::map<ParId, RequestHandler> handlers_;
    // Lists, because a hook may cause another to be entered.
    std::list<FrameHook> outputHooks_;
    std::list<TimeHook> timeHooks_;
    std::list<FrameHook> inputHooks_;
    std::vector<std::unique_ptr<Unit>> units_;
};

} // namespace vrd7::host
