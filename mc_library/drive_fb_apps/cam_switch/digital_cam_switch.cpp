// MC_DigitalCamSwitch: a CAMCON instance on the output drive compares the master's position with the cams, LOGIC gates
// its output by the enable mask that a VAR instance holds, and the digital output follows LOGIC's result. Of the
// CAMCON's five records one is active; new cams go into another, which then becomes active. Once the network list has
// been taken, the CAMCON switches, and every end of the block goes through the switch-off.
#include "mc_library/core/cyclic/setup.h"
#include "mc_library/core/cyclic/slots.h"
#include "mc_library/drive_fb_apps/cam_switch/cam_switch.h"
#include "mc_library/drive_fb_apps/way_out.h"
#include "mc_library/drive_services/network/master_link.h"
#include "mc_library/drive_services/values/digital_address.h"

#include <vrd7/cam_switch.h>

#include <cmath>

namespace vrd7::mc {
namespace {

// A start runs from idle through awaitInit and the link steps to network, awaitNetwork, setUpRead
// and running. From running, a changed mask goes through sendMask and back by awaitNetwork, while
// new cams or options go through sendUpdate and awaitUpdate. setUpRead has a lower number than
// network but runs after it, which matters wherever steps are compared by number.
enum class CamSwitchStep : u8 {
    idle = 0,
    awaitInit = 1,
    link = firstLinkStep,
    setUpRead = 6,
    network = 9,
    awaitNetwork = 10,
    running = 11,
    sendMask = 12,
    sendUpdate = 15,
    awaitUpdate = 16,
    leave = firstWayOutStep,
    error = errorStep
};

// run() picks out the link steps as a range before its switch, so a setUpRead inside that range
// would be taken for a link step and never set up the read.
static_assert(lastLinkStep < raw(CamSwitchStep::setUpRead));

constexpr u8 camCount = 16;
// Both are values of the CAMCON's mode parameter: the network list writes stopped before it
// configures the instance and running as its last entry.
constexpr u16 running = 2;
constexpr u16 stopped = 0;
constexpr u16 logicAnd = 8;
constexpr f32 msPerSecond = 1000.0F;

constexpr PairCheck bothAxes =
    PairCheck::sameMaster | PairCheck::sameSlave | PairCheck::masterInitialised | PairCheck::slaveInitialised;

// The next record to write new cams into: never the one in force.
constexpr u8 nextRecord(u8 written, u8 active)
{
    // Records 0 to 3 are used in turn, and record 4 is only the way round an active record 3.
    // Written 0 and active 0 give 1; written 3 and active 3 give 0; written 2 and active 3 give 3
    // at first and so 4. Written 4 starts again at 0.
    constexpr u8 lastOfTheCycle = 3;
    u8 next = written >= lastOfTheCycle ? 0 : static_cast<u8>(written + 1);
    if (next == active)
        ++next;
    return next;
}

// What must outlast a call is kept in fb: the step, the claimed slots and the latched inputs.
// Lists are built from the latched copies, so a list that could not be sent is built again with
// the same values even if the inputs have changed since.
struct DigitalCamSwitch : Block<MC_DigitalCamSwitch_typ, CamSwitchStep> {
    // A lost output drive cannot take the switch-off; a lost master leaves the output drive switching over a position
    // that no longer comes, so the block switches it off.
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock;

    Next run(Step step)
    {
        // int_busy is Busy as the previous call left it, so a lost axis is looked for here only
        // once the block has been at work.
        const bool working = fb.int_busy && step != Step::idle && step != Step::error;
        if (working && axis.isLost())
            return failQuietly(Error::communicationLost);
        if (working && master.isLost() && !isLeaving(step)) {
            // Until the network list has gone out there is nothing on the output drive to switch
            // off, so the block can fail without the way out.
            if (!hasChangedDrive(step))
                return failQuietly(Error::communicationLost);
            if (step == Step::setUpRead)
                return giveUp(Error::communicationLost);
            if (step != Step::awaitNetwork && step != Step::awaitUpdate)
                return leaveBy(*this, Step::error, Error::communicationLost);
            // The list under way ends first.
            if (fb.deferred == Error::none)
                fb.deferred = Error::communicationLost;
        }
        fb.Busy = step != Step::idle && step != Step::error;
        // Link steps and leaving steps are recognised by these tests and not by cases of the
        // switch, so both have to be handled before it.
        if (isLinkStep(step))
            return require(bothAxes) ? linkMaster() : waitInLink(*this);
        if (isLeaving(step))
            return runWayOut(*this, step);
        switch (step) {
        case Step::idle: return fb.Enable ? begin() : endCall;
        case Step::awaitInit: return awaitAxes();
        case Step::setUpRead: return setUpRead();
        // A falling Enable can still go straight to idle here, as the network list has not been
        // sent. From awaitNetwork on, the fall is noticed by watch(), which leaves through the
        // switch-off.
        case Step::network: return fb.Enable ? sendNetwork() : Next{Step::idle};
        case Step::awaitNetwork: return awaitList(Step::awaitNetwork);
        case Step::running: return watch();
        case Step::sendMask: return sendMask();
        case Step::sendUpdate: return sendUpdate();
        case Step::awaitUpdate: return awaitList(Step::awaitUpdate);
        case Step::error: return holdError();
        default: return endCall;
        }
    }

