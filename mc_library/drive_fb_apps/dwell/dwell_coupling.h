// The dwell cam couplings: a program of the slave's cam automat that runs a movement, dwells while the master covers a
// distance, and runs the movement again, until an exit leads the slave out. Function blocks in the slave's drive turn
// the start and exit requests into events of the automat, so that the block only writes requests, while the drive
// decides when they take effect.
//
// One step machine serves both blocks. A block derives from DwellCoupling and adds
//     Error latchInputs()                     its inputs in drive units, at the start and on each edge of Update
//     Next setUpReads()                       the automat's values that its status outputs take
//     std::array<ZknClaim, n> claims()        the instances of its network, or claimNetwork() for all of the claim
//     void addNetwork(ListBuilder&)           the network, and its wiring that may change
//     void markCreated()
//     void addEventSources(AutomatList&)      the network's results that raise the automat's events
//     void addStates(AutomatList&)            the program's states 1 to 4
//     void addChanges(AutomatList&)           what an update changes in them, and in the network
//     bool isInCam(u8 state)
//     DriveFb requests()                      the VAR instance that holds the requests
// A block whose program differs in more gives its own addProgram(), and its own run() with further steps of an enum
// that has those of DwellStep under their names, on the steps here.
#pragma once

#include "mc_library/core/resources/drive_fb.h"
#include "mc_library/sync_motion/coupling/coupling.h"
#include "shared/actions.h"

#include <vrd7/coupling.h>

#include <cmath>

namespace vrd7::mc {

enum class DwellStep : u8 {
    idle,
    claim,
    link = firstLinkStep,
    setUpReads = lastLinkStep + 1,
    network,
    awaitNetwork,
    program,
    awaitList,
    engaged,
    running,
    signal,
    awaitSignal,
    update,
    ended,
    stop = firstStopStep,
    error = errorStep
};

namespace dwell {

// The states of the program.
constexpr u8 waiting = 0;
constexpr u8 leadIn = 1;
constexpr u8 dwelling = 2;
constexpr u8 moving = 3;
constexpr u8 leadOut = 4;

constexpr AutomatUse automat{.states = 5, .functionMode = 2};

// What the automat is told of the functions of the network.
constexpr u8 startWhenSignalled = 1; // the start event waits for the signal of the first event parameter
constexpr u8 camOfProfile = 0;       // the cam type of a state that runs its cam, not a compensation

// The events that the network raises, by the parameters that the program names as their sources.
using enum AutEventType;
using enum AutEventAttribute;
inline constexpr AutEventType started = parameter1;
inline constexpr AutEventType exitWhileWaiting = parameter2;
inline constexpr AutEventType exitRequested = parameter3;
inline constexpr AutEventType exitAtPosition = parameter4;

// The modes of the drive's instances, as the network uses them.
constexpr u16 arithDifference = 2;
constexpr u16 cmpGreater = 4;
constexpr u16 cmpNotLess = 6;
constexpr u16 muxSelect = 1;
constexpr u16 evwrOnRise = 2;
constexpr u8 muxStates = 3; // the selector's highest value: the automat's states up to 3

} // namespace dwell

template <typename Derived, typename Record, typename Steps = DwellStep>
struct DwellCoupling : Coupling<Record, Steps> {
    using Base = Coupling<Record, Steps>;
    using Base::Base, Base::fb, Base::id, Base::axis, Base::master, Base::endCall;
    using typename Base::Step, typename Base::Next;

    Next run(Step step)
    {
        if (isLinkStep(step))
            return this->link(Step::setUpReads);
        if (StopSteps::contains(step))
            return halt();
        switch (step) {
        case Step::idle: return begin();
        case Step::claim: return claimSlave();
        case Step::setUpReads: return self().setUpReads();
        case Step::network: return network();
        case Step::awaitNetwork: return awaitNetwork();
        case Step::program: return program();
        case Step::awaitList:
            return this->awaitList(
                coupled, [this] { return failedList(); }, Step::engaged);
        case Step::engaged: return engaged();
        case Step::running: return running();
        case Step::signal: return signal();
        case Step::awaitSignal:
            return this->awaitList(
                coupled, [this] { return failedList(); }, Step::running);
        case Step::update: return update();
        case Step::ended: return ended();
        case Step::error: return this->holdError();
        default: return endCall;
        }
    }

