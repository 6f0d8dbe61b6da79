// What a device implements to take part in a bus. It sees frames and time, nothing else.
#pragma once

#include "host/duration.h"
#include "shared/bytes.h"

#include <optional>
#include <vector>

namespace vrd7::host {

using Buffer = std::vector<u8>;

struct BusCycle {
    Duration now{0};
    Duration length{0};
    bool exchanging = false; // false while the station is cut off: time passes, but the frames are not to be touched
    Bytes output;            // from the controller
    MutableBytes input;      // to the controller; keeps its content from cycle to cycle
};

struct AcyclicAnswer {
    Buffer frame;
    Duration extraDelay{0};
};

class Station {
public:
    enum class Condition { off, restarting, running };

    virtual ~Station() = default;

    virtual Condition condition() const = 0;

    // Called once in every bus cycle, whatever the condition, after that cycle's acyclic requests.
    virtual void cycle(const BusCycle& cycle) = 0;

    // An acyclic request has arrived. The answer to a broadcast is thrown away.
    virtual std::optional<AcyclicAnswer> receive(Bytes frame, bool broadcast) = 0;
};

} // namespace vrd7::host