    void afterSteps()
    {
        // Whichever way the block came to idle or error, its status outputs are cleared here, so
        // the failing paths need not do it themselves.
        if (fb.step == raw(Step::idle) || fb.step == raw(Step::error))
            fb.InOperation = fb.SwitchesUpdated = fb.TrackOptionsUpdated = false;
        fb.int_busy = fb.Busy;
    }

    // The way out: the switch-off list.
    WayOutState<u8> wayOut() { return {fb.deferred, fb.after}; }
    static ListOptions wayOutOptions() { return {.reserved = true}; }

    // After a restart of the drive that has cleared the pools there is nothing to switch off: the drive has no
    // instances, nor the output's link.
    void addWayOut(ListBuilder& list) const
    {
        if (!holdsCamcon())
            return;
        // The one follower is the digital output's source, which the network list led to LOGIC's
        // result. It is named by the latched unit and number, because the inputs may name another
        // output by now.
        addCamSwitchOff(list, camcon(), {outputSource(fb.unit_latched, fb.number_latched)});
    }

    void leftDrive() { fb.InOperation = fb.created = false; }

private:
    static bool hasChangedDrive(Step step)
    {
        // setUpRead is named on its own because its number, 6, lies below awaitNetwork's 10
        // although the network is already on the drive by then. The step network itself does not
        // count: its list is still to be sent.
        return step == Step::setUpRead || (raw(step) >= raw(Step::awaitNetwork) && step != Step::error);
    }

    // The claim is still this block's: a restart of the drive clears the pools.
    bool holdsCamcon() const
    {
        const ZknResource* const table = SelectZknResource(axis, ZknType::camcon);
        // A tag of 0 counts as no claim, so a zero entry in the table cannot match it. Tag and
        // block id must both fit before the switch-off touches the slot.
        return table != nullptr && fb.owner_tag != 0 && table->tag[fb.camcon_slot] == fb.owner_tag &&
               table->fb_id[fb.camcon_slot] == id;
    }

    Next begin()
    {
        fb.Busy = true;
        // switches_to_send marks cams that are latched but not yet in a list, and switches_pending
        // marks cams that are sent but not yet reported in force.
        fb.created = fb.switches_pending = fb.switches_to_send = fb.options_pending = false;
        fb.InOperation = fb.SwitchesUpdated = fb.TrackOptionsUpdated = false;
        fb.deferred = Error::none;
        // The network list fills and selects record 0, so the first update, with 0 written and 0
        // active, goes into record 1.
        fb.active_record = fb.record_written = 0;
        if (!start() || !latchMaster(fb.Axis))
            return endCall;
        // The copy is made before the checks, so what is checked is what the network list later
        // sends.
        fb.switches_latched = fb.Switches;
        const std::optional<u8> unit = digitalUnit(axis, false, fb.OutputGroup, fb.OutputNumber);
        // The interval too, before the master is asked to send its position.
        if (!unit || !reachesDriveFinite(fb.switches_latched) || !reachesDriveFinite(fb.Hysteresis) ||
            !placeCams(master->modulo, fb.switches_latched.Interval))
            return fail(Error::invalidInput);
        fb.unit_latched = *unit;
        fb.number_latched = fb.OutputNumber;
        takeOptions();
        fb.mask_latched = fb.EnableMask;
        // Update inputs that are already set at the start count as served. They must fall and rise
        // again before watch() takes them as a command.
        fb.update_mem = fb.UpdateSwitches;
        fb.options_mem = fb.UpdateTrackOptions;
        return Step::awaitInit;
    }

