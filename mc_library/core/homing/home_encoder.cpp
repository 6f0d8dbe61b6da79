#include "mc_library/core/cyclic/setup.h"
#include "mc_library/core/homing/encoders.h"
#include "mc_library/core/homing/multi_turn.h"
#include "mc_library/core/resources/drive_fb.h"
#include "shared/hand_over.h"

#include <vrd7/homing.h>

namespace vrd7::mc {
namespace {

struct EncoderParIds {
    ParId startHoming;
    ParId homingOffset;
    ParId position;
    ParId homed;
};

// By the index in McMod::ext_encoders.
constexpr EncoderParIds encoderParIds[] = {
    {ParId::netEncoderStartHoming, ParId::none, ParId::none, ParId::netEncoderHomed},
    {ParId::encoder1StartHoming, ParId::encoder1HomingOffset, ParId::encoder1Position, ParId::encoder1Homed},
    {ParId::encoder2StartHoming, ParId::encoder2HomingOffset, ParId::encoder2Position, ParId::encoder2Homed},
    {ParId::encoder3StartHoming, ParId::encoder3HomingOffset, ParId::encoder3Position, ParId::encoder3Homed},
};

#pragma pack(push, 1)
struct StartCommand {
    i32 value;
    u8 mode;
    u8 options;
};
#pragma pack(pop)

constexpr u8 withReferencePulse = 0x08;
constexpr u16 shiftAndCombine = 4; // the mode of a BIT instance

// One BIT instance in the drive gathers the `homed` flags of the channel's encoders into a byte, which is then read in
// every cycle. Each input gives (flag & a) << b.
void addStatusGatherer(ListBuilder& list, const DriveFb& bit, EncoderLayout layout)
{
    const bool secondOnly = layout == EncoderLayout::secondOnly;
    bit.createAnyway(list, ParId::bitMode);
    list.add(bit[ParId::bitOperandA1], i32{1});
    list.add(bit[ParId::bitOperandB1], i32{0});
    list.add(bit[ParId::bitOperandA2], i32{1});
    list.add(bit[ParId::bitOperandB2], i32{1});
    list.add(bit[ParId::bitInput1], secondOnly ? ParId::constantZero : encoderParIds[0].homed);
    list.add(bit[ParId::bitInput2], encoderParIds[secondOnly ? 2 : 1].homed);
    if (isAnyOf(layout, EncoderLayout::cards, EncoderLayout::simulated)) {
        list.add(bit[ParId::bitOperandA3], i32{1});
        list.add(bit[ParId::bitOperandA4], i32{1});
        list.add(bit[ParId::bitOperandB3], i32{2});
        list.add(bit[ParId::bitOperandB4], i32{3});
        list.add(bit[ParId::bitInput3], encoderParIds[2].homed);
        list.add(bit[ParId::bitInput4], encoderParIds[3].homed);
    }
    list.add(bit[ParId::bitMode], shiftAndCombine);
}

// A homing:  start, awaitStart, awaitStatus, awaitHomed, and for the offset and the record readOffset ... awaitEncoder.
// A restore: readEncoder, awaitEncoder, start, awaitStart, awaitStatus, awaitHomed, awaitPosition.
// A start whose answer was lost: startAgain, awaitStartAgain, then on as after awaitStart.
enum class HomeVrdEncoderStep : u8 {
    idle,
    createGatherer,
    awaitGatherer,
    setUpReads = 6,
    start = 10,
    awaitStart = 20,
    startAgain,
    awaitStartAgain,
    awaitStatus = 30,
    awaitHomed = 40,
    awaitPosition,
    readOffset = 50,
    awaitOffset = 60,
    ended = 70,
    readEncoder = 80,
    awaitEncoder,
    error = errorStep,
};

struct HomeVrdEncoder : Block<MC_QV_HomeVrdEncoder_typ, HomeVrdEncoderStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    Next run(Step step)
    {
        if (!isAnyOf(step, Step::idle, Step::ended, Step::error))
            fb.Busy = true;
        // The offset is read into the instance, so nothing may come between that request and its answer.
        if (!isAnyOf(step, Step::idle, Step::awaitOffset, Step::error)) {
            if (!require(step == Step::createGatherer ? Check::sameAxis | Check::initialised : Check::sameAxis))
                return endCall;
            if (step != Step::ended && encoder().enc_home_cnt != fb.home_cnt)
                return abort(Step::ended, id);
        }
        return runChecked(step);
    }

