// The frame in which every function block runs. A block is a struct that derives from Block, has no data of its own and
// says what each of its steps does; callBlock() does the rest. docs/writing-a-block.md shows how. Only the frame writes
// the step, from what the block's steps answer.
//
// The frame finds the members of an instance by their names, and does without those that are not there:
//   inputs    Execute or Enable; Axis or Slave, or OutputAxis with Axis as master; Master, MasterParID
//   outputs   Error, ErrorID, and the handshake outputs of visitOutputs()
//   private   step, int_ErrorID, int_error, int_done, int_aborted, exec_mem;
//             axis_latched (the slave of a pair), master_latched, master_par_id_latched, send_idx;
//             object_latched in place of axis_latched, for a block whose object need not be an axis (nc_object.h);
//             or neither, for a block whose object is fixed, which says so by a static `fixedObject(FbId)`;
//             the tickets of releaseLocks(); move_no, the number of a claim on the axis (withdrawClaim())
#pragma once

#include "mc_library/core/runtime/checks.h"
#include "mc_library/core/runtime/nc_object.h"
#include "mc_library/core/runtime/report.h"

#include <string_view>
#include <utility>

// Whether an instance has a member, for `if constexpr`.
#define VRD7_HAS(instance, member) (requires { (instance).member; })

// For the blocks that run through an engine with a working record. The engine lists every member that it copies in
// two tables, of the inputs and of the state, with rows X(..., member, has), where `has` says whether the block at
// hand has the member: no member is merely optional. VRD7_MEMBER_COPIES(Record, INPUTS, STATE) makes of them
//   fits<Instance>        true when the instance has each member just where its row says
//   copyIn(record, fb)    the whole instance into the record, which asserts fits<Instance>
//   copyOut(fb, record)   the state back
// A block that lacks a member it should have, under its name, thus fails to compile, and so does one that has a member
// it should not have.
#define VRD7_FITS(Instance, member, has) &&(requires(Instance & instance) { instance.member; } == (has))
#define VRD7_COPY_MEMBER(to, from, member, has)                                                                        \
    if constexpr (has)                                                                                                 \
        (to).member = (from).member;
#define VRD7_MEMBER_COPIES(Record, INPUTS, STATE)                                                                      \
    template <typename Instance>                                                                                       \
    static constexpr bool fits = true INPUTS(VRD7_FITS, Instance) STATE(VRD7_FITS, Instance);                          \
                                                                                                                       \
    template <typename Instance>                                                                                       \
    static void copyIn(Record& to, Instance& from)                                                                     \
    {                                                                                                                  \
        static_assert(fits<Instance>, "the members of the instance are not those of the table");                       \
        INPUTS(VRD7_COPY_MEMBER, to, from) STATE(VRD7_COPY_MEMBER, to, from)                                           \
    }                                                                                                                  \
                                                                                                                       \
    template <typename Instance>                                                                                       \
    static void copyOut(Instance& to, const Record& from)                                                              \
    {                                                                                                                  \
        STATE(VRD7_COPY_MEMBER, to, from)                                                                              \
    }

namespace vrd7::mc {

// Every block's Step enum has these two.
inline constexpr u8 idleStep = 0;
inline constexpr u8 errorStep = 255;

// Nothing more in this call, whatever the block. See Block::endCall.
struct EndCall {};
inline constexpr EndCall endCall;

// What a step of a block whose steps are Step answers: one of them to run at once, nextCall(step), or endCall. It is
// made from no other enumeration.
template <typename Step>
struct Next {
    static_assert(std::is_enum_v<Step> && std::is_same_v<std::underlying_type_t<Step>, u8>);

    constexpr Next() = default;
    constexpr Next(EndCall) {}
    constexpr Next(Step next) : step{raw(next)}, changesStep{true}, runsNow{true} {}

    u8 step = 0;
    bool changesStep = false;
    bool runsNow = false;
};

template <typename Step>
constexpr Next<Step> nextCall(Step step)
{
    Next next{step};
    next.runsNow = false;
    return next;
}

namespace detail {

// Whether a value is one of the named steps of its enumeration. The compiler shows a named one by its name in the
// signature of this function, any other value as a cast, "(Step)3".
template <auto step>
consteval bool isNamed()
{
    std::string_view shown = __PRETTY_FUNCTION__;
    shown = shown.substr(0, shown.rfind(']'));
    shown = shown.substr(0, shown.find_last_not_of("0123456789") + 1);
    return !shown.ends_with(')');
}

template <typename Step, u8 first, std::size_t... after>
consteval bool namesNoneAfter(std::index_sequence<after...>)
{
    return (!isNamed<static_cast<Step>(first + 1 + after)>() && ...);
}

} // namespace detail

// The steps of a sub-machine that a block runs within its own: the values of Sub from `first` to `last`. The block's
// Step names the first of them, to enter it, and none of its own steps may lie among the others. The sub-machine
// answers its next step as a Sub, which the block turns into its own with in().
template <typename Sub, Sub first, Sub last>
struct SubSteps {
    static constexpr auto afterFirst = std::make_index_sequence<raw(last) - raw(first)>{};