    Next awaitAxes()
    {
        if (!fb.Enable)
            return Step::idle;
        const CheckResult masterInit = initDone(master);
        if (masterInit.error != Error::none)
            return fail(masterInit.error);
        if (!awaitInit() || !masterInit.passed())
            return endCall;
        return Step::link;
    }

    Next linkMaster()
    {
        MasterSendReq request{.master = fb.master_latched, .slave = fb.axis_latched};
        return afterLink(runLink(*this, request), Step::network);
    }

    // The three claims and the whole network, whose create entries go out every time.
    Next sendNetwork()
    {
        if (!require(bothAxes))
            return endCall;
        // begin() only tested that the interval fits. The placement that goes out is worked out
        // here from the master's modulo data as it stands now.
        const std::optional<CamPlacement> placement = placeCams(master->modulo, fb.switches_latched.Interval);
        if (!placement)
            return fail(Error::invalidInput);
        // Without the list the step stays as it is and the next call tries again; nothing has been
        // claimed or changed up to here.
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const ZknOwner owner{id, &fb.owner_tag};
        const ZknClaim claims[] = {{ZknType::camcon, 1, owner, &fb.camcon_slot},
                                   {ZknType::logic, 1, owner, &fb.logic_slot},
                                   {ZknType::var, 1, owner, &fb.var_slot}};
        const ClaimResult claim = claimInstances(axis, claims);
        if (claim.outcome == ClaimOutcome::busy)
            return endCall;
        if (claim.outcome == ClaimOutcome::refused)
            return fail(claim.error);
        // Kept for later updates: sendUpdate() sets the select mode to 0 while it writes and then
        // needs this value to select the new record.
        fb.select_mode = placement->selectMode;

        const DriveFb cam = camcon();
        const DriveFb gate = logic();
        const DriveFb mask = variable();
        cam.createAnyway(list, ParId::camconMode);
        gate.createAnyway(list, ParId::logicMode);
        mask.createAnyway(list, ParId::var0I32);
        addOutputConfiguration(list, axis, fb.unit_latched, fb.number_latched);
        // The signal runs from the CAMCON's output into LOGIC's first input, from the VAR value
        // into its second, and from LOGIC's result to the digital output. A later change of the
        // mask therefore needs just one new VAR value.
        list.add(outputSource(fb.unit_latched, fb.number_latched), gate[ParId::logicResult]);
        list.add(gate[ParId::logicInput1], cam[ParId::camconOutput]);
        list.add(gate[ParId::logicInput2], mask[ParId::var0I32]);
        list.add(gate[ParId::logicMode], logicAnd);
        list.add(mask[ParId::var0I32], static_cast<i32>(fb.mask_latched));
        // The CAMCON is stopped before its input, range and records are written and set running by
        // the last entry, so that it does not compare against a half-written configuration.
        list.add(cam[ParId::camconMode], stopped);
        list.add(cam[ParId::camconInput], linkedParId(*this));
        list.add(cam[ParId::camconStartPosition], placement->start);
        list.add(cam[ParId::camconInterval], placement->interval);
        addOptions(list);
        for (u8 record = 0; record < camconRecordCount; ++record)
            beginCamRecord(list, cam, record, camCount);
        // The loop has left record 4 as the one being filled. Without going back to index 0, the
        // cams added next would land there and not in the record selected below.
        list.add(cam[ParId::camconTrackIndex], u8{0});
        addCams(list);
        list.add(cam[ParId::camconSelectTrack], u8{0});
        list.add(cam[ParId::camconMode], running);
        if (!list.send(id, {.reserved = true, .heldBack = 1}))
            return endCall;
        return nextCall(Step::awaitNetwork);
    }

    // The read-back of the record in force.
    Next setUpRead()
    {
        // check() hands back the error, so that the failure goes through giveUp(), which frees
        // what the set-up holds and then switches off.
        if (const Error error = check(bothAxes).error; error != Error::none)
            return giveUp(error);
        const SetupResult setup =
            CyclicReadInit(*this, {{activeCamRecord(camcon()), sizeof(u8), &fb.ResultPos, &fb.group}});
        switch (setup.outcome) {
        case SetupOutcome::pending: return endCall;
        case SetupOutcome::done: return Step::running;
        case SetupOutcome::failed: return giveUp(setup.error);
        default: return giveUp(Error::none);
        }
    }