    // The status outputs follow the automat while the block has the slave.
    void afterSteps()
    {
        const bool failed = fb.step == errorStep || fb.int_ErrorID != Error::none;
        if (failed || fb.CommandAborted)
            fb.int_active = fb.UpdateDone = false;
        const bool follows = fb.int_active && fb.reads_valid;
        const u8 state = follows ? this->automatState() : dwell::waiting;
        fb.int_in_cam = follows && self().isInCam(state);
        fb.int_in_dwell = follows && state == dwell::dwelling;
        fb.int_in_sync = fb.int_in_cam || fb.int_in_dwell;
        fb.int_busy = fb.Busy;
        fb.Active = fb.int_active;
        fb.InSync = fb.int_in_sync;
        fb.InCam = fb.int_in_cam;
        fb.InDwell = fb.int_in_dwell;
    }

protected:
    // What must hold while a list of the running coupling is under way, and what it leaves.
    static constexpr CouplingAnswer coupled{stillLinked, AxisState::synchronizedMotion, Error::driveError};
    // The program leads the slave back to its waiting state after each exit: the automat runs until the block halts
    // it, also while the slave dwells.
    static constexpr bool runsUntilHalted = true;

    Derived& self() { return static_cast<Derived&>(*this); }

    // Master values add half an increment and are cut toward zero, whatever their sign.
    std::optional<i32> cutMaster(f32 value) const
    {
        if (!this->followed().isAxis())
            return truncated<i32>(value + 0.5F);
        const ModuloRec& units = master->modulo;
        return truncated<i32>((value + units.half_inv_units) * static_cast<f32>(units.units));
    }

    // Slave values, and those master values that do likewise, are rounded half away from zero.
    std::optional<i32> roundSlave(f32 value) const { return axis->modulo.toDrive(value); }
    std::optional<i32> roundMaster(f32 value) const { return this->followed().toDrive(value); }

    // Latches all or nothing.
    template <std::size_t n>
    static Error latchAll(const std::optional<i32> (&values)[n], i32* const (&into)[n])
    {
        for (const std::optional<i32>& value : values)
            if (!value)
                return Error::invalidInput;
        for (std::size_t k = 0; k < n; ++k)
            *into[k] = *values[k];
        return Error::none;
    }

    // The inputs that both blocks have. The speed goes to the drive as it is, so it must stay a number in drive units.
    Error latchCommonInputs()
    {
        const f32 masterMaxSpeed = this->followed().rateToDrive(fb.MasterMaxVelocity);
        if (!std::isfinite(masterMaxSpeed))
            return Error::invalidInput;
        fb.master_max_speed = masterMaxSpeed;
        fb.start_par_id = fb.StartParID;
        fb.exit_par_id = fb.ExitParID;
        return Error::none;
    }

    // Where the network takes the requests from a parameter, or from a variable that nothing writes.
    ParId startSource() const { return fb.start_par_id != ParId::none ? fb.start_par_id : idleSource(); }
    ParId exitSource() const { return fb.exit_par_id != ParId::none ? fb.exit_par_id : idleSource(); }

    // The next state of a movement's end.
    u8 afterMovement() const { return fb.dwell_distance == 0 ? dwell::moving : dwell::dwelling; }
    i32 dwellFactor() const { return std::max(fb.dwell_distance, 1); }

    DriveFb instance(ZknType type, u16 first, u8 k = 0) const { return {axis, type, static_cast<unsigned>(first + k)}; }

    // The steps of the dwell cams, which a block with a run() of its own takes as they are.
    const Derived& self() const { return static_cast<const Derived&>(*this); }
    ParId idleSource() const { return self().requests()[ParId::var2I32]; }

    ClaimResult claimNetwork()
    {
        const auto claims = self().claims();
        return claimInstances(axis, claims);
    }

    // The step after the network: the dwell cams have their reads set up before it.
    static constexpr Step afterNetwork() { return Step::program; }

    Next begin()
    {
        fb.int_active = fb.reads_valid = fb.UpdateDone = false;
        fb.update_mem = fb.start_mem = fb.exit_mem = fb.start_sent = fb.exit_sent = false;
        if (!fb.Enable || !this->startPair())
            return endCall;
        if (!this->require(CheckResult{self().latchInputs()}))
            return endCall;
        if (axis.isIn(AxisState::synchronizedMotion))
            return this->fail(Error::movementNotAllowed);
        return Step::claim;
    }

    Next claimSlave()
    {
        const auto standing = [](AxisState state) { return state == AxisState::standstill; };
        return this->claim(standing, AxisState::synchronizedMotion, fb.master_max_speed, Step::link);
    }

