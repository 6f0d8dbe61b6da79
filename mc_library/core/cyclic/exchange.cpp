// The exchange of frames with the drives. This runs for every channel in every cycle, and takes no lock.
#include "mc_library/core/axis/axis_view.h"
#include "mc_library/core/cyclic/channel.h"
#include "shared/hand_over.h"

namespace vrd7::mc {
namespace {

// A block may release a slot meanwhile, which leaves a size of 0.
void copyValue(void* to, const void* from, u8 size)
{
    if (size == 4)
        std::memcpy(to, from, 4);
    else if (size == 2)
        std::memcpy(to, from, 2);
    else if (size == 1)
        std::memcpy(to, from, 1);
}

u8 nextInRing(u8 index)
{
    return static_cast<u8>((index + 1) % CyclicData::echoRingSize);
}

void distributeGroup(CyclicData& data, u8 group, u8 groupSlots, const u8* values)
{
    const CyclReadSlot* const first = &data.read_slots[std::size_t{groupSlots} * group];
    for (const CyclReadSlot& slot : std::span{first, data.group_cnts[group].values()}) {
        copyValue(&data.rx_buf[slot.buf_off], values + slot.frame_pos, slot.size);
        if (void* const dest = observe(slot.dest); dest != nullptr && slot.valid)
            copyValue(dest, values + slot.frame_pos, slot.size);
    }
    data.rx_group = group;
}

// A frame whose counter is not among those that wait for an answer is dropped.
void receive(CyclicData& data, u8 groupSlots, const u8* frame)
{
    const u8 echo = frame[0];
    if (data.echo_rd != data.echo_wr) {
        for (u8 index = data.echo_rd; index != data.echo_wr;) {
            index = nextInRing(index);
            if (data.echo_ring[index].counter == echo) {
                distributeGroup(data, data.echo_ring[index].group, groupSlots, frame + CyclicData::headerBytes);
                data.echo_rd = index;
                break;
            }
        }
        data.mux_idx = data.mux_idx + 1 < data.group_cnt ? data.mux_idx + 1 : 0;
    }
    data.rx_echo = echo;
    publish(data.marks.frames_answered, data.marks.frames_sent - static_cast<u8>(data.tx_counter - echo));
    if (observe(data.awaits_target) && static_cast<i8>(echo - data.rx_target) >= 0)
        publish(data.awaits_target, false);
}

// While a freed slot is set up anew, the drive still takes it for the old ParID until it has been emptied, and the old
// value stays. A block that writes the slot's value in its calls goes before a source for as long as it holds its
// lease: the source is that of a write configured once.
const void* sourceOf(const CyclWriteSlot& slot)
{
    const void* const source = observe(slot.src);
    if (slot.valid)
        return source != nullptr && observe(slot.leases) == 0 ? source : slot.value;
    if (slot.configured_for != ParId::none)
        return nullptr;
    return source != nullptr ? source : slot.value;
}

void transmit(CyclicData& data, u8* frame)
{
    const u32 firstValues = observe(data.first_values_given);
    u8* const values = frame + CyclicData::headerBytes;
    for (const CyclWriteSlot& slot : std::span{data.write_slots, observe(data.write_cnt)})
        if (const void* const source = sourceOf(slot))
            copyValue(values + slot.pos, source, slot.size);
    publish(data.first_values_carried, firstValues);
    values[data.mux_slot_idx] = data.mux_idx;
    data.tx_counter = ++frame[0];
    publish(data.marks.frames_sent, data.marks.frames_sent + 1);

    data.echo_wr = nextInRing(data.echo_wr);
    data.echo_ring[data.echo_wr] = {data.tx_counter, data.mux_idx};
    if (data.echo_wr == data.echo_rd)
        data.echo_rd = nextInRing(data.echo_rd);
}

void ProcessCyclicPlkData(CyclicData& data, const CycFrameProfile& profile, const CycDataChan& frames)
{
    if (--data.divider_cnt != 0)
        return;
    data.divider_cnt = data.divider;
    if (frames.user_input.active != 0)
        receive(data, profile.group_slots, frames.user_input.data);
    if (frames.user_output.active != 0)
        transmit(data, frames.user_output.data);
}

void followExternalEncoder(ExtEncoder& encoder, i32 rawPosition, bool simulated)
{
    if (simulated) {
        encoder.record->first.position = rawPosition;
    } else {
        encoder.record->first.position += wrappingSub(rawPosition, encoder.ext_last_raw);
        encoder.ext_last_raw = rawPosition;
        HandleEncoderOverflowExtEncoder(encoder);
    }
    CalculateChecksumEndlessPosExtEnc(encoder);
}

void exchange(McNode& node, McMod& channel, const CycDataChan& frames)
{
    ProcessCyclicPlkData(channel.cyclic, *node.profile, frames);
    for (u8 index = 0; index < McMod::extEncoderCount; ++index) {
        ExtEncoder& encoder = channel.ext_encoders[index];
        if (channel.ext_active[index] && encoder.record != nullptr)
            followExternalEncoder(encoder, channel.cyclic.received<i32>(encoder.buf_off),
                                  channel.real_obj->nc_obj->axis().simulation.mode != 0);
    }
}

// Programs of a class that is faster than the NC task class get the position of their own cycle.
void ProcessMonitorData(McMod& channel, const CycDataArea& statusInput)
{
    if (statusInput.active == 0)
        return;
    MonitorFrame frame;
    std::memcpy(&frame, statusInput.data, sizeof frame);
    const MonitorValues* next = frame.axes;
    for (McObj& obj : channel.axes()) {
        const MonitorValues values = *next++;
        if (!obj.deployed || obj.state_word == AxisState::homing || obj.pos_hold)
            continue;
        Modulo(obj.modulo, values.mon_pos);
        obj.plcopen.actual_velocity = obj.modulo.toUser(values.mon_speed);
    }
}

void runChannel(McNode& node, u8 index)
{
    McMod& channel = node.channels[index];
    u8* const deactivated = node.nc_mod->send_deactivated[index];
    for (u8 sendChannel = 0; sendChannel < sendChannelCount; ++sendChannel) {
        if (deactivated[sendChannel] == 1) {
            deactivated[sendChannel] = 0;
            channel.pos_send[sendChannel].state = false;
        }
    }
    const CycDataChan& frames = node.nc_mod->cyc_data[index];
    if (frames.user_input.task_class == 0)
        exchange(node, channel, frames);
}

bool keepsRunning(const McMod& channel)
{
    return channel.cyc_state == ChannelState::running && channel.real_axis_seen == RealAxisSeen::present;
}

} // namespace

void noteRealAxis(McMod& channel)
{
    const AxisView axis{*channel.real_obj};
    if (axis->nc_obj->fb_blocked != 0)
        channel.real_axis_seen = RealAxisSeen::driveLacksChannel;
    else if (axis.isOnNetwork() && axis.user().header.nc_obj == axis->nc_obj)
        channel.real_axis_seen = RealAxisSeen::present;
    else
        channel.real_axis_seen = RealAxisSeen::absent;
}

i8 exchangingTaskClass(AxisView axis)
{
    if (axis.isOnCan())
        return 0;
    return axis->nc_obj->p_mod->cyc_data[axis->nc_obj->channel].user_input.task_class;
}

u32 taskClassCycleUs(i8 taskClass)
{
    const std::span classes = library.p_nc_list->task_classes;
    return taskClass >= 0 && static_cast<std::size_t>(taskClass) < classes.size() ? classes[taskClass].tc_cycle_us : 0;
}

// Writing to the logbook takes time, so after a failure the other set-ups wait for the next cycle.
void runChannels(McList& list)
{
    bool maySetUp = true;
    for (McNode& node : list.nodes) {
        for (u8 index = 0; index < node.nc_mod->chan_cnt; ++index) {
            const McMod& channel = node.channels[index];
            if (channel.mc_disabled || channel.real_axis_seen == RealAxisSeen::driveLacksChannel)
                continue;
            if (keepsRunning(channel)) [[likely]]
                runChannel(node, index);
            else if (maySetUp)
                maySetUp = setUpChannel(node, index);
        }
    }
}

void TcFunctCyclicPlkData(i8 taskClass, void* mcList)
{
    for (McNode& node : static_cast<McList*>(mcList)->nodes) {
        if (node.nc_mod->cyc_enabled == 0)
            continue;
        const CycDataChan* frames = node.nc_mod->cyc_data;
        for (McMod& channel : node.channels) {
            if (frames->user_input.task_class == taskClass && observe(channel.cyc_ready)) {
                exchange(node, channel, *frames);
                ProcessMonitorData(channel, frames->status_input);
            }
            ++frames;
        }
    }
}

} // namespace vrd7::mc