    Next watch()
    {
        if (const Error error = check(bothAxes | PairCheck::masterSendingPosition).error; error != Error::none)
            return leaveBy(*this, Step::error, error);
        fb.InOperation = true;
        // The byte comes from the position that setUpRead() had stored. It is read before the
        // commands below because nextRecord() relies on it to keep clear of the record in force.
        fb.active_record = axis.channel().cyclic.received<u8>(fb.ResultPos);
        // New cams count as updated only when the drive reports their record in force, not when
        // the list is done. If UpdateSwitches has fallen in between, update_mem is false and
        // SwitchesUpdated stays false.
        if (fb.switches_pending && fb.active_record == fb.record_written) {
            fb.switches_pending = false;
            fb.SwitchesUpdated = fb.update_mem;
        }
        if (!fb.UpdateSwitches)
            fb.update_mem = fb.SwitchesUpdated = false;
        if (!fb.UpdateTrackOptions)
            fb.options_mem = fb.TrackOptionsUpdated = false;
        if (fb.UpdateTrackOptions && !fb.options_mem && !fb.options_pending) {
            fb.options_mem = fb.options_pending = true;
            if (!reachesDriveFinite(fb.Hysteresis))
                return leaveBy(*this, Step::error, Error::invalidInput);
            takeOptions();
        }
        // This comes before the test of Enable: options taken in this call are still sent when
        // Enable falls in the same call, and the block leaves on its next pass through watch().
        if (fb.options_pending && !fb.TrackOptionsUpdated)
            return Step::sendUpdate;
        if (!fb.Enable)
            return leaveBy(*this, Step::idle);
        // If the mask and the cams change in the same call, the mask goes first. UpdateSwitches is
        // not lost, since update_mem is still false when watch() runs again.
        if (fb.EnableMask != fb.mask_latched) {
            fb.mask_latched = fb.EnableMask;
            return Step::sendMask;
        }
        if (fb.UpdateSwitches && !fb.update_mem) {
            fb.update_mem = true;
            fb.SwitchesUpdated = false;
            if (!reachesDriveFinite(fb.Switches))
                return leaveBy(*this, Step::error, Error::invalidInput);
            fb.switches_latched = fb.Switches;
            // If a second update comes before the drive has switched over, written 1 and active 0
            // give record 2, so the record in force is still left alone.
            fb.record_written = nextRecord(fb.record_written, fb.active_record);
            fb.switches_to_send = true;
            return Step::sendUpdate;
        }
        return endCall;
    }

    Next sendMask()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        list.add(variable()[ParId::var0I32], static_cast<i32>(fb.mask_latched));
        if (!list.send(id, {.reserved = true}))
            return endCall;
        // awaitNetwork serves this list too: created is already true, so awaitList() goes back to
        // running without marking instances or setting up the read again.
        return nextCall(Step::awaitNetwork);
    }

    Next sendUpdate()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const DriveFb cam = camcon();
        if (fb.options_pending)
            addOptions(list);
        if (fb.switches_to_send) {
            // The order matters: select mode 0, then the cams, then the selection. The record is
            // put in force only behind its last cam entry, while the old one stays active until
            // then.
            list.add(cam[ParId::camconSelectMode], camconSelectWhileWriting);
            beginCamRecord(list, cam, fb.record_written, camCount);
            addCams(list);
            selectCamRecord(list, cam, fb.record_written, fb.select_mode);
        }
        if (!list.send(id, {.reserved = true, .heldBack = 1}))
            return endCall;
        // The flags change only after the list has been sent. If sending fails, switches_to_send
        // still stands and the next call builds the same list again.
        if (fb.switches_to_send)
            fb.switches_to_send = false, fb.switches_pending = true;
        return nextCall(Step::awaitUpdate);
    }