    void afterSteps() { fb.HomingOffset = fb.offset_value; }

private:
    Next runChecked(Step step)
    {
        switch (step) {
        case Step::idle: return begin();
        case Step::createGatherer: return newEdge() ? Step::idle : createGatherer();
        case Step::awaitGatherer: return awaitGatherer();
        case Step::setUpReads: return setUpReads();
        case Step::start: return newEdge() ? Step::idle : startHoming(Step::awaitStart);
        case Step::awaitStart: return awaitStart(ListAttempt::first);
        case Step::startAgain: return newEdge() ? Step::idle : startHoming(Step::awaitStartAgain);
        case Step::awaitStartAgain: return awaitStart(ListAttempt::repeated);
        case Step::awaitStatus: return !isHomed() || areValuesNew() ? Step::awaitHomed : endCall;
        case Step::awaitHomed: return newEdge() ? Step::idle : awaitHomed();
        case Step::awaitPosition: return cyclic().group_cnt <= 1 || areValuesNew() ? complete() : endCall;
        case Step::readOffset: return newEdge() ? Step::idle : readOffset();
        case Step::awaitOffset: return awaitOffset();
        case Step::ended: return holdResult();
        case Step::readEncoder: return newEdge() ? Step::idle : readEncoder();
        case Step::awaitEncoder: return awaitEncoder();
        case Step::error: return holdError();
        }
        return endCall;
    }

    Next begin()
    {
        fb.offset_value = 0;
        if (!fb.Execute || !start())
            return endCall;
        if (axis.isVirtual())
            return fail(Error::wrongAxisType);
        // Of the built-in encoders, the gatherer has the first two.
        const std::optional<u8> index = encoderIndex(encoderLayoutOf(axis), fb.Encoder, 1);
        if (!index)
            return fail(Error::invalidInput);
        fb.encoder_idx = *index;
        if (const Error error = latchCommand(); error != Error::none)
            return fail(error);
        fb.read_offset_latched = fb.ReadHomingOffset;
        fb.home_cnt = ++encoder().enc_home_cnt;
        publish(encoderActive(), false);
        return Step::createGatherer;
    }

    Error latchCommand()
    {
        fb.mode_latched = fb.HomingMode;
        fb.drive_mode = driveHoming::absolute;
        fb.drive_option = fb.HomingMode == HomingMode::referencePulse ? withReferencePulse : 0;
        switch (fb.HomingMode) {
        case HomingMode::direct:
        case HomingMode::referencePulse: return latchPosition();
        case HomingMode::absolute: fb.command_value = fb.Offset; return Error::none;
        case HomingMode::restore:
            if (hasRecord())
                ValidateChecksumEndlessPosExtEnc(encoder());
            return hasRecord() && encoder().ext_valid ? Error::none : Error::permanentMemoryInvalid;
        default: return Error::invalidInput;
        }
    }

    Error latchPosition()
    {
        const std::optional<i32> position = ModuloRec{}.toDrive(fb.Position); // the axis' units are not the encoder's
        fb.drive_mode = driveHoming::direct;
        fb.command_value = position.value_or(0);
        return position ? Error::none : Error::invalidInput;
    }

    Next createGatherer()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        ZknClaims claims{axis, {id}};
        if (!claims)
            return endCall;
        if (!claims.take(ZknType::bit, fb.bit_slot))
            return fail(claims.error());
        if (gatherer().isCreated())
            return Step::setUpReads;
        addStatusGatherer(list, gatherer(), encoderLayoutOf(axis));
        return list.send(id, {.reserved = true}) ? nextCall(Step::awaitGatherer) : endCall;
    }

    Next awaitGatherer()
    {
        if (const ListOutcome outcome = pollList(axis, fb.list_ticket); outcome != ListOutcome::done)
            return outcome == ListOutcome::pending ? endCall : fail(Error::listTransferFailed);
        gatherer().markCreated();
        return Step::setUpReads;
    }

    Next setUpReads()
    {
        // A record that is registered while the set-up is under way waits for the next homing.
        if (fb.data_ticket == Ticket::none)
            fb.reads_position = hasRecord() && parIds().position != ParId::none;
        const SetupResult setup =
            CyclicReadInit(*this, {{gatherer()[ParId::bitResultU8], 1, &fb.result_buf_off, &fb.result_group},
                                   {fb.reads_position ? parIds().position : ParId::none, 4, &encoder().buf_off}});
        return afterSetup(*this, setup, isRestore() && !isSimulated() ? Step::readEncoder : Step::start, Step::ended);
    }

