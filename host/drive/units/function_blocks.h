// The drive's own function blocks. An instance must be created before its parameters can be read or written; they are
// plain storage unless another unit gives the type a behaviour.
#pragma once

#include "host/drive/channel.h"

#include <set>

namespace vrd7::host {

class FunctionBlocks final : public Unit {
public:
    using CreationHook = std::function<void(u8 slot)>;

    explicit FunctionBlocks(Channel& channel);

    // By any ParID of the instance.
    bool exists(ParId ofInstance) const;
    // Calls the hook once for each new instance of a type, which any of its parameters names: ParId::latchMode, say.
    void onCreation(ParId ofType, CreationHook hook);

private:
    Refusal create(ParId ofInstance);

    std::set<ParId> instances_;                // each by its first ParID
    std::multimap<ParId, CreationHook> hooks_; // by the first ParID of slot 0
};

} // namespace vrd7::host