    // The instances are the drive's until it restarts: a later switch-on finds them, and sends only what differs.
    Next network()
    {
        if (const auto obstacle = this->obstacleToStart())
            return *obstacle;
        if (!fb.Enable)
            return Step::stop;
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const ClaimResult claimed = self().claimNetwork();
        if (claimed.outcome == ClaimOutcome::busy)
            return endCall;
        if (claimed.outcome == ClaimOutcome::refused)
            return this->fail(claimed.error);
        self().addNetwork(list);
        axis->coupling.master = fb.master_latched;
        if (list.size() == 0)
            return nextCall(Derived::afterNetwork());
        return list.send(id, {.movement = true, .reserved = true}) ? nextCall(Step::awaitNetwork) : endCall;
    }

    // The list cannot be called back: a check that fails meanwhile waits for its end.
    Next awaitNetwork()
    {
        fb.Busy = true;
        fb.deferred_error = this->deferredErrorOr(this->check(samePair).error);
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::refused: return this->hasDeferredError() ? this->fail(fb.deferred_error) : this->loseSlave();
        case ListOutcome::failed: this->giveUpSlave(); return this->fail(this->deferredErrorOr(Error::invalidInput));
        case ListOutcome::done: break;
        }
        self().markCreated();
        return this->hasDeferredError() ? this->fail(fb.deferred_error) : Next{Derived::afterNetwork()};
    }

    Next program()
    {
        fb.reads_valid = true;
        if (!fb.Enable)
            return Step::idle;
        if (const auto obstacle = this->obstacleToStart())
            return *obstacle;
        AutomatList list{axis, fb.list_ticket};
        if (!list || !self().addProgram(list))
            return endCall;
        return this->send(list, automatStart, AxisState::synchronizedMotion, Step::awaitList);
    }

    // False: try again in the next call.
    bool addProgram(AutomatList& list)
    {
        if (!list.beginProgram(id, dwell::automat))
            return false;
        list.follow(linkedParId(*this));
        const MasterView followed = this->followed();
        list.common({aut::masterStart(followed.startPosition(wrappingSub(fb.master_start, fb.lead_in_master))),
                     aut::startMode(dwell::startWhenSignalled), aut::startInterval(followed.startInterval()),
                     aut::maxMasterSpeed(followed.maxSpeedForAutomat(fb.master_max_speed))});
        self().addEventSources(list);
        list.waitingState({{.type = dwell::started, .action = aut::applyChange, .next = dwell::leadIn},
                           {.type = dwell::startPosition, .next = dwell::waiting},
                           {.type = dwell::exitWhileWaiting, .attribute = dwell::atStateEnd, .next = dwell::waiting}});
        self().addStates(list);
        list.command(ncSTART);
        return true;
    }

    // A list that the drive did not take: a start gives the slave back, and the coupling in force is stopped.
    Next failedList()
    {
        if (!fb.int_active)
            this->giveUpSlave();
        return this->failAfterStop(this->deferredErrorOr(Error::invalidInput));
    }

    Next engaged()
    {
        fb.int_active = true;
        fb.dwell_in_force = fb.dwell_distance;
        if (fb.update_mem)
            fb.UpdateDone = true;
        return Step::running;
    }

    // One list a call. Start and Exit go out in one list, and with an update that rises with them in its list, so that
    // an edge of one call is not lost behind the update.
    Next running()
    {
        fb.Busy = true;
        if (!fb.Enable) {
            fb.int_active = fb.update_mem = fb.UpdateDone = false;
            return Step::stop;
        }
        if (const auto end = this->endOfCoupling(stillLinked, runsUntilHalted))
            return *end;
        fb.int_active = true;
        std::optional<Step> chosen;
        if (fb.Update && !fb.update_mem) {
            fb.update_mem = true;
            if (const Error error = self().latchInputs(); error != Error::none)
                return this->failAfterStop(error);
            chosen = Step::update;
        }
        if (fb.Start && !fb.start_mem) {
            fb.start_mem = true;
            fb.start_sent = false;
            chosen = chosen.value_or(Step::signal);
        }
        if (fb.Exit && !fb.exit_mem) {
            fb.exit_mem = true;
            fb.exit_sent = false;
            chosen = chosen.value_or(Step::signal);
        }
        fb.start_mem = fb.start_mem && fb.Start;
        fb.exit_mem = fb.exit_mem && fb.Exit;
        if (!fb.Update)
            fb.update_mem = fb.UpdateDone = false;
        return chosen ? Next{*chosen} : endCall;
    }