    template <typename Step>
    static constexpr bool liesApartIn =
        detail::isNamed<static_cast<Step>(first)>() && detail::namesNoneAfter<Step, raw(first)>(afterFirst);

    template <typename Step>
    static constexpr bool contains(Step step)
    {
        static_assert(liesApartIn<Step>, "a step of the block lies among those of the sub-machine");
        return raw(step) >= raw(first) && raw(step) <= raw(last);
    }

    template <typename Step>
    static constexpr Step in(Sub step)
    {
        static_assert(liesApartIn<Step>, "a step of the block lies among those of the sub-machine");
        return static_cast<Step>(raw(step));
    }
};

// When the frame looks whether a working block has lost its drive.
enum class NetworkCheck : u8 {
    beforeSteps, // by the outputs of the last call
    afterSteps,  // by those of this call, unless it was aborted
    byBlock,     // the block does it itself, or not at all
};

template <typename Record, typename Steps>
struct Block {
    using Instance = Record;
    using Step = Steps;
    using Next = mc::Next<Step>;

    static_assert(raw(Step::idle) == idleStep && raw(Step::error) == errorStep);

    // Nothing more in this call. The block stays in its step, or in the error step if a check has put it there.
    static constexpr Next endCall{};

    Block(Instance& instance, FbId fbId) : fb{instance}, id{fbId} {}

    Instance& fb;
    const FbId id;
    AxisView axis;       // the latched axis; empty in the idle and the error step if none was ever latched
    AxisView master;     // the latched master, if the block has one
    NcObjectView object; // the latched object of a block with `object_latched`; `axis` is set when it is an axis

    // A block replaces any of these four by declaring its own.

    // True when a call has nothing to do.
    static bool isIdle(const Instance& instance)
    {
        bool active = trigger(instance) | instance.Error | (instance.step != idleStep);
        visitOutputs(instance, [&](const bool& output) { active |= output; });
        return !active;
    }
    // Runs when the handshake outputs have been cleared, which every call does: the steps set what holds.
    void beforeSteps() {}
    // Runs before Error and ErrorID are set.
    void afterSteps() {}
    // Releases the locks that releaseLocks() does not know.
    void releaseOwnLocks() {}

    // Execute or Enable.
    static bool trigger(const Instance& instance)
    {
        if constexpr (VRD7_HAS(instance, Enable))
            return instance.Enable;
        else
            return instance.Execute;
    }

    // The trigger has fallen since start() and is set again.
    bool newEdge() const { return trigger(fb) && !fb.exec_mem; }

    // A block whose Axis is a master, such as a cam switch, works on the drive of its OutputAxis. One that latches
    // `output_axis_input` takes an OutputAxis of 0 for the master's own.
    AxisRef axisInput() const
    {
        if constexpr (VRD7_HAS(fb, output_axis_input))
            return fb.OutputAxis != nullptr ? fb.OutputAxis : fb.Axis;
        else if constexpr (VRD7_HAS(fb, OutputAxis))
            return fb.OutputAxis;
        else if constexpr (VRD7_HAS(fb, Axis))
            return fb.Axis;
        else
            return fb.Slave;
    }

    // Begins a command, in the idle step: notes the edge and latches the axis. False when the block has failed.
    bool start()
    {
        if constexpr (VRD7_HAS(fb, exec_mem))
            fb.exec_mem = trigger(fb);
        if constexpr (VRD7_HAS(fb, axis_latched))
            return latch(axisInput(), fb.axis_latched, axis);
        if constexpr (VRD7_HAS(fb, object_latched) && VRD7_HAS(fb, Axis))
            return latchObject(objectOf(fb.Axis, fb.object_latched));
        return true;
    }

    // As start(), for a block whose object is not given by an input, such as a trace. An empty object is one that the
    // library did not obtain.
    bool startOn(NcObjectView fixed)
    {
        if constexpr (VRD7_HAS(fb, exec_mem))
            fb.exec_mem = trigger(fb);
        return latchObject({fixed, fixed ? Error::none : Error::libraryInitFailed});
    }