    Next startHoming(Step awaiting)
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        if (isRestore() && isSimulated()) {
            fb.drive_mode = driveHoming::direct;
            fb.command_value = encoder().ext_last_raw = static_cast<i32>(encoder().record->first.position);
        }
        list.add(parIds().startHoming, StartCommand{fb.command_value, fb.drive_mode, fb.drive_option});
        return list.send(id) ? nextCall(awaiting) : endCall;
    }

    // A start that went out and got no answer may have been taken or not, and the encoder's status cannot tell: it is
    // clear before a first homing and while one runs, and set before and after one that ends at once. The drive takes
    // a new start in place of a homing under way, so the start goes out once more. A second lost answer is the drive's
    // error.
    Next awaitStart(ListAttempt attempt)
    {
        const ListOutcome outcome = listOutcome(axis);
        if (outcome == ListOutcome::pending)
            return endCall;
        const bool repeats = isRepeatDue(axis, outcome, attempt);
        releaseParList(axis, fb.list_ticket);
        if (repeats)
            return Step::startAgain;
        if (outcome != ListOutcome::done)
            return fail(Error::driveError);
        return afterNewValues(Step::awaitStatus); // the flag may still be that of the last homing
    }

    Next awaitHomed()
    {
        if (!isHomed())
            return endCall;
        if (isRestore())
            return afterNewValues(Step::awaitPosition); // or the record would follow the position from before
        if (parIds().homingOffset == ParId::none)
            return afterOffset();
        return fb.read_offset_latched || hasRecord() ? Step::readOffset : complete();
    }

    Next readOffset()
    {
        if (!takeParList(axis, fb.list_ticket))
            return endCall;
        if (const LockGuard record{axis->lockMcObj};
            record && requestParameter(axis, ncGET_PAR, parIds().homingOffset, &fb.offset_value, id))
            return nextCall(Step::awaitOffset);
        releaseParList(axis, fb.list_ticket);
        return endCall;
    }

    Next awaitOffset()
    {
        const Answer answer = parameterAnswer(axis);
        if (answer == Answer::pending)
            return endCall;
        releaseParList(axis, fb.list_ticket);
        return answer == Answer::done ? afterOffset() : fail(Error::listTransferFailed);
    }

    Next afterOffset() { return hasRecord() && !isSimulated() ? Step::readEncoder : complete(); }

    Next readEncoder()
    {
        const bool requested = requestEncoderBlock(axis, fb.list_ticket, fb.encoder_idx, encoder().enc_block, id);
        return requested ? nextCall(Step::awaitEncoder) : endCall;
    }

    Next awaitEncoder()
    {
        const Answer answer = pollEncoderBlock(axis, fb.list_ticket);
        if (answer == Answer::pending)
            return endCall;
        if (answer == Answer::failed || !setUpRange(encoder()))
            return fail(Error::listTransferFailed);
        if (isRestore()) {
            fb.command_value = recordRestore(encoder());
            return Step::start;
        }
        recordHoming(encoder(), fb.offset_value);
        return complete();
    }

    // From here on the cycle keeps the record up to date, unless a newer homing has just begun.
    Next complete()
    {
        if (encoder().enc_home_cnt != fb.home_cnt)
            return abort(Step::ended, id);
        publish(encoderActive(), fb.reads_position);
        return finish(Step::ended);
    }

    bool isHomed() const
    {
        const u8 bit = encoderLayoutOf(axis) == EncoderLayout::secondOnly ? 1 : fb.encoder_idx;
        return ((cyclic().received<u8>(fb.result_buf_off) >> bit) & 1) != 0;
    }

    Step afterNewValues(Step next)
    {
        fb.frame_mark = cyclic().renewalMark();
        return next;
    }

    // Every cyclic value has come anew since afterNewValues().
    bool areValuesNew() const { return cyclic().isRenewed(fb.frame_mark); }

    bool isRestore() const { return fb.mode_latched == HomingMode::restore; }
    bool isSimulated() const { return axis.user().simulation.mode != 0; }
    bool hasRecord() const { return encoder().record != nullptr; }
    ExtEncoder& encoder() const { return axis.channel().ext_encoders[fb.encoder_idx]; }
    bool& encoderActive() const { return axis.channel().ext_active[fb.encoder_idx]; }
    const EncoderParIds& parIds() const { return encoderParIds[fb.encoder_idx]; }
    const CyclicData& cyclic() const { return axis.channel().cyclic; }
    DriveFb gatherer() const { return {axis, ZknType::bit, fb.bit_slot}; }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_HomeVrdEncoder(MC_QV_HomeVrdEncoder_typ* instance)
{
    mc::callBlock<mc::HomeVrdEncoder>(*instance, FbId::qvHomeVrdEncoder);
}
