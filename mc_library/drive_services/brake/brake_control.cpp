/*
 * Switches a drive's holding brake, writes its settings and mode word, runs a brake test or reads
 * its status, as the latched mode asks. After accept has checked and latched the inputs,
 * chooseRoad picks the steps: a status read alone, or one list of writes, with a read of the mode
 * word before it where part of that word must survive. A test claims the axis when its list goes
 * out, holds it once the start is answered, and is then followed by status reads with pauses
 * between them. The flag holds_axis links holdAxisForTest, which takes the axis, to endTest, which
 * gives it back.
 */
#include "mc_library/core/module/mc_list.h"
#include "mc_library/drive_services/brake/brake_commands.h"
#include "shared/hardware_type.h"

#include <cmath>

namespace vrd7::mc {
namespace {

// What the bits of the mode stand for.
namespace modeBit {
// One mode can carry several of these bits, and write() then puts the parts into the same list.
// accept() tests them on the raw input, the later steps through has() on the latched mode.
inline constexpr u8 settings = 0x2;
inline constexpr u8 test = 0x4;
inline constexpr u8 modeWord = 0x8;
} // namespace modeBit

// The bits of the brake's mode word that the inputs name.
namespace wordBit {
inline constexpr u16 bit1 = 0x2, bit2 = 0x4, bit3 = 0x8, bit4 = 0x10, bit5 = 0x20, bit6 = 0x40, bit7 = 0x80;
inline constexpr u16 bit9 = 0x200;
} // namespace wordBit

// The drive takes a duration of 0 as this.
constexpr f32 defaultTestDuration = 0.1F;
// Compared in single precision, so that 0.0008 passes.
constexpr f32 shortestTestDuration = 0.0008F;
// In microseconds; pause() turns it into NC ticks.
constexpr u32 statusPollUs = 50'000;

// The drives that have no brake test.
constexpr bool lacksBrakeTest(u8 productType)
{
    constexpr u8 unknown = 0;
    constexpr u8 withoutBrake = 2;
    return isAnyOf(productType, unknown, withoutBrake, hardware_type::simulated);
}

// The input can hold a number that is no enumerator, so the whole value is compared: a mix of mode
// bits that is not listed here is refused as well.
constexpr bool isKnown(BrakeMode mode)
{
    using enum BrakeMode;
    return isAnyOf(mode, apply, release, testSettings, test, settingsAndTest, modeWord, everything, status);
}

// The values are what fb.step holds, and they do not follow the order of the run: start is 7 but
// comes straight after idle, and done is 6 but comes last.
enum class BrakeControlStep : u8 {
    idle,
    write,
    awaitWrite,
    readStatus,
    awaitStatus,
    pause,
    done,
    start,
    readModeWord,
    awaitModeWord,
    readLostStart,
    awaitLostStart,
    error = errorStep
};

struct BrakeControl : Block<MC_QV_BrakeControl_typ, BrakeControlStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    // Of the steps on the way, start alone looks for a new edge, since nothing has been sent by
    // then and the inputs can still be latched afresh. From the first list on the block follows
    // what it has begun to its end.
    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return idle();
        case Step::start: return newEdge() ? Step::idle : chooseRoad();
        case Step::readModeWord: return readModeWord();
        case Step::awaitModeWord: return awaitModeWord();
        case Step::write: return write();
        case Step::awaitWrite: return awaitWrite();
        case Step::readStatus: return readStatus(Step::awaitStatus);
        case Step::awaitStatus: return awaitStatus();
        case Step::readLostStart: return readStatus(Step::awaitLostStart);
        case Step::awaitLostStart: return awaitLostStart();
        case Step::pause: return pause();
        case Step::done: return holdResult();
        case Step::error: return newEdge() ? Step::idle : holdError();
        }
        return endCall;
    }

    // Cleared before the steps of each call, so the output shows a value only in a call where
    // afterSteps() fills it.
    void beforeSteps() { fb.PositionError = 0.0F; }

    // Runs after the steps, so it sees the step they have just led to: a block that fails in this
    // call already drops its position error and lets go of the axis here.
    void afterSteps()
    {
        if (fb.step == errorStep)
            fb.drive_position_error = 0.0F;
        // While done or error lasts, each call tries again, which covers a lock that was refused
        // before. Once the axis is back, holds_axis is false and the call does nothing.
        if (fb.step == errorStep || fb.step == raw(Step::done))
            endTest();
        fb.int_busy = fb.Busy;
        if (fb.int_done && has(modeBit::test))
            fb.PositionError = userPositionError();
        fb.BrakeStatus = fb.int_brake_status;
    }