    bool latchMaster(AxisRef reference) { return latch(reference, fb.master_latched, master); }

    // Whether the block may go on. If not, it waits for the axis' initialisation or has failed: return endCall.
    bool require(Check flags) { return flags == Check::sameAxis ? requireSameAxis() : require(check(flags)); }
    bool require(PairCheck flags) { return require(check(flags)); }
    bool require(CheckResult result)
    {
        if (result.error != Error::none)
            fail(result.error);
        return result.passed();
    }

    // Whether the axis has been initialised. If not, the block is Busy or has failed, without an event: return endCall.
    bool awaitInit()
    {
        fb.Busy = true;
        const CheckResult init = initDone(axis);
        if (init.error != Error::none)
            failQuietly(init.error);
        return init.passed();
    }

    // The bare result, for a block that has something to undo before it may fail.
    CheckResult check(Check flags) const { return CheckFunctSingle(checkedInputs(), flags); }
    CheckResult check(PairCheck flags) const { return CheckFunctMulti(checkedInputs(), flags); }

    // Ends the command with an error, which is also traced and entered into the axis. The call ends here, so that the
    // error shows even if the trigger has fallen.
    Next fail(Error error)
    {
        report(TraceEvent::blockError);
        return failQuietly(error);
    }

    Next failQuietly(Error error)
    {
        fb.int_ErrorID = error;
        fb.step = errorStep;
        return endCall;
    }

    // Another block has taken the axis.
    Next abort(Step ended, FbId takenBy)
    {
        if constexpr (VRD7_HAS(fb, int_aborted))
            fb.int_aborted = true;
        fb.CommandAborted = true;
        fb.Busy = false;
        report(TraceEvent::blockAborted);
        takenBy_ = takenBy;
        return nextCall(ended);
    }

    Next abort(Step ended) { return abort(ended, axis->move_owner); }

    // Goes on to a step, and tells the network trace that the command has been accepted.
    Next accept(Step next)
    {
        report(TraceEvent::blockDone);
        return next;
    }

    // The command is done.
    Next finish(Step ended)
    {
        if constexpr (VRD7_HAS(fb, int_done))
            fb.int_done = true;
        fb.Done = true;
        fb.Busy = false;
        return nextCall(ended);
    }

    // The step after finish() or abort(): shows the result until Execute falls or rises anew.
    Next holdResult()
    {
        if (!trigger(fb))
            return Step::idle;
        if constexpr (VRD7_HAS(fb, exec_mem))
            if (newEdge())
                return Step::idle;
        bool aborted = false;
        if constexpr (VRD7_HAS(fb, int_aborted))
            fb.CommandAborted = aborted = fb.int_aborted;
        if constexpr (VRD7_HAS(fb, Done))
            fb.Done = !aborted;
        return endCall;
    }

    // The error step: shows the error until the trigger falls.
    Next holdError() const { return trigger(fb) ? endCall : Next{Step::idle}; }

    void clearError() { fb.int_ErrorID = Error::none; }

    // Notes the event of this call. TraceEvent::blockDone says that the command was accepted, or is done.
    void report(TraceEvent event) { event_ = event; }

    bool isNetworkLost() const { return (axis && axis.isLost()) || (master && master.isLost()); }

    // Fails a working block, without an event, when its drive has left the network. False when it did.
    bool checkNWStatus()
    {
        if (!isNetworkLost() || !(isWorking() || fb.int_ErrorID == Error::communicationLost))
            return true;
        failQuietly(Error::communicationLost);
        return false;
    }

    // Releases whatever the instance still holds. The frame does so when the block fails, is aborted or becomes idle.
    void releaseLocks()
    {
        [[maybe_unused]] const AxisView sender = master ? master : axis;
        if constexpr (VRD7_HAS(fb, list_ticket))
            release(
                axis, fb.list_ticket, [](AxisView of) -> auto& { return of->lockMcObjParArray; });
        if constexpr (VRD7_HAS(fb, master_list_ticket))
            release(
                sender, fb.master_list_ticket, [](AxisView of) -> auto& { return of->lockMcObjParArray; });
        if constexpr (VRD7_HAS(fb, data_ticket))
            release(
                axis, fb.data_ticket, [](AxisView of) -> auto& { return of.channel().lockCyclData; });
        if constexpr (VRD7_HAS(fb, setup_ticket))
            release(
                axis, fb.setup_ticket, [](AxisView of) -> auto& { return of->setup_sema; });
        if constexpr (VRD7_HAS(fb, transfer_ticket))
            release(
                axis, fb.transfer_ticket, [](AxisView of) -> auto& { return of->datbl_sema; });
        if constexpr (VRD7_HAS(fb, send_ticket))
            release(
                sender, fb.send_ticket, [](AxisView of) -> auto& { return of.lockPositionSend(); });
        if constexpr (VRD7_HAS(fb, receive_ticket))
            release(
                axis, fb.receive_ticket, [](AxisView of) -> auto& { return of.lockPositionReceive(); });
        if constexpr (VRD7_HAS(fb, trace_ticket))
            if (KeyedLock* const lock = object ? object.traceLock() : nullptr; lock != nullptr)
                lock->release(fb.trace_ticket);
    }

