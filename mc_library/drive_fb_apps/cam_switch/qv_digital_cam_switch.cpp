// MC_QV_DigitalCamSwitch: a CAMCON instance of its own on the output drive switches over the active one of five
// tracks, and BIT instances that up to eight such blocks of the drive share lead its output on: the first packs the
// outputs of all of them into one byte that the blocks read back, the others gate this block's output into a drive
// parameter, a digital output, or both. Each block is a user of the channel's CamSwitchTable, with its CAMCON and its
// operands in the BIT instances. Tracks go out in as many lists as they need; once the network list has gone out, every
// end of the block goes through the switch-off.
#include "mc_library/core/cyclic/setup.h"
#include "mc_library/core/cyclic/slots.h"
#include "mc_library/drive_fb_apps/cam_switch/cam_switch.h"
#include "mc_library/drive_fb_apps/way_out.h"
#include "mc_library/drive_services/network/master_link.h"
#include "mc_library/drive_services/values/digital_address.h"

#include <vrd7/cam_switch.h>

#include <array>
#include <cmath>

namespace vrd7::mc {
namespace {

enum class QvCamSwitchStep : u8 {
    idle = 0,
    awaitInit = 1,
    link = firstLinkStep,
    setUpRead = 6,
    claim = 10,
    sendList = 16,
    awaitList = 17,
    running = 18,
    command = 19,
    leave = firstWayOutStep,
    error = errorStep
};

static_assert(lastLinkStep < raw(QvCamSwitchStep::setUpRead));

constexpr u8 trackCount = 5;
constexpr u16 camsPerTrack = 64;
constexpr u16 switchMode = 2;
constexpr u16 filteredSwitchMode = 18;
constexpr u16 packing = 4; // the first BIT instance packs every user's output into one byte
constexpr u16 gating = 9;  // the others gate each operand's input by its operand a
constexpr i32 wholeByte = 0xFF;
constexpr unsigned operandStep = 8; // the parameters of a BIT operand follow those of operand 1 in steps of 8

// A list has room for 130 entries. A track begins only where its two entries and a cam or its end fit behind them, and
// the network goes behind the last track only into a list that has room for all of it.
constexpr u16 listRoom = ParList::capacity;
constexpr u16 roomToBeginTrack = 2 + 4;
constexpr u16 mostBeforeNetwork = 95;

// What a list carries, so that its answer says which commands are done.
enum Carried : u8 {
    carriesCams = 1,
    carriesTrackEnd = 2,
    carriesNetwork = 4,
    carriesSelect = 8,
    carriesOptions = 16,
};

// A BIT instance and this block's operand in it.
struct Gate {
    DriveFb bit;
    u8 number;

    // The parameter of this block's operand, named by that of operand 1.
    ParId operand(ParId ofFirst) const { return bit[offsetParId(ofFirst, operandStep * (number - 1U))]; }
};

constexpr PairCheck bothAxes = PairCheck::sameMaster | PairCheck::sameSlave;

struct QvDigitalCamSwitch : Block<MC_QV_DigitalCamSwitch_typ, QvCamSwitchStep> {
    // A lost output drive cannot take the switch-off; a lost master leaves the output drive switching over a position
    // that no longer comes, so the block switches it off.
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock;

    Next run(Step step)
    {
        const bool working = fb.int_busy && step != Step::idle && step != Step::error;
        if (working && axis.isLost())
            return failQuietly(Error::communicationLost);
        if (working && master.isLost() && !isLeaving(step)) {
            if (!hasChangedDrive())
                return failQuietly(Error::communicationLost);
            if (step == Step::setUpRead)
                return giveUp(Error::communicationLost);
            if (step != Step::awaitList)
                return leaveBy(*this, Step::error, Error::communicationLost);
            keep(Error::communicationLost); // the list under way ends first
        }
        fb.Busy = step != Step::idle && step != Step::error;
        if (isLinkStep(step))
            return require(bothAxes) ? mc::linkMaster(*this, Step::claim) : waitInLink(*this);
        if (isLeaving(step))
            return runWayOut(*this, step);
        switch (step) {
        case Step::idle: return fb.Enable ? begin() : endCall;
        case Step::awaitInit: return awaitAxes();
        case Step::claim: return fb.Enable ? claim() : Next{Step::idle};
        case Step::sendList: return sendList();
        case Step::awaitList: return awaitList();
        case Step::setUpRead: return setUpRead();
        case Step::running: return watch();
        case Step::command: return command();
        case Step::error: return holdError();
        default: return endCall;
        }
    }