private:
    const BrakeSettings& settings() const { return fb.settings_latched; }
    bool has(u8 bit) const { return (raw(fb.mode_latched) & bit) != 0; }
    bool isOnZwi() const { return axis.user().header.if_kind == InterfaceKind::zwi; }
    u32 encoderUnits() const { return axis.user().encoder.units; }
    u32 encoderRevolutions() const { return axis.user().encoder.revolutions; }

    // Clears what the last run left behind before a new one can begin. Without this a run in
    // status mode could show the brake state, and a test the position error, of the run before.
    Next idle()
    {
        endTest();
        fb.int_done = fb.int_busy = fb.int_brake_status = fb.holds_axis = false;
        fb.drive_position_error = 0.0F;
        return fb.Execute && start() ? accept() : endCall;
    }

    // The tests come before the wait for the axis' initialisation.
    Next accept()
    {
        if (lacksBrakeTest(axis.user().hardware.product_type) || axis.isVirtual())
            return fail(Error::wrongAxisType);
        // Read once into a local, so that the checks below and the latch all work on the same
        // value.
        const BrakeMode mode = fb.Mode;
        const bool converts = (raw(mode) & (modeBit::settings | modeBit::test)) != 0;
        if (!isKnown(mode) || (isOnZwi() && converts))
            return fail(Error::invalidInput);
        // Has to pass before the latch: write() sends the latched settings without looking at them
        // again.
        if ((raw(mode) & modeBit::settings) != 0 && !areValidSettings())
            return fail(Error::invalidInput);
        // The limit and the position error go through the encoder's scaling, which an init-parameter module may
        // leave at 0.
        if (converts && (encoderUnits() == 0 || encoderRevolutions() == 0))
            return fail(Error::invalidInput);
        if (!isInStateFor(mode))
            return fail(Error::wrongState);
        fb.mode_latched = mode;
        // From here on the steps use this copy alone, so inputs that change while a list is under
        // way, or while a refused send is repeated, cannot mix two sets of settings.
        fb.settings_latched = {.TestTorque = fb.TestTorque,
                               .TestDuration = fb.TestDuration,
                               .PositionErrorLimit = fb.PositionErrorLimit,
                               .Bit9 = fb.Bit9,
                               .ModeLow = fb.ModeLow,
                               .Bit1Inverse = fb.Bit1Inverse,
                               .Bit2Inverse = fb.Bit2Inverse,
                               .Bit3Inverse = fb.Bit3Inverse,
                               .Bit6Inverse = fb.Bit6Inverse,
                               .Bit7 = fb.Bit7,
                               .Bit4 = fb.Bit4,
                               .Bit5 = fb.Bit5,
                               .FilterTime = fb.FilterTime,
                               .ModeHigh = fb.ModeHigh};
        fb.Busy = true;
        return Step::start;
    }

    // Nor NaN nor an infinity goes to the drive.
    bool areValidSettings() const
    {
        // NaN fails each of these tests. A duration of 0 passes and becomes 0.1 in write(), while
        // 0.0005 is refused. The limit is checked after conversion, as a finite input can still
        // overflow on its way to drive units.
        const f32 duration = fb.TestDuration;
        return std::isfinite(fb.TestTorque) && fb.TestTorque >= 0.0F && std::isfinite(duration) &&
               (duration == 0.0F || duration >= shortestTestDuration) && fb.PositionErrorLimit >= 0.0F &&
               std::isfinite(driveLimit(fb.PositionErrorLimit));
    }

    // The order of the tests matters for a mode with several bits: the mode word asks for a
    // disabled axis and wins over the test, which asks for standstill. Settings alone and a status
    // read pass in any state.
    bool isInStateFor(BrakeMode mode) const
    {
        if ((raw(mode) & modeBit::modeWord) != 0)
            return axis.isIn(AxisState::disabled);
        if ((raw(mode) & modeBit::test) != 0)
            return axis.isIn(AxisState::standstill);
        // Compares by the order of the state values, so each state numbered up to standstill is
        // let through, not just standstill and disabled by name.
        if (isAnyOf(mode, BrakeMode::apply, BrakeMode::release))
            return axis->state_word <= AxisState::standstill;
        return true;
    }

    Next chooseRoad()
    {
        fb.Busy = true;
        if (!require(Check::initialised))
            return endCall;
        // The roads that skip the read start write() from 0; a value left by an earlier run would
        // otherwise get into the word.
        fb.mode_word = 0;
        // The three modes that read first change just part of the word: testSettings and
        // settingsAndTest touch bit 9 and keep the rest, modeWord builds the rest and keeps bit 9.
        switch (fb.mode_latched) {
        case BrakeMode::status: return Step::readStatus;
        case BrakeMode::testSettings:
        case BrakeMode::settingsAndTest:
        case BrakeMode::modeWord: return Step::readModeWord;
        default: return Step::write;
        }
    }

    Next readModeWord()
    {
        fb.Busy = true;
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        // The target is a member because the list is still under way when this call returns; a
        // local would be gone by the time the value arrives.
        list.addRead(ParId::brakeMode, &fb.mode_word);
        return list.send(id, {.reserved = true}) ? nextCall(Step::awaitModeWord) : endCall;
    }

    Next readStatus(Step awaiting)
    {
        fb.Busy = true;
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        list.addRead(ParId::brakeStatus, &fb.brake_status);
        // Status and position error travel in one list, so the value shown after a test comes from
        // the same read that found the test at its end.
        if (fb.mode_latched != BrakeMode::status)
            list.addRead(ParId::brakeTestPositionError, &fb.drive_position_error);
        return list.send(id, {.reserved = true}) ? nextCall(awaiting) : endCall;
    }

    Next awaitModeWord()
    {
        fb.Busy = true;
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::done: return Step::write;
        case ListOutcome::failed:
        case ListOutcome::refused: break;
        }
        return fail(Error::listTransferFailed);
    }

    // Builds the whole list again in each call until it can be sent, so nothing here may add up
    // over repeated calls. Setting or clearing bit 9 gives the same word each time.
    Next write()
    {
        fb.Busy = true;
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const BrakeSettings& in = settings();
        if (has(modeBit::settings)) {
            list.add(ParId::brakeTestTorque, in.TestTorque);
            list.add(ParId::brakeTestPositionLimit, driveLimit(in.PositionErrorLimit));
            list.add(ParId::brakeTestDuration, in.TestDuration == 0.0F ? defaultTestDuration : in.TestDuration);
            // Changes bit 9 alone: a word read as 0x0046 becomes 0x0246 with Bit9 TRUE and stays
            // 0x0046 with FALSE. It must come before builtModeWord(), which takes bit 9 from here.
            fb.mode_word = static_cast<u16>(in.Bit9 ? fb.mode_word | wordBit::bit9 : fb.mode_word & ~wordBit::bit9);
            // With the mode word bit set, the entry below writes the same parameter with bit 9
            // included, so it goes out just once.
            if (!has(modeBit::modeWord))
                list.add(ParId::brakeMode, fb.mode_word);
        }
        if (has(modeBit::modeWord)) {
            if (!isOnZwi())
                list.add(ParId::brakeMonitorFilterTime, in.FilterTime);
            list.add(ParId::brakeMode, builtModeWord());
        }
        // Has to stay the last entry: awaitWrite() concludes from a running test that the entries
        // before it have arrived.
        if (const std::optional<BrakeCode> command = commandOf(fb.mode_latched))
            list.add(ParId::brakeCommand, raw(*command));
        if (!list.send(id, {.reserved = true}))
            return endCall;
        // Claimed after the list is on its way, so a refused send leaves no claim behind.
        // holdAxisForTest() later confirms the claim by this number.
        if (has(modeBit::test))
            fb.move_no = axis.claim(id, AxisState::brakeTest);
        return nextCall(Step::awaitWrite);
    }

    static std::optional<BrakeCode> commandOf(BrakeMode mode)
    {
        switch (mode) {
        case BrakeMode::apply: return BrakeCode::apply;
        case BrakeMode::release: return BrakeCode::release;
        case BrakeMode::test:
        case BrakeMode::settingsAndTest: return BrakeCode::startTest;
        default: return std::nullopt;
        }
    }

    // Bit 9 as it stands; on a ZWI drive some of the inputs count as FALSE.
    u16 builtModeWord() const
    {
        const BrakeSettings& in = settings();
        const bool zwi = isOnZwi();
        // The inputs can add bits but not take away any that ModeLow or ModeHigh sets. With both
        // 0, all named inputs FALSE and bit 9 set in the old word, a drive that is not on ZWI gets
        // 0x200 + 0x2 + 0x4 + 0x8 + 0x40 = 0x24E.
        u16 word = static_cast<u16>(in.ModeLow | in.ModeHigh << 8 | (fb.mode_word & wordBit::bit9));
        const auto setIf = [&word](bool condition, u16 bit) {
            if (condition)
                word |= bit;
        };
        setIf(!zwi && in.Bit4, wordBit::bit4);
        setIf(!zwi && in.Bit5, wordBit::bit5);
        setIf(!zwi && in.Bit7, wordBit::bit7);
        setIf(!in.Bit1Inverse, wordBit::bit1);
        setIf(zwi || !in.Bit2Inverse, wordBit::bit2);
        setIf(zwi || !in.Bit3Inverse, wordBit::bit3);
        setIf(zwi || !in.Bit6Inverse, wordBit::bit6);
        return word;
    }

    Next awaitWrite()
    {
        fb.Busy = true;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        const ListOutcome outcome = listOutcome(axis);
        if (outcome == ListOutcome::pending)
            return endCall;
        // Asked before releaseParList() gives the list back, while its result still belongs to
        // this block.
        const bool mayTest = outcome == ListOutcome::failed && has(modeBit::test) && wasAnswerLost(axis);
        releaseParList(axis, fb.list_ticket);
        // The start of the test is the last entry, so a test that runs now has the whole list.
        if (mayTest && !axis.isIn(AxisState::errorStop))
            return Step::readLostStart;
        // An axis in errorStop counts as a drive error even when the list itself was done, and
        // this comes before the check for a stop by another block.
        if (outcome != ListOutcome::done || axis.isIn(AxisState::errorStop))
            return fail(Error::driveError);
        if (axis.isIn(AxisState::stopping))
            return fail(Error::abortedByOtherBlock);
        if (!has(modeBit::test))
            return finish(Step::done);
        return holdAxisForTest() ? Next{Step::readStatus} : fail(Error::abortedByOtherBlock);
    }

    // The drive has started the test, which holds the standing axis until the drive ends it. Under lockMcObj.
    bool holdAxisForTest()
    {
        if (!axis.confirm(id, fb.move_no, AxisState::brakeTest))
            return false;
        // Set together with the flag that makes endTest() act, and only after the confirm, so an
        // axis that another block has taken meanwhile is left untouched.
        axis->pending_state = AxisState::standstill;
        fb.holds_axis = true;
        return true;
    }

    // The answer to the start was lost: the drive's status says whether the test runs. One that runs holds the axis
    // and is followed to its end as any other; otherwise the list's error shows.
    Next awaitLostStart()
    {
        fb.Busy = true;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::done: break;
        case ListOutcome::failed:
        case ListOutcome::refused: return fail(Error::driveError);
        }
        // The status bit is looked at first, so the axis is confirmed for the test only when the
        // drive says that it runs.
        if ((fb.brake_status & brakeStatus::testRuns) == 0 || !holdAxisForTest())
            return fail(Error::driveError);
        fb.poll_tick = library.p_nc_list->tick_cnt;
        return nextCall(Step::pause);
    }

    Next awaitStatus()
    {
        fb.Busy = true;
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::done: break;
        case ListOutcome::failed:
        case ListOutcome::refused: return fail(Error::listTransferFailed);
        }
        if (fb.mode_latched == BrakeMode::status) {
            fb.int_brake_status = (fb.brake_status & brakeStatus::released) != 0;
            return finish(Step::done);
        }
        // The running bit is asked before the failed bit, so a result counts only after the end of
        // the test: 0x8 or 0x18 leads to another pause, 0x10 to brakeTestFailed, and 0 to done.
        if ((fb.brake_status & brakeStatus::testRuns) != 0) {
            fb.poll_tick = library.p_nc_list->tick_cnt;
            return nextCall(Step::pause);
        }
        if ((fb.brake_status & brakeStatus::testFailed) != 0)
            return fail(Error::brakeTestFailed);
        endTest();
        return finish(Step::done);
    }

    Next pause()
    {
        fb.Busy = true;
        // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 it
        // gives 32 ticks.
        const u32 waited = library.p_nc_list->tick_cnt - fb.poll_tick;
        // The division rounds down and the comparison is strict: with a tick of 800 us, 50,000 /
        // 800 gives 62, and the next read goes out after 63 ticks, or 50.4 ms.
        return waited > statusPollUs / library.p_nc_list->tick_us ? Next{Step::readStatus} : endCall;
    }

    // Gives the axis back if the test still holds it. The lock may be refused; the NC cycle leaves the state alone.
    void endTest()
    {
        if (!fb.holds_axis || !axis)
            return;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return;
        axis.returnToStandstill(id, fb.move_no, AxisState::brakeTest);
        fb.holds_axis = false;
    }

    // Turns the limit into drive units; userPositionError() is the exact inverse and must change
    // with it. With modulo.units 100, 1 revolution and 3600 encoder units, a limit of 36 becomes
    // 100 * 36 * 1 / 3600 = 1.
    f32 driveLimit(f32 limit) const
    {
        return static_cast<f32>(axis->modulo.units) * limit * static_cast<f32>(encoderRevolutions()) /
               static_cast<f32>(encoderUnits());
    }

    f32 userPositionError() const
    {
        return fb.drive_position_error * static_cast<f32>(encoderUnits()) /
               (static_cast<f32>(encoderRevolutions()) * static_cast<f32>(axis->modulo.units));
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_BrakeControl(MC_QV_BrakeControl_typ* instance)
{
    mc::callBlock<mc::BrakeControl>(*instance, FbId::qvBrakeControl);
}
