// The two blocks that register an endless position: of an axis, and of a further encoder.
#include "mc_library/core/homing/encoders.h"
#include "mc_library/core/runtime/block.h"
#include "shared/hand_over.h"
#include "shared/hardware_type.h"

#include <vrd7/homing.h>

namespace vrd7::mc {
namespace {

// DataAddress is read through as<EndlessRecord>() and as<ExtEndlessRecord>(), so the two types of
// each pair must have the same size. This catches a length that differs, but not members in
// another order.
static_assert(sizeof(EndlessPositionData) == sizeof(EndlessRecord));
static_assert(sizeof(EndlessEncoderData) == sizeof(ExtEndlessRecord));

enum class RegistrationStep : u8 { idle, enter = 10, done = 30, error = errorStep };

struct InitEndlessPosition : Block<MC_QV_InitEndlessPosition_typ, RegistrationStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute && start() ? Step::enter : endCall;
        case Step::enter: return enter();
        case Step::done: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    // Stays in this step until it gets the lock. The address is read anew on each call, and the
    // memory behind it must outlive the block, since the axis keeps the pointer and not a copy.
    Next enter()
    {
        if (fb.DataAddress == nullptr)
            return fail(Error::invalidInput);
        fb.Busy = true;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        if (axis->state_word > AxisState::standstill)
            return fail(Error::wrongState);
        // The NC cycle takes no lock, and must not put a good CRC on a record that has not been checked.
        EndlessPosition& endless = axis->endless;
        publish(endless.endless_valid, false);
        endless.endless_rec = fb.DataAddress.as<EndlessRecord>();
        // Done does not tell whether the record holds: the answer of restore() goes into
        // endless_valid alone, and a record that fails still ends the block with Done.
        publish(endless.endless_valid, restore(*endless.endless_rec));
        report(TraceEvent::blockDone);
        return finish(Step::done);
    }
};

struct InitEndlessPosVrdEnc : Block<MC_QV_InitEndlessPosVrdEnc_typ, RegistrationStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute && start() ? chooseEncoder() : endCall;
        case Step::enter: return enter();
        case Step::done: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

    // int_data_valid may still hold the answer of an earlier run, so it shows only together with
    // Done.
    void afterSteps() { fb.DataValid = fb.Done && fb.int_data_valid; }

private:
    static constexpr u8 lastEncoder = std::extent_v<decltype(McMod::ext_encoders)> - 1;

    Next chooseEncoder()
    {
        const u8 type = axis.user().hardware.type;
        const EncoderLayout layout = encoderLayoutOf(axis);
        if (axis.isVirtual() || layout == EncoderLayout::secondOnly || type == hardware_type::last_with_one_channel)
            return fail(Error::wrongAxisType);
        // Depends on the order of the hardware_type constants. These types take index 1 alone;
        // another index that encoderIndex() answers fails with invalidInput.
        const bool hasFirstOnly =
            type >= hardware_type::first_with_two_channels && type <= hardware_type::third_with_two_channels;
        const std::optional<u8> index = encoderIndex(layout, fb.Encoder, lastEncoder);
        if (!index || (hasFirstOnly && *index != 1))
            return fail(Error::invalidInput);
        // The index is fixed here for the steps that follow, so a change of Encoder while enter()
        // waits for the lock has no effect.
        fb.encoder_idx = *index;
        return Step::enter;
    }

    Next enter()
    {
        if (fb.DataAddress == nullptr)
            return fail(Error::invalidInput);
        fb.Busy = true;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        ExtEncoder& encoder = axis.channel().ext_encoders[fb.encoder_idx];
        auto* const data = fb.DataAddress.as<ExtEndlessRecord>();
        // Another record follows the encoder only from its own homing on.
        if (data != encoder.record)
            publish(axis.channel().ext_active[fb.encoder_idx], false);
        // The validation gets only the encoder, so the new pointer must be in it by then.
        // Registering the same address again leaves ext_active alone, and a homed encoder stays in
        // use.
        publish(encoder.record, data);
        ValidateChecksumEndlessPosExtEnc(encoder);
        fb.int_data_valid = encoder.ext_valid;
        report(TraceEvent::blockDone);
        return finish(Step::done);
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_InitEndlessPosition(MC_QV_InitEndlessPosition_typ* instance)
{
    mc::callBlock<mc::InitEndlessPosition>(*instance, FbId::qvInitEndlessPosition);
}

void vrd7::MC_QV_InitEndlessPosVrdEnc(MC_QV_InitEndlessPosVrdEnc_typ* instance)
{
    mc::callBlock<mc::InitEndlessPosVrdEnc>(*instance, FbId::qvInitEndlessPosVrdEnc);
}