    void afterSteps()
    {
        const bool ended = fb.step == raw(Step::idle) || fb.step == raw(Step::error);
        if (ended)
            fb.values_valid = fb.select_done = fb.update_done = fb.options_done = false;
        fb.InOperation = fb.values_valid;
        fb.TrackSelected = fb.select_done;
        fb.TrackUpdated = fb.update_done;
        fb.OptionsUpdated = fb.options_done;
        fb.ActiveTrack = 0;
        fb.OutputState = false;
        if (fb.values_valid && axis) {
            const CyclicData& data = axis.channel().cyclic;
            fb.active_record = fb.ActiveTrack = data.received<u8>(fb.record_offset);
            fb.switch_bits = data.received<u8>(fb.bits_offset);
            fb.output_state = static_cast<u8>((fb.switch_bits >> (fb.operands[0] - 1U)) & 1U);
            fb.OutputState = fb.ReadOutputState && fb.output_state != 0;
        }
        fb.int_busy = fb.Busy;
    }

    // Whatever way the block ends, its place among the channel's cam switches is given up once.
    void releaseOwnLocks() { freeUser(); }

    // The way out: the switch-off list.
    WayOutState<u8> wayOut() { return {fb.deferred, fb.after}; }
    static ListOptions wayOutOptions() { return {.reserved = true, .heldBack = 1}; }

    // After a restart of the drive that has cleared the pools there is nothing to switch off.
    void addWayOut(ListBuilder& list) const
    {
        if (!isStillClaimed(axis, ZknType::camcon, fb.camcon_slot, id))
            return;
        std::array<ParId, 2> followers{};
        std::size_t count = 0;
        if (fb.output_par_id_latched != ParId::none)
            followers[count++] = fb.output_par_id_latched;
        if (hasDigitalOutput())
            followers[count++] = outputSource(fb.unit_latched, fb.number_latched);
        addCamSwitchOff(list, camcon(), std::span{followers.data(), count});
    }

    void leftDrive()
    {
        fb.values_valid = false;
        freeUser();
    }

private:
    // From the network list on the drive switches.
    bool hasChangedDrive() const { return !fb.network_pending || (fb.carried & carriesNetwork) != 0; }

