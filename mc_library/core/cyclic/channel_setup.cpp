// Brings a drive channel from the start of its drive to the exchange of frames. All of this runs in the NC task.
#include "mc_library/core/cyclic/channel.h"
#include "mc_library/core/cyclic/slots.h"
#include "mc_library/core/torque/limiter.h"
#include "shared/hand_over.h"
#include "shared/hardware_type.h"
#include "shared/text.h"

#include <algorithm>

namespace vrd7::mc {
namespace {

constexpr u8 frameHeaderBytes = CyclicData::headerBytes;
// Two header bytes and two data bytes: checkFrames() refuses an output frame that is any shorter.
constexpr u8 shortestOutputFrame = 4;

// The drive's cycle time in seconds; nothing for a cycle-time mode that the library does not know.
std::optional<f32> rateFactorOf(const nc_mod_head& drive, const AxisHardware& hardware)
{
    // Modes 0 and 1 are known. The long cycle is always 500 us. The standard cycle is 400 us,
    // except for the two hardware types below, which take the configured network cycle: a cycle_us
    // of 800 gives 0.0008.
    constexpr u8 standardCycle = 0;
    constexpr u8 longCycle = 1;
    if (drive.cycle_time_mode == longCycle)
        return 0.0005F;
    if (drive.cycle_time_mode != standardCycle)
        return std::nullopt;
    const bool followsNetwork = isAnyOf(hardware.type, hardware_type::zwi, hardware_type::simulated);
    return followsNetwork ? static_cast<f32>(drive.cycle_us) / 1e6F : 0.0004F;
}

// A task class that is faster than the drive is served skips cycles.
void setExchangeRate(CyclicData& data, const nc_mod_head& drive, const CycDataChan& frames)
{
    // The divider is rounded up, so that frames are never exchanged faster than the drive is
    // served: a task of 400 us and a drive cycle of 1000 us give (1000 + 399) / 400 = 3. It is at
    // least 1, also for a task cycle of 0, because the exchange decrements its counter before
    // comparing it with 0.
    const u32 taskUs = library.p_nc_list->task_classes[frames.user_input.task_class].tc_cycle_us;
    const u32 driveUs = drive.cycle_us * drive.prescale;
    const u32 divider = taskUs == 0 || driveUs <= taskUs ? 1 : (driveUs + taskUs - 1) / taskUs;
    data.divider = data.divider_cnt = static_cast<u8>(divider < 255 ? divider : 255);
}

// Only the flags are cleared, in both directions: in the channels that receive from this one, and
// in this channel's own receive entries. The search through all channels is skipped when no send
// entry has a ParID.
void forgetReceptions(McMod& channel)
{
    bool sends = false;
    for (const PosSendEntry& entry : channel.pos_send)
        sends = sends || entry.parId != ParId::none;
    if (sends)
        ClearMasterInInformation(channel);
    for (PosReceiveEntry& entry : channel.pos_receive)
        entry.state = entry.fixed = false;
}

// A drive that has restarted has lost all that blocks had set up in it. Every table of the channel is cleared here.
void forgetDriveContents(McMod& channel)
{
    for (PosSendEntry& entry : channel.pos_send)
        entry.state = entry.fixed = false;
    channel.zkn.clear();
    channel.triggers = {};
    channel.cam_table = {};
    // The marks outlive the reset of the cyclic data. If they were zeroed too, isRenewed() would
    // compute 0 - 0 >= 0, and a block still waiting for a frame would take old values for new
    // ones.
    const FrameMarks marks = channel.cyclic.marks;
    channel.cyclic = {};
    channel.cyclic.marks = marks;
    // Their raw values went with the read slots, and the permanent records must not follow what is left there.
    std::ranges::fill(channel.ext_active, false);
    // With the requests gone, sendTelegram() has nothing to restore and passes straight on to
    // checkFrames().
    channel.telegram = {};
    channel.real_obj->load_limit_mask = 0;
    for (KeyedLock* lock :
         {&channel.lockCyclData, &channel.lockPowerMeter, &channel.lockPositionSend, &channel.lockPositionReceive,
          &channel.compensation_sema, &channel.velocity_control, &channel.compensation_lock})
        lock->breakOpen();
}

// The lists go through the real axis, which no block uses until the channel runs.
struct ChannelSetup {
    McNode& node;
    McMod& channel;
    const CycDataChan& frames;
    AxisView axis;

