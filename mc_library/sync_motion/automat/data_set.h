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

    // When a value was out of range, the list must not be sent.
    Error error() const { return valid_ ? Error::none : Error::invalidInput; }

private:
    MasterView masterOf(const AutStateData& state) const;
    i32 checked(std::optional<i32> position);
    void addStart(MasterView master);
    void addCam(u8 index, const AutStateData& state);
    void addCompensation(const AutStateData& state);
    void addLimits(const AutStateData& state);

    AutomatList& list_;
    const AutData& data_;
    AxisView master_;
    AxisView slave_;
    bool valid_ = true;
};

} // namespace vrd7::mc