    Next begin()
    {
        fb.Busy = true;
        fb.values_valid = fb.select_done = fb.update_done = fb.options_done = false;
        fb.deferred = Error::none;
        fb.carried = 0;
        fb.network_pending = true;
        fb.user_held = false;
        fb.list_count = 0;
        fb.output_axis_input = fb.OutputAxis;
        if (!start() || !latchMaster(fb.Axis))
            return endCall;
        fb.unit_latched = fb.number_latched = 0;
        if (fb.OutputGroup != 0 && fb.OutputNumber != 0) {
            const std::optional<u8> unit = digitalUnit(axis, false, fb.OutputGroup, fb.OutputNumber);
            if (!unit)
                return fail(Error::invalidInput);
            fb.unit_latched = *unit;
            fb.number_latched = fb.OutputNumber;
        }
        fb.output_par_id_latched = fb.OutputParID;
        if (fb.TrackIndex >= trackCount || !optionsAreFinite() || !std::isfinite(fb.Interval) ||
            !std::isfinite(fb.StartPosition))
            return fail(Error::invalidInput);
        for (u8 t = 0; t < trackCount; ++t)
            if (!windowsOf(fb.Tracks[t]).reachDrive(units()))
                return fail(Error::invalidInput);
        fb.bits_needed = static_cast<u8>(1 + (hasDigitalOutput() ? 1 : 0) + (hasOutputParId() ? 1 : 0));
        fb.master_copy = fb.Axis;
        fb.interval_latched = fb.Interval;
        fb.start_latched = fb.StartPosition;
        // Before the master is asked to send its position.
        if (!cams())
            return fail(Error::invalidInput);
        for (u8 t = 0; t < trackCount; ++t)
            fb.tracks_latched[t] = fb.Tracks[t];
        fb.master_par_id_latched = fb.MasterParID;
        fb.track_index_latched = fb.TrackIndex;
        takeOptions();
        fb.switch_mode_latched = fb.SwitchMode;
        fb.par_id_enable_latched = fb.EnableOutputParID;
        fb.output_enable_latched = fb.EnableDigitalOutput;
        fb.read_state_latched = fb.ReadOutputState;
        // A command input that stands already is served by the start itself, and shows done with it.
        fb.select_mem = fb.select_pending = fb.SelectTrack;
        fb.update_mem = fb.update_pending = fb.UpdateTrack;
        fb.options_mem = fb.options_pending = fb.UpdateOptions;
        fb.par_id_enable_pending = fb.output_enable_pending = false;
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

    // The place among the channel's cam switches, its CAMCON and this block's operands in the BIT instances, under one
    // hold of the pools.
    Next claim()
    {
        if (!require(bothAxes))
            return endCall;
        const std::optional<CamPlacement> placement = cams();
        if (!placement)
            return fail(Error::invalidInput);
        const LockGuard pools{axis.channel().lockMcModZkn};
        if (!pools)
            return endCall;
        CamSwitchTable& table = axis.channel().zkn.cam_switches;
        u8 user = 0;
        while (user < CamSwitchTable::userCount && table.in_use[user])
            ++user;
        if (user == CamSwitchTable::userCount)
            return fail(Error::zknTypeNotAvailable);
        // A CAMCON that the user number had before stays with it; a new one is taken from the free slots, never found
        // under a tag, which another block may have.
        if (table.camcon_plus1[user] == 0) {
            const ZknSlots camcon = ZknAlloc(axis, {id, &fb.owner_tag}, ZknType::camcon);
            if (!camcon.found)
                return fail(camcon.error);
            table.camcon_plus1[user] = static_cast<u16>(camcon.first + 1);
        }
        if (table.bits_claimed < fb.bits_needed) {
            const auto missing = static_cast<u8>(fb.bits_needed - table.bits_claimed);
            const ZknSlots bits = ZknAlloc(axis, {id}, ZknType::bit, missing);
            if (!bits.found)
                return fail(bits.error);
            for (u8 i = 0; i < missing; ++i)
                table.bit_slots[table.bits_claimed + i] = static_cast<u16>(bits.first + i);
            table.bits_claimed = fb.bits_needed;
        }
        for (u8 i = 0; i < fb.bits_needed; ++i)
            if (table.operand[i][user] == 0)
                table.operand[i][user] = ++table.next_operand[i];
        for (u8 i = 0; i < CamSwitchTable::bitCount; ++i) {
            fb.operands[i] = table.operand[i][user];
            fb.bit_slots[i] = table.bit_slots[i];
        }
        table.in_use[user] = true;
        fb.user = user;
        fb.user_held = true;
        fb.camcon_slot = static_cast<u16>(table.camcon_plus1[user] - 1);
        fb.select_mode = placement->selectMode;
        fb.master_source = linkedParId(*this);
        fb.track_written = 0;
        fb.next_cam = 0;
        fb.tracks_pending = fb.network_pending = true;
        return Step::sendList;
    }

    // The next list of the start or of a command: the command's entries, the cams from where the last list ended, and
    // at the start the network behind the last track.
    Next sendList()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const DriveFb cam = camcon();
        u8 carried = 0;
        if (!fb.network_pending)
            carried |= addCommands(list);
        u8 track = fb.track_written;
        u16 next = fb.next_cam;
        bool tracksPending = fb.tracks_pending;
        if (tracksPending) {
            carried |= carriesCams;
            cam.create(list, ParId::camconMode);
            const u8 last = fb.network_pending ? trackCount - 1 : fb.track_written;
            while (track <= last) {
                if (next == 0) {
                    if (list.size() + roomToBeginTrack > listRoom)
                        break;
                    beginCamRecord(list, cam, track, camsPerTrack);
                }
                const std::optional<u16> rest =
                    addCams(list, cam, windowsOf(fb.tracks_latched[track]), units(), next, listRoom);
                if (rest) {
                    next = *rest;
                    break;
                }
                next = 0;
                ++track;
            }
            tracksPending = track <= last;
            if (!tracksPending)
                carried |= carriesTrackEnd;
        }
        // Otherwise the network goes out as the next list.
        if (fb.network_pending && !tracksPending && list.size() <= mostBeforeNetwork) {
            addNetwork(list);
            carried |= carriesNetwork;
        }
        if (!list.send(id, {.reserved = true, .heldBack = 1}))
            return endCall;
        fb.carried = carried;
        fb.track_written = track;
        fb.next_cam = next;
        fb.tracks_pending = tracksPending;
        ++fb.list_count;
        return nextCall(Step::awaitList);
    }