    // Writes the requests into the network's variables; the drive takes them when its events come. A call that only
    // retries them watches the coupling as the running step does.
    Next signal()
    {
        fb.int_active = true;
        if (const auto end = this->endOfCoupling(stillLinked, runsUntilHalted))
            return *end;
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        // Another block that is taking the slave over has changed its state already.
        if (!axis.isClaimedBy(id, fb.move_no))
            return this->loseSlave();
        const std::optional<Requests> requests = addRequests(list);
        if (!requests)
            return this->fail(Error::couplingActive);
        if (list.size() == 0)
            return Step::running;
        if (!list.send(id, {.movement = true, .reserved = true}))
            return endCall;
        requests->markSent(fb);
        return nextCall(Step::awaitSignal);
    }

    // The requests of Start and Exit that have not gone out, once each edge.
    struct Requests {
        bool start = false;
        bool exit = false;

        // When the list that carries them has been accepted.
        void markSent(Record& record) const
        {
            record.start_sent = record.start_sent || start;
            record.exit_sent = record.exit_sent || exit;
        }
    };

    // Nothing: the slave is not coupled, so there is nothing to start or to leave.
    std::optional<Requests> addRequests(ListBuilder& list) const
    {
        const Requests requests{.start = fb.start_mem && !fb.start_sent, .exit = fb.exit_mem && !fb.exit_sent};
        if (!requests.start && !requests.exit)
            return requests;
        if (!axis.isIn(AxisState::synchronizedMotion))
            return std::nullopt;
        const DriveFb variables = self().requests();
        if (requests.start)
            list.add(variables[ParId::var0I16], i16{1});
        if (requests.exit)
            list.add(variables[ParId::var0I32], i32{1});
        return requests;
    }

    // On the fly. The lock holds the changes until a transition, or with no dwell until the lock opens. The requests
    // that rose with the update follow the change in its list.
    Next update()
    {
        if (const auto obstacle = this->obstacleToChange())
            return *obstacle;
        AutomatList list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        this->noteMasterSpeed(fb.master_max_speed);
        list.beginOnlineChange(fb.dwell_in_force > 0 ? AutParLock::onTransition : AutParLock::onUnlock);
        list.common({aut::maxMasterSpeed(this->followed().maxSpeedForAutomat(fb.master_max_speed))});
        self().addChanges(list);
        const bool changes = list.size() != 0;
        if (!changes)
            fb.UpdateDone = fb.update_mem;
        const std::optional<Requests> requests = addRequests(list);
        if (!requests)
            return this->fail(Error::couplingActive);
        if (list.size() == 0)
            return Step::running;
        const Next sent = this->send(list, {.movement = true, .reserved = true}, AxisState::synchronizedMotion,
                                     changes ? Step::awaitList : Step::awaitSignal);
        if (sent.changesStep)
            requests->markSent(fb);
        return sent;
    }

    Next ended()
    {
        fb.int_active = false;
        if (!fb.Enable)
            return Step::idle;
        fb.CommandAborted = true;
        return endCall;
    }

    // The halt takes back the requests that the drive has not yet acted on. Busy stays while the slave moves; an update
    // that was done ends with the coupling.
    Next halt()
    {
        fb.Busy = true;
        fb.int_active = fb.UpdateDone = false;
        this->stopsFirst();
        const DriveFb requests = self().requests();
        const FbEntry resets[] = {{requests[ParId::var0I16], i16{0}}, {requests[ParId::var0I32], i32{0}}};
        const StopAnswer answer = StopCoupling({axis, StopStep{fb.step}, fb.list_ticket, fb.move_no, resets}, id);
        switch (answer.result) {
        case StopResult::busy: return nextCall(StopSteps::in<Step>(answer.next));
        // A stop must not be lost: the halt goes out again while the block's coupling still moves the slave, and the
        // refusal is reported once the slave stands, unless an earlier error is.
        case StopResult::failed:
            fb.deferred_error = this->deferredErrorOr(Error::driveError);
            return nextCall(StopSteps::in<Step>(StopStep::sendHalt));
        case StopResult::stopped: break;
        }
        if (this->hasDeferredError())
            return this->fail(fb.deferred_error);
        return answer.refused ? this->loseSlave() : Next{Step::idle};
    }
};

} // namespace vrd7::mc
