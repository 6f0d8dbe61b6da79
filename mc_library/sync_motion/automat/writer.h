// What the blocks share that write a program's automat data into a slave's drive, a data set or a part of it: each
// sends its lists as an AutomatList, shows Busy from the start of a command until the drive has answered its last list,
// and ends the command with invalidInput when the drive refuses a value.
#pragma once

#include "mc_library/core/runtime/block.h"
#include "mc_library/sync_motion/automat/automat_list.h"
#include "mc_library/sync_motion/coupling/master.h"

namespace vrd7::mc {

// The master under which the data were written, for the blocks that shift what the automat sees or puts out.
struct WrittenMaster {
    AxisRef axis = nullptr;
    ParId parId = ParId::none; // none: the position of `axis`
    f32 maxSpeed = 0.0F;       // in the drive units of the master
};

// Once the drive has a list that names the automat's master.
inline void noteWrittenMaster(AxisView slave, const WrittenMaster& written)
{
    CouplingState& coupling = slave->coupling;
    coupling.master = written.axis;
    coupling.master_par_id = written.parId;
    coupling.master_max_speed = written.maxSpeed;
}

template <typename Record, typename Steps>
struct AutomatWriter : Block<Record, Steps> {
    using Base = Block<Record, Steps>;
    using Base::Base;
    using Base::endCall;
    using typename Base::Next, typename Base::Step;

    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    void afterSteps() { this->fb.Busy = !isAnyOf(Step{this->fb.step}, Step::idle, Step::ended, Step::error); }

    // The head of the list: fails the block while a coupling runs on the automat.
    bool beginData(AutomatList& list)
    {
        const Error error = list.beginData();
        if (error != Error::none)
            this->fail(error);
        return error == Error::none;
    }

    // False: try in the next call. Once the drive has the list, the automat's data are this block's.
    bool sendData(AutomatList& list, ListOptions options = {}) { return list.sendAsOwner(this->id, options); }

    // The same for a list of data that were written for this master.
    bool sendData(AutomatList& list, AxisRef writtenFor)
    {
        if (!sendData(list))
            return false;
        this->axis->coupling.master = writtenFor;
        return true;
    }

    // The same for a list that states the master of the automat.
    bool sendData(AutomatList& list, const WrittenMaster& written)
    {
        if (!sendData(list, written.axis))
            return false;
        noteWrittenMaster(this->axis, written);
        return true;
    }

    // Waits for the answer to the last list of the command.
    Next finishOnAnswer(Step ended)
    {
        switch (pollAutomatList(this->axis, this->fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::done: return this->finish(ended);
        case ListOutcome::failed:
        case ListOutcome::refused: break;
        }
        return this->fail(Error::invalidInput);
    }
};

// A value in the drive units of a master that may be a parameter, which has no units: then it is only rounded.
inline std::optional<i32> masterToDrive(AxisView master, ParId parId, f32 value)
{
    return parId != ParId::none ? roundedToWhole(value) : master->modulo.toDrive(value);
}

} // namespace vrd7::mc