    // Each call does one step and returns the next state; a step that has to wait returns the
    // current state and is called again in a later cycle. The normal path is begin, the optional
    // restore list, the frame check, the optional multiplexer slot, then running. Losing the
    // network leads back to awaitNetwork from every state, which is also how a failed channel gets
    // another attempt.
    ChannelState step() const
    {
        if (axis.user().header.nc_obj != axis->nc_obj)
            return axis.isOnNetwork() ? holdFailure() : ChannelState::failed;
        if (!axis.isOnNetwork()) {
            // The flag is given up once, on the step that leaves another state; while the channel
            // goes on waiting for the network, it is left alone.
            if (channel.cyc_state != ChannelState::awaitNetwork)
                axis->init_req_busy = false;
            return ChannelState::awaitNetwork;
        }
        switch (channel.cyc_state) {
        case ChannelState::awaitNetwork: return begin();
        case ChannelState::sendTelegram: return sendTelegram();
        case ChannelState::awaitTelegram: return awaitTelegram();
        case ChannelState::checkFrames: return checkFrames();
        case ChannelState::sendMultiplexer: return sendMultiplexer();
        case ChannelState::awaitMultiplexer: return awaitMultiplexer();
        case ChannelState::running: return ChannelState::running;
        case ChannelState::failed: break;
        }
        return holdFailure();
    }

private:
    ChannelState begin() const
    {
        const std::optional<f32> rateFactor = rateFactorOf(*node.nc_mod, axis.user().hardware);
        if (!rateFactor)
            return ChannelState::failed;
        node.rate_factor = *rateFactor;
        axis->init_req_busy = false; // a reset of either axis can bring a set-up back here while its list is under way
        forgetReceptions(channel);
        // After a mere loss of the network the slots, the restore requests and the multiplexer
        // state are kept, so that the set-up can restore settings and skip what the drive still
        // knows.
        if (axis.user().network.restart != 0 || !channel.was_set_up) {
            forgetDriveContents(channel);
            // A slot that is placed anew must not start with a value from before.
            if (frames.user_output.active != 0)
                std::memset(frames.user_output.data, 0, frames.user_output.length);
        }
        channel.was_set_up = true;
        // This has to follow forgetDriveContents(), which resets the divider along with the other
        // cyclic data.
        setExchangeRate(channel.cyclic, *node.nc_mod, frames);
        return ChannelState::sendTelegram;
    }

    ChannelState sendTelegram() const
    {
        if (!channel.telegram.vc_request && !channel.telegram.lim_request)
            return ChannelState::checkFrames;
        if (axis->init_req_busy)
            return ChannelState::sendTelegram;
        ListBuilder list{axis};
        if (channel.telegram.vc_request) {
            addMonitorRestore(list);
            addControllerRestore(list, channel.telegram);
        }
        if (channel.telegram.lim_request)
            addLimiterRestore(list);
        return send(list, ChannelState::awaitTelegram);
    }

    // The requests are dropped only when the list is done. If the network fails before that and
    // the drive has not restarted, the next set-up sends them again.
    ChannelState awaitTelegram() const
    {
        const ChannelState next = awaitList(ChannelState::checkFrames);
        if (next == ChannelState::checkFrames) {
            if (channel.telegram.lim_request)
                axis->load_limit_mask = 0;
            channel.telegram = {};
        }
        return next;
    }

    ChannelState checkFrames() const
    {
        const CycDataArea& output = frames.user_output;
        const CycDataArea& input = frames.user_input;
        if ((output.active == 0 && output.error != 0) || output.length < shortestOutputFrame)
            return refuse({configuration, "Cyc. data to drive < 4Byte?"});
        if (input.active == 0 && input.error != 0)
            return refuse({"Cyc. data from drive error"});
        const bool hasInput = input.length > frameHeaderBytes;
        channel.cyclic.tx_len = static_cast<u8>(output.length - frameHeaderBytes);
        channel.cyclic.rx_len = static_cast<u8>(hasInput ? input.length - frameHeaderBytes : 0);
        // A missing input frame is only logged; the set-up goes on with rx_len 0.
        if (!hasInput)
            log({configuration, "Cyc. data from drive off"});
        // ProcessMonitorData() copies a whole MonitorFrame out of this area, so its length has to
        // match exactly.
        if (frames.status_input.length != sizeof(MonitorFrame))
            return refuse({configuration, "Monitor data from drive reduced"});
        // This holds when the drive has kept its slot since an earlier set-up; a slot left
        // underWay is set up again.
        if (channel.cyclic.mux_slot_state == MuxSlotState::setUp)
            return ChannelState::running;
        channel.cyclic.mux_slot_state = MuxSlotState::underWay;
        return ChannelState::sendMultiplexer;
    }

