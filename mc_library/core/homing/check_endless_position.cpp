/*
 * Tells whether the endless position record in question is the one registered with the axis, and
 * whether at least one of its two copies has a matching checksum. The idle step clears the old
 * findings, starts on Execute and finishes at once if there is no record at all. The examine step
 * leaves its findings in internal flags of the instance, and afterSteps shows them as outputs only
 * while the block is done without an error.
 */
#include "mc_library/core/runtime/block.h"

#include <vrd7/homing.h>

namespace vrd7::mc {
namespace {

enum class CheckStep : u8 { idle, examine = 10, done = 30, error = errorStep };

// Runs once a rising edge of Execute; it reads the record without a lock, since a writer that is changing one copy
// leaves the other whole.
struct CheckEndlessPosition : Block<MC_QV_CheckEndlessPosition_typ, CheckStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return idle();
        case Step::examine: return examine();
        case Step::done: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

    void afterSteps()
    {
        fb.int_busy = fb.Busy;
        const bool shown = fb.Done && fb.int_ErrorID == Error::none;
        fb.RegisteredRecord = shown && fb.int_registered;
        fb.DataValid = shown && fb.int_data_valid;
    }

private:
    Next idle()
    {
        fb.int_done = fb.int_busy = fb.int_registered = fb.int_data_valid = false;
        if (!fb.Execute || !start())
            return endCall;
        if (fb.DataAddress == nullptr && axis->endless.endless_rec == nullptr)
            return finish(Step::done); // nothing to check
        fb.Busy = true;
        return Step::examine;
    }

    Next examine()
    {
        const EndlessRecord* registered = axis->endless.endless_rec;
        const auto* given = fb.DataAddress.as<EndlessRecord>();
        // With no address given, the registered record is examined; idle has already finished the
        // case in which there is none either.
        fb.int_registered = given == nullptr || given == registered;
        const EndlessRecord& record = fb.int_registered ? *registered : *given;
        fb.int_data_valid =
            record.first.crc == checksumOf(record.first) || record.second.crc == checksumOf(record.second);
        report(TraceEvent::blockDone);
        return finish(Step::done);
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_CheckEndlessPosition(MC_QV_CheckEndlessPosition_typ* instance)
{
    mc::callBlock<mc::CheckEndlessPosition>(*instance, FbId::qvCheckEndlessPosition);
}