    // A check that fails while a list is under way waits for its end: the switch-off needs the list.
    Next awaitList()
    {
        if (const Error problem = check(bothAxes).error; problem != Error::none)
            keep(problem);
        const ListOutcome outcome = pollList(axis, fb.list_ticket);
        if (outcome == ListOutcome::pending)
            return endCall;
        if (outcome != ListOutcome::done) {
            fb.select_pending = fb.update_pending = fb.options_pending = false;
            fb.par_id_enable_pending = fb.output_enable_pending = false;
            return leaveBy(*this, Step::error, Error::invalidInput);
        }
        if ((fb.carried & carriesCams) != 0)
            camcon().markCreated();
        if ((fb.carried & carriesNetwork) != 0) {
            fb.network_pending = false;
            for (u8 i = 0; i < fb.bits_needed; ++i)
                bit(i).markCreated();
        }
        concludeCommands();
        if (fb.deferred != Error::none)
            return leaveBy(*this, Step::error);
        if (fb.tracks_pending || fb.network_pending)
            return Step::sendList;
        fb.list_count = 0;
        return (fb.carried & carriesNetwork) != 0 ? Step::setUpRead : Step::running;
    }

    // Which commands are done with the list that the drive has taken: an update only with the end of its track.
    void concludeCommands()
    {
        const bool started = (fb.carried & carriesNetwork) != 0;
        const auto conclude = [](bool& pending, bool& done, bool stillLatched) {
            done = pending && stillLatched;
            pending = false;
        };
        if (started || (fb.carried & carriesSelect) != 0)
            conclude(fb.select_pending, fb.select_done, fb.select_mem);
        if (started || (fb.carried & carriesOptions) != 0)
            conclude(fb.options_pending, fb.options_done, fb.options_mem);
        if (started || (fb.carried & carriesTrackEnd) != 0)
            conclude(fb.update_pending, fb.update_done, fb.update_mem);
        fb.par_id_enable_pending = fb.output_enable_pending = false;
    }

    // The read-back of the switch bits and of the track in force.
    Next setUpRead()
    {
        if (const Error error = check(bothAxes).error; error != Error::none)
            return giveUp(error);
        const SetupResult setup =
            CyclicReadInit(*this, {{bit(0)[ParId::bitResultU8], sizeof(u8), &fb.bits_offset, &fb.bits_group},
                                   {activeCamRecord(camcon()), sizeof(u8), &fb.record_offset, &fb.record_group}});
        switch (setup.outcome) {
        case SetupOutcome::pending: return endCall;
        case SetupOutcome::done: fb.values_valid = true; return Step::running;
        case SetupOutcome::failed: return giveUp(setup.error);
        default: return giveUp(Error::none);
        }
    }

    Next watch()
    {
        if (const Error error = check(bothAxes | PairCheck::masterSendingPosition).error; error != Error::none)
            return leaveBy(*this, Step::error, error);
        if (!fb.SelectTrack)
            fb.select_mem = fb.select_done = false;
        if (!fb.UpdateTrack)
            fb.update_mem = fb.update_done = false;
        if (!fb.UpdateOptions)
            fb.options_mem = fb.options_done = false;
        if (!fb.Enable)
            return leaveBy(*this, Step::idle);
        const bool select = fb.SelectTrack && !fb.select_mem;
        const bool update = fb.UpdateTrack && !fb.update_mem;
        const bool options = fb.UpdateOptions && !fb.options_mem;
        const bool parIdEnable = hasOutputParId() && fb.EnableOutputParID != fb.par_id_enable_latched;
        const bool outputEnable = hasDigitalOutput() && fb.EnableDigitalOutput != fb.output_enable_latched;
        return select || update || options || parIdEnable || outputEnable ? Next{Step::command} : endCall;
    }