    // A check that fails while a list is under way waits for its end: the switch-off needs the list.
    Next awaitList(Step step)
    {
        const Error problem = step == Step::awaitNetwork
                                  ? check(bothAxes).error
                                  : (fb.Axis != fb.master_latched ? Error::axisChanged : Error::none);
        // The first problem is kept, including a lost master that run() has stored, and later ones
        // do not replace it.
        if (fb.deferred == Error::none)
            fb.deferred = problem;
        const ListOutcome outcome = pollList(axis, fb.list_ticket);
        if (outcome == ListOutcome::pending)
            return endCall;
        if (outcome != ListOutcome::done) {
            fb.options_pending = fb.switches_pending = false;
            return leaveBy(*this, Step::error, Error::invalidInput);
        }
        // No error is passed here because the way out takes the stored one through wayOut().
        if (fb.deferred != Error::none)
            return leaveBy(*this, Step::error);
        if (step == Step::awaitUpdate) {
            // Options are done once their list is done, as nothing is read back for them. Cams
            // sent by this step still wait for watch() to see their record.
            if (fb.options_pending)
                fb.TrackOptionsUpdated = fb.options_mem;
            fb.options_pending = false;
            return Step::running;
        }
        // Only the first network list gets past this point: it marks the three instances as
        // created and goes on to the read set-up. Later lists here carry just a mask.
        if (fb.created)
            return Step::running;
        fb.created = true;
        for (const DriveFb& instance : {camcon(), logic(), variable()})
            instance.markCreated();
        return Step::setUpRead;
    }

    // The read set-up may hold the list and the cyclic data.
    Next giveUp(Error error)
    {
        abandonCyclicData(axis, fb.data_ticket);
        // The locks are released before leaving because the switch-off needs a list of its own.
        releaseLocks();
        return error != Error::none ? leaveBy(*this, Step::error, error) : leaveBy(*this, Step::idle);
    }

    // This reads the master, so it and the helpers built on it may be used only after
    // latchMaster() has succeeded.
    f32 units() const { return static_cast<f32>(master->modulo.units); }

    bool reachesDriveFinite(f32 distance) const { return reachesDrive(distance, units()); }

    bool reachesDriveFinite(const MC_CamSwitch_typ& switches) const
    {
        // The interval is only tested for being finite here; whether it fits in increments is for
        // placeCams() to say. sendUpdate() writes cams and no interval, so a changed Interval
        // takes effect with the next start.
        return std::isfinite(switches.Interval) && windowsOf(switches).reachDrive(units());
    }

    static CamWindows windowsOf(const MC_CamSwitch_typ& switches)
    {
        // The result only views the position arrays of the struct passed in, so that struct must
        // outlive it.
        return {switches.FirstOnPosition, switches.LastOnPosition};
    }

    // Hysteresis has to be checked by the caller first, as begin() and watch() do, since
    // addOptions() sends the copies without a further test.
    void takeOptions()
    {
        fb.on_latched = fb.OnCompensation;
        fb.off_latched = fb.OffCompensation;
        fb.hysteresis_latched = fb.Hysteresis;
    }

    f32 toIncrements(f32 distance) const { return distance * units(); }

    void addOptions(ListBuilder& list) const
    {
        const DriveFb cam = camcon();
        // Delays are divided by 1000, so 250 goes out as 0.25. The hysteresis is a distance and is
        // scaled by the master's units instead: 0.5 with 1000 increments per unit becomes 500.
        list.add(cam[ParId::camconOnDelay], static_cast<f32>(fb.on_latched) / msPerSecond);
        list.add(cam[ParId::camconOffDelay], static_cast<f32>(fb.off_latched) / msPerSecond);
        list.add(cam[ParId::camconHysteresis], toIncrements(fb.hysteresis_latched));
    }

    // The cams of the record that the list fills: all of them fit.
    void addCams(ListBuilder& list) const { mc::addCams(list, camcon(), windowsOf(fb.switches_latched), units()); }

    // The handles are built afresh from the stored slots on each use, and they name this block's
    // instances only after sendNetwork() has claimed them.
    DriveFb camcon() const { return {axis, ZknType::camcon, fb.camcon_slot}; }
    DriveFb logic() const { return {axis, ZknType::logic, fb.logic_slot}; }
    DriveFb variable() const { return {axis, ZknType::var, fb.var_slot}; }
};

} // namespace
} // namespace vrd7::mc

// The work is spread over many calls and its state lives in the instance, so the caller must keep
// calling with the same one, which must not be null.
void vrd7::MC_DigitalCamSwitch(MC_DigitalCamSwitch_typ* instance)
{
    mc::callBlock<mc::DigitalCamSwitch>(*instance, FbId::digitalCamSwitch);
}
