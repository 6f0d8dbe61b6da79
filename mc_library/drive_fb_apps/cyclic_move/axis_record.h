// What an axis keeps for the cyclic set-value moves that run on it, one after the other.
#pragma once

#include "shared/coupling_records.h"

namespace vrd7::mc {

struct CyclicMoveRecord {
    // Asks the NC manager for the axis' data point in the controller's frame, under the list lock. The answer stays:
    // asking again keeps the data point.
    brc_dp_rec data_point{.done = 1};
    // A set position outside the period has been sent: from then on the positions of the run go out as they are.
    bool beyond_period = false;
};

} // namespace vrd7::mc