    // The commands that have risen; their entries go out in one list, an update's cams behind them.
    Next command()
    {
        const bool select = fb.SelectTrack && !fb.select_mem;
        const bool update = fb.UpdateTrack && !fb.update_mem;
        const bool options = fb.UpdateOptions && !fb.options_mem;
        fb.select_mem = fb.select_mem || select;
        fb.update_mem = fb.update_mem || update;
        fb.options_mem = fb.options_mem || options;
        if (select && update)
            return leaveBy(*this, Step::error, Error::simultaneousCommands);
        if ((select || update) && fb.TrackIndex >= trackCount)
            return leaveBy(*this, Step::error, Error::invalidInput);
        if (update && fb.TrackIndex == fb.active_record)
            return leaveBy(*this, Step::error, Error::invalidInput);
        if (update) {
            if (!windowsOf(fb.Tracks[fb.TrackIndex]).reachDrive(units()))
                return leaveBy(*this, Step::error, Error::invalidInput);
            fb.tracks_latched[fb.TrackIndex] = fb.Tracks[fb.TrackIndex];
            fb.track_written = fb.TrackIndex;
            fb.next_cam = 0;
            fb.tracks_pending = fb.update_pending = true;
            fb.update_done = false;
        }
        if (select) {
            fb.track_index_latched = fb.TrackIndex;
            fb.select_pending = true;
            fb.select_done = false;
        }
        if (options) {
            if (!optionsAreFinite())
                return leaveBy(*this, Step::error, Error::invalidInput);
            takeOptions();
            fb.options_pending = true;
            fb.options_done = false;
        }
        if (hasOutputParId() && fb.EnableOutputParID != fb.par_id_enable_latched) {
            fb.par_id_enable_latched = fb.EnableOutputParID;
            fb.par_id_enable_pending = true;
        }
        if (hasDigitalOutput() && fb.EnableDigitalOutput != fb.output_enable_latched) {
            fb.output_enable_latched = fb.EnableDigitalOutput;
            fb.output_enable_pending = true;
        }
        return Step::sendList;
    }

    // The entries of the commands that are pending and have not gone out.
    u8 addCommands(ListBuilder& list) const
    {
        u8 carried = 0;
        const DriveFb cam = camcon();
        if (fb.select_pending) {
            list.add(cam[ParId::camconSelectMode], camconSelectWhileWriting);
            selectCamRecord(list, cam, fb.track_index_latched, fb.select_mode);
            carried |= carriesSelect;
        }
        if (fb.options_pending) {
            addOptions(list);
            carried |= carriesOptions;
        }
        if (fb.par_id_enable_pending)
            list.add(enableOf(parIdBit()), i32{fb.par_id_enable_latched});
        if (fb.output_enable_pending)
            list.add(enableOf(outputBit()), i32{fb.output_enable_latched});
        return carried;
    }

    // The CAMCON over the master, the read-back through the first BIT instance, and the outputs through the others.
    void addNetwork(ListBuilder& list) const
    {
        for (u8 i = 0; i < fb.bits_needed; ++i)
            bit(i).create(list, ParId::bitMode);
        const DriveFb cam = camcon();
        const std::optional<CamPlacement> placement = cams();
        list.add(cam[ParId::camconMode], u16{0});
        list.add(cam[ParId::camconInput], fb.master_source);
        list.add(cam[ParId::camconStartPosition], placement ? placement->start : 0);
        list.add(cam[ParId::camconInterval], placement ? placement->interval : 0);
        addOptions(list);
        selectCamRecord(list, cam, fb.track_index_latched, fb.select_mode);
        list.add(cam[ParId::camconMode], fb.switch_mode_latched != 0 ? filteredSwitchMode : switchMode);

        const Gate readBack = gate(0);
        list.add(readBack.operand(ParId::bitOperandA1), wholeByte);
        list.add(readBack.operand(ParId::bitOperandB1), static_cast<i32>(fb.operands[0] - 1));
        list.add(readBack.operand(ParId::bitInput1), cam[ParId::camconOutput]);
        list.add(readBack.bit[ParId::bitMode], packing);

        if (fb.bits_needed >= 2) {
            const Gate first = gate(1);
            list.add(first.operand(ParId::bitOperandB1), i32{0});
            list.add(first.operand(ParId::bitInput1), cam[ParId::camconOutput]);
            if (hasOutputParId()) {
                list.add(first.operand(ParId::bitOperandA1), i32{fb.par_id_enable_latched});
                list.add(fb.output_par_id_latched, first.operand(ParId::bitResult1));
            } else {
                addDigitalOutput(list, first, false);
            }
            list.add(first.bit[ParId::bitMode], gating);
        }
        if (fb.bits_needed == 3) {
            const Gate second = gate(2);
            list.add(second.operand(ParId::bitOperandB1), i32{0});
            list.add(second.operand(ParId::bitInput1), cam[ParId::camconOutput]);
            addDigitalOutput(list, second, true);
            list.add(second.bit[ParId::bitMode], gating);
        }
    }

