// A function block of any kind, as the tests of what all blocks promise see it.
#pragma once

#include "tests/support/mc_machine.h"

namespace vrd7::host {

// An instance whose inputs are valid, but for the axis and the trigger.
struct AnyBlock {
    std::function<void()> call;
    std::function<Outcome()> outcome;
    bool* trigger = nullptr;
    AxisRef* axis = nullptr; // Axis, Slave or OutputAxis; null if the block has none
    Bytes bytes;
};

// Where a block differs from the rule.
struct Traits {
    bool noticesChangedAxis = true; // in the call after its start
    bool takesManager = false;      // the reference 0xFFFFFFFF stands for the manager object
    bool needsAxis = true;
    bool showsResultOnceMore = false; // in the call after the trigger has fallen
    bool refusesAtOnce = false;       // a start on a ready axis ends with the block's error
    // Brings a ready axis into a state in which the block can start.
    std::function<void(McMachine&, VRD7AXIS_typ&)> prepare;
};

struct BlockRow {
    FbId id;
    std::function<AnyBlock(McMachine&)> makeFresh;
    std::function<AnyBlock(McMachine&)> make;
    Traits traits;
};

template <typename Instance>
AnyBlock anyBlock(McMachine& machine, void (*function)(Instance*), const Instance& inputs)
{
    Instance& instance = machine.controller().make(inputs);
    AnyBlock block{.call = [function, &instance] { function(&instance); },
                   .outcome = [&instance] { return outcomeOf(instance); },
                   .trigger = &triggerOf(instance),
                   .bytes = bytesOf(instance)};
    if constexpr (requires { instance.OutputAxis; }) {
        block.axis = &instance.OutputAxis; // the drive it works on; its Axis is a master
        instance.Axis = &machine.axis("Master");
    } else if constexpr (requires { instance.Axis; })
        block.axis = &instance.Axis;
    else if constexpr (requires { instance.Slave; })
        block.axis = &instance.Slave;
    if constexpr (requires { instance.Master; })
        instance.Master = &machine.axis("Master");
    return block;
}

// Inputs that are addresses must be those of static variables. A Master, or the Axis beside an OutputAxis, is filled
// in.
template <typename Instance>
BlockRow row(FbId id, void (*function)(Instance*), const std::type_identity_t<Instance>& inputs = {},
             Traits traits = {})
{
    const auto fresh = [function](McMachine& machine) {
        Instance& instance = *static_cast<Instance*>(machine.controller().allocate(sizeof(Instance)));
        return AnyBlock{.call = [function, &instance] { function(&instance); }, .bytes = bytesOf(instance)};
    };
    return {id, fresh, [function, inputs](McMachine& machine) { return anyBlock(machine, function, inputs); },
            std::move(traits)};
}

// Each family of blocks has its rows in a file of this folder, and enters them into the table with
//     const bool registered = addBlocks(familyRows);
bool addBlocks(std::vector<BlockRow> (*rows)());

} // namespace vrd7::host
