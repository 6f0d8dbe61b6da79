// From the AutData of a program to the entries of an AutomatList: converts the values into drive units, and leaves out
// what the data set does not use. The common part takes up to 23 entries of the list and a state up to 44.
#pragma once

#include "mc_library/sync_motion/automat/automat_list.h"
#include "mc_library/sync_motion/coupling/master.h"

namespace vrd7::mc {

class DataSetWriter {
public:
    DataSetWriter(AutomatList& list, const AutData& data, AxisView master, AxisView slave)
        : list_{list}, data_{data}, master_{master}, slave_{slave}
    {
    }

    // `source` is the parameter under which the slave's drive has the master.
    void addCommonPart(ParId source);

    // With its events. State 0 has nothing else.
    void addState(u8 index);

    // The same in parts, for a writer that spreads a data set over lists. Whether the data set writes the state, or
    // leaves it as the drive has it.
    bool writes(u8 index) const;
    // True when the limits of a state that came from a data set before went back to the defaults: the shadow says
    // so only once the list is done, see limitsRestored().
    bool addStateValues(u8 index);
    // Names the state again, when a new list goes on with its events.
    void continueState(u8 index) { list_.state(index, {}); }
    void addEvent(u8 state, u8 event);

    // When a value was out of range, the list must not be sent.
    Error error() const { return valid_ ? Error::none : Error::invalidInput; }

    // Whether the values of the data set are all within range, before anything is sent.
    static Error check(const AutData& data, AxisView master, AxisView slave);

private:
    MasterView masterOf(const AutStateData& state) const;
    i32 checked(std::optional<i32> position);
    void addStart(MasterView master);
    bool addCam(u8 index, const AutStateData& state);
    void addCompensation(const AutStateData& state);
    void addLimits(const AutStateData& state);
    void addDefaultLimits();

    AutomatList& list_;
    const AutData& data_;
    AxisView master_;
    AxisView slave_;
    bool valid_ = true;
};

// A data set's state whose limits went back to the defaults with a list that is now done.
void limitsRestored(AxisView slave, u8 state);

// A start interval in the drive units of the master, (x + h) * u, or x + 0.5 for a master parameter: the parameter
// takes it truncated to 32 bits without a sign.
f64 intervalToDrive(MasterView master, f32 interval);

} // namespace vrd7::mc