    // The output made one and led to the gate. Beside an output parameter, its configuration goes out on every drive.
    void addDigitalOutput(ListBuilder& list, const Gate& to, bool besideParId) const
    {
        addOutputConfiguration(list, axis, fb.unit_latched, fb.number_latched, besideParId);
        list.add(to.operand(ParId::bitOperandA1), i32{fb.output_enable_latched});
        list.add(outputSource(fb.unit_latched, fb.number_latched), to.operand(ParId::bitResult1));
    }

    void addOptions(ListBuilder& list) const
    {
        const DriveFb cam = camcon();
        list.add(cam[ParId::camconOnDelay], fb.on_latched);
        list.add(cam[ParId::camconOffDelay], fb.off_latched);
        list.add(cam[ParId::camconFilterTime], fb.filter_latched);
        list.add(cam[ParId::camconHysteresis], fb.hysteresis_latched * units());
    }

    // The read set-up may hold the list and the cyclic data. A set-up that fails switches off first.
    Next giveUp(Error error)
    {
        abandonCyclicData(axis, fb.data_ticket);
        releaseLocks();
        return error != Error::none ? leaveBy(*this, Step::error, error) : leaveBy(*this, Step::idle);
    }

    void keep(Error error)
    {
        if (fb.deferred == Error::none)
            fb.deferred = error;
    }

    // The user slot is given up only while held, and only once.
    void freeUser()
    {
        if (!fb.user_held || !axis)
            return;
        fb.user_held = false;
        if (fb.user < CamSwitchTable::userCount)
            axis.channel().zkn.cam_switches.in_use[fb.user] = false;
    }

    std::optional<CamPlacement> cams() const
    {
        const std::optional<i32> start = master->modulo.toDrive(fb.start_latched);
        if (!start)
            return std::nullopt;
        return placeCams(master->modulo, fb.interval_latched, *start);
    }

    bool optionsAreFinite() const
    {
        return std::isfinite(fb.OnCompensation) && std::isfinite(fb.OffCompensation) && std::isfinite(fb.FilterTime) &&
               reachesDrive(fb.Hysteresis, units());
    }

    void takeOptions()
    {
        fb.on_latched = fb.OnCompensation;
        fb.off_latched = fb.OffCompensation;
        fb.filter_latched = fb.FilterTime;
        fb.hysteresis_latched = fb.Hysteresis;
    }

    f32 units() const { return static_cast<f32>(master->modulo.units); }

    static CamWindows windowsOf(const MC_QV_CamSwitchTrack_typ& track)
    {
        return {track.FirstOnPosition, track.LastOnPosition};
    }

    bool hasDigitalOutput() const { return fb.number_latched != 0; }
    bool hasOutputParId() const { return fb.output_par_id_latched != ParId::none; }

    Gate gate(u8 i) const { return {bit(i), fb.operands[i % CamSwitchTable::bitCount]}; }
    u8 parIdBit() const { return 1; }
    u8 outputBit() const { return hasOutputParId() ? 2 : 1; }
    ParId enableOf(u8 i) const { return gate(i).operand(ParId::bitOperandA1); }

    DriveFb camcon() const { return {axis, ZknType::camcon, fb.camcon_slot}; }
    DriveFb bit(u8 i) const { return {axis, ZknType::bit, fb.bit_slots[i % CamSwitchTable::bitCount]}; }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_DigitalCamSwitch(MC_QV_DigitalCamSwitch_typ* instance)
{
    mc::callBlock<mc::QvDigitalCamSwitch>(*instance, FbId::qvDigitalCamSwitch);
}