    // One call of the block B, which derives from this.
    template <typename B>
    [[gnu::noinline]] static void call(Instance& instance, FbId fbId)
    {
        static_assert(std::is_same_v<typename B::Step, Step>);
        B block{{instance, fbId}};
        const bool linked = block.findAxes();
        if constexpr (requires { B::fixedObject(fbId); })
            block.object = B::fixedObject(fbId);
        if constexpr (B::networkCheck == NetworkCheck::beforeSteps)
            block.checkNWStatus();
        block.beginCall();
        block.beforeSteps();
        if (linked)
            runSteps(block);
        if constexpr (B::networkCheck == NetworkCheck::afterSteps)
            if (block.event_ != TraceEvent::blockAborted)
                block.checkNWStatus();
        if (instance.step == errorStep || block.event_ == TraceEvent::blockAborted)
            releaseAll(block);
        block.afterSteps();
        block.concludeCall();
    }

private:
    static constexpr TraceEvent noEvent{};
    static constexpr int mostStepsInACall = 32;

    template <typename B>
    static void runSteps(B& block)
    {
        for (int count = 0; count < mostStepsInACall; ++count) {
            if (block.fb.step == idleStep) {
                releaseAll(block);
                block.forgetResult();
            }
            const Next next = block.run(static_cast<Step>(block.fb.step));
            if (next.changesStep)
                block.fb.step = next.step;
            if (!next.runsNow)
                return;
        }
    }

    template <typename B>
    static void releaseAll(B& block)
    {
        block.releaseLocks();
        block.releaseOwnLocks();
        block.withdrawClaim();
    }

    // A block that claimed the axis ahead of its lists and ends before one went out leaves nothing behind that another
    // block must reckon with. Should the record be busy, a later call of the error or the idle step withdraws it.
    void withdrawClaim()
    {
        if constexpr (VRD7_HAS(fb, move_no)) {
            if (!axis)
                return;
            const LockGuard record{axis->lockMcObj};
            if (record)
                axis.withdraw(id, fb.move_no);
        }
    }

    template <typename LockOf>
    static void release(AxisView of, Ticket& ticket, LockOf lockOf)
    {
        if (ticket != Ticket::none && of)
            lockOf(of).release(ticket);
        ticket = Ticket::none;
    }

    // The outputs that every call clears, and an error too.
    template <typename I, typename Visit>
    static void visitOutputs(I& instance, Visit visit)
    {
        visitWorkingOutputs(instance, visit);
        if constexpr (VRD7_HAS(instance, Done))
            visit(instance.Done);
        if constexpr (VRD7_HAS(instance, Valid))
            visit(instance.Valid);
        if constexpr (VRD7_HAS(instance, InVelocity))
            visit(instance.InVelocity);
        if constexpr (VRD7_HAS(instance, InSync))
            visit(instance.InSync);
        if constexpr (VRD7_HAS(instance, InGear))
            visit(instance.InGear);
        if constexpr (VRD7_HAS(instance, StartSync))
            visit(instance.StartSync);
        if constexpr (VRD7_HAS(instance, EndOfProfile))
            visit(instance.EndOfProfile);
        if constexpr (VRD7_HAS(instance, CommandAborted))
            visit(instance.CommandAborted);
    }

    // Those of them that say that the block depends on its drive.
    template <typename I, typename Visit>
    static void visitWorkingOutputs(I& instance, Visit visit)
    {
        if constexpr (VRD7_HAS(instance, Busy))
            visit(instance.Busy);
        if constexpr (VRD7_HAS(instance, Active))
            visit(instance.Active);
        if constexpr (VRD7_HAS(instance, Enabled))
            visit(instance.Enabled);
    }

    bool isWorking() const
    {
        bool working = false;
        visitWorkingOutputs(fb, [&](const bool& output) { working |= output; });
        return working;
    }

    void clearOutputs()
    {
        visitOutputs(fb, [](bool& output) { output = false; });
    }