    // Reserves a one-byte write slot for the number of the read group, and tells the drive of it.
    ChannelState sendMultiplexer() const
    {
        if (axis->init_req_busy)
            return ChannelState::sendMultiplexer;
        const WritePlace place = CyclicWriteAlloc(axis, ParId::cyclicReadGroup, sizeof channel.cyclic.mux_idx);
        if (place.error != Error::none) {
            logFault(raw(place.error), "Cyc. data to drive (info=code)");
            return ChannelState::failed;
        }
        channel.cyclic.mux_slot_idx = place.slot;
        ListBuilder list{axis};
        addWriteSlot(list, ParId::cyclicReadGroup, place.slot);
        return send(list, ChannelState::awaitMultiplexer);
    }

    // The slot becomes valid only after the drive has the list.
    ChannelState awaitMultiplexer() const
    {
        const ChannelState next = awaitList(ChannelState::running);
        if (next == ChannelState::running) {
            CyclicWriteValid(axis, ParId::cyclicReadGroup);
            channel.cyclic.mux_slot_state = MuxSlotState::setUp;
        }
        return next;
    }

    // Runs in every step of a failed channel, so the axes keep showing the failure. An axis with
    // an invalid structure keeps that more specific state.
    ChannelState holdFailure() const
    {
        for (McObj& obj : channel.axes())
            if (obj.init_state != InitState::structureInvalid)
                obj.init_state = InitState::failed;
        return ChannelState::failed;
    }

    // If the list is not accepted, the state stays as it is, and the next step builds the list
    // again.
    ChannelState send(ListBuilder& list, ChannelState next) const
    {
        axis->init_req_busy = list.send(FbId::initFunction);
        return axis->init_req_busy ? next : channel.cyc_state;
    }

    // A refused list fails the set-up just as a failed one does.
    ChannelState awaitList(ChannelState next) const
    {
        const ListOutcome outcome = listOutcome(axis);
        if (outcome == ListOutcome::pending)
            return channel.cyc_state;
        axis->init_req_busy = false;
        return outcome == ListOutcome::done ? next : ChannelState::failed;
    }

    void log(std::initializer_list<const char*> lines) const
    {
        char name[sizeof UserRecordHeader::name + 1];
        logFault(0, TextBuilder{name}.append(textOf(axis.user().header.name)).c_str());
        for (const char* line : lines)
            logFault(0, line);
    }

    ChannelState refuse(std::initializer_list<const char*> lines) const
    {
        log(lines);
        return ChannelState::failed;
    }

    static constexpr const char* configuration = "POWERLINK configuration";
};

} // namespace

bool setUpChannel(McNode& node, u8 channelIndex)
{
    McMod& channel = node.channels[channelIndex];
    const ChannelState before = channel.cyc_state;
    // The exchange in other task classes checks this flag, so it is withdrawn before the step may
    // clear the cyclic data, and given again only once the channel is running.
    publish(channel.cyc_ready, false);
    channel.cyc_state =
        ChannelSetup{node, channel, node.nc_mod->cyc_data[channelIndex], AxisView{*channel.real_obj}}.step();
    publish(channel.cyc_ready, channel.cyc_state == ChannelState::running);
    // False only in the call in which the channel fails. One that had failed before returns true,
    // so it does not hold up the set-up of the others in runChannels().
    return channel.cyc_state != ChannelState::failed || before == ChannelState::failed;
}

void ClearMasterInInformation(const McMod& sender)
{
    for (McMod& receiver : sender.real_obj->mc_list->mods) {
        for (PosReceiveEntry& entry : receiver.pos_receive) {
            // The master may be unset. Channels are compared, not axes, so receivers of the real
            // and of the virtual axis are both found.
            const AxisView master = AxisView::of(entry.master);
            if (master && &master.channel() == &sender)
                entry.state = entry.fixed = false;
        }
    }
}

void addMonitorRestore(ListBuilder& list)
{
    // The entries go in pairs: each ParID applies to the slot number sent just before it.
    list.add(ParId::monitorSlot, u8{0});
    list.add(ParId::monitorParId, ParId::setPosition);
    list.add(ParId::monitorSlot, u8{1});
    list.add(ParId::monitorParId, ParId::setSpeed);
}

void addControllerRestore(ListBuilder& list, const TelegramRequests& requests)
{
    // The filter is switched off before its sources are removed. The values from `requests` mean
    // something only while vc_request is set; a default one would write a gain of 0.
    list.add(ParId::currentFilter3Type, u16{0});
    list.add(ParId::currentFilter3C0Source, ParId::none);
    list.add(ParId::currentFilter3C1Source, ParId::none);
    list.add(ParId::speedGain, requests.gain);
    list.add(ParId::speedIntegralTime, requests.integral_time);
    list.add(ParId::predictionTime, requests.prediction_time);
    list.add(ParId::actualPositionSource, requests.position_source);
}

} // namespace vrd7::mc