    bool latchObject(ObjectResult result)
    {
        if (!require(CheckResult{result.error}))
            return false;
        object = result.object;
        if constexpr (VRD7_HAS(fb, object_latched))
            fb.object_latched = object.record();
        axis = object.axis();
        return true;
    }

    bool latch(AxisRef reference, AxisRef& latched, AxisView& view)
    {
        if (!require(CheckResult{axisValid(reference, latched)}))
            return false;
        latched = reference;
        view = AxisView::of(reference);
        return true;
    }

    bool requireSameAxis()
    {
        bool same = false;
        if constexpr (VRD7_HAS(fb, object_latched))
            same = axisInput().bits() == object.reference();
        else
            same = axisInput() == fb.axis_latched;
        if (same)
            return true;
        fail(Error::axisChanged);
        return false;
    }

    CheckFunctRec checkedInputs() const
    {
        CheckFunctRec inputs{.axis = axisInput()};
        if constexpr (VRD7_HAS(fb, axis_latched))
            inputs.axis_latched = fb.axis_latched;
        else
            inputs.axis_latched = axis ? &axis.user() : nullptr;
        if constexpr (VRD7_HAS(fb, master_latched)) {
            if constexpr (VRD7_HAS(fb, OutputAxis))
                inputs.master = fb.Axis;
            else
                inputs.master = fb.Master;
            inputs.master_latched = fb.master_latched;
        }
        if constexpr (VRD7_HAS(fb, master_par_id_latched)) {
            inputs.master_par_id = fb.MasterParID;
            inputs.master_par_id_latched = fb.master_par_id_latched;
        }
        if constexpr (VRD7_HAS(fb, send_idx))
            inputs.chan_idx = fb.send_idx;
        return inputs;
    }

    // False when the block has failed because the program has overwritten a latched axis.
    bool findAxes()
    {
        bool linked = true;
        if constexpr (VRD7_HAS(fb, axis_latched))
            linked = find(fb.axis_latched, axis);
        if constexpr (VRD7_HAS(fb, master_latched))
            linked = find(fb.master_latched, master) && linked;
        if constexpr (VRD7_HAS(fb, object_latched))
            linked = findObject();
        if (linked || fb.step == idleStep) [[likely]]
            return true;
        fail(Error::axisStructureInvalid);
        return false;
    }

    bool findObject()
    {
        object = NcObjectView::of(fb.object_latched);
        axis = object.axis();
        if (object || fb.object_latched == nullptr) [[likely]]
            return true;
        fb.object_latched = nullptr;
        return false;
    }

    static bool find(AxisRef& latched, AxisView& view)
    {
        view = AxisView::of(latched);
        if (view || latched == nullptr) [[likely]]
            return true;
        latched = nullptr;
        return false;
    }

    void beginCall()
    {
        if constexpr (VRD7_HAS(fb, exec_mem))
            fb.exec_mem = fb.exec_mem && trigger(fb);
        clearOutputs();
    }

    void forgetResult()
    {
        clearError();
        if constexpr (VRD7_HAS(fb, int_done))
            fb.int_done = false;
        if constexpr (VRD7_HAS(fb, int_aborted))
            fb.int_aborted = false;
    }

    void concludeCall()
    {
        if (event_ != noEvent) {
            NetTraceInfoRec info{.event = event_, .fb_id = id, .error = fb.int_ErrorID, .taken_by = takenBy_};
            if constexpr (VRD7_HAS(fb, axis_latched))
                info.axis = fb.axis_latched;
            if constexpr (VRD7_HAS(fb, object_latched))
                info.axis = fb.object_latched;
            if constexpr (!VRD7_HAS(fb, axis_latched) && !VRD7_HAS(fb, object_latched))
                info.axis = object ? object.record() : nullptr;
            writeNetTraceInfo(info);
        }
        fb.ErrorID = fb.int_ErrorID;
        fb.Error = fb.int_ErrorID != Error::none;
        if constexpr (VRD7_HAS(fb, int_error))
            fb.int_error = fb.Error;
        if (fb.Error)
            clearOutputs();
    }

    TraceEvent event_ = noEvent;
    FbId takenBy_ = FbId::none;
};

namespace detail {
enum class AnyStep : u8 { idle = idleStep, error = errorStep };
}

// For the exported function of a block that runs through an engine: whether the call has nothing to do.
template <typename Instance>
bool isIdleInstance(const Instance& instance)
{
    return Block<Instance, detail::AnyStep>::isIdle(instance);
}

// The body of a block's exported function.
template <typename B>
void callBlock(typename B::Instance& instance, FbId id)
{
    if (!B::isIdle(instance))
        B::template call<B>(instance, id);
}

} // namespace vrd7::mc
