// Builds McList: one block of memory, sized from the NC manager's drives and linked to their NC objects.
#include "mc_library/core/module/lifecycle.h"
#include "mc_library/sync_motion/cam_calculation/work_area.h"
#include "platform/logbook.h"
#include "platform/memory.h"
#include "shared/text.h"

#include <new>

namespace vrd7::mc {
namespace {

template <typename Visit>
void forEachDrive(const nc_list_head& manager, Visit visit)
{
    nc_mod_head* drive = manager.p_mod;
    for (u16 count = 0; count < manager.mod_cnt && drive != nullptr; ++count, drive = drive->p_next)
        visit(*drive);
}

struct Counts {
    u32 drives = 0;
    u32 channels = 0;
    u32 canDrives = 0;
    u32 canInterfaces = 0;
    u32 otherInterfaces = 0;
};

Counts count(const nc_list_head& manager)
{
    Counts counts;
    forEachDrive(manager, [&](const nc_mod_head& drive) {
        const bool onCan = drive.mod_kind == ModuleKind::can;
        u32& interfaces = onCan ? counts.canInterfaces : counts.otherInterfaces;
        if (drive.if_idx >= interfaces)
            interfaces = drive.if_idx + 1U;
        counts.drives += 1;
        counts.channels += drive.chan_cnt;
        counts.canDrives += onCan ? 1 : 0;
    });
    return counts;
}

// Hands out the arrays behind the head of the block. Without a block it only measures.
class Carver {
public:
    explicit Carver(void* block) : block_{static_cast<u8*>(block)} {}

    template <typename T>
    std::span<T> take(u32 count)
    {
        const std::size_t start = (size_ + alignof(T) - 1) / alignof(T) * alignof(T);
        size_ = start + count * sizeof(T);
        if (block_ == nullptr)
            return {};
        const std::span<T> array{reinterpret_cast<T*>(block_ + start), count};
        for (T& element : array)
            new (&element) T{};
        return array;
    }

    u32 size() const { return static_cast<u32>(size_); }

private:
    u8* block_;
    std::size_t size_ = sizeof(McList);
};

void layOut(McList& list, void* block, const Counts& counts)
{
    Carver carver{block};
    list.nodes = carver.take<McNode>(counts.drives);
    list.mods = carver.take<McMod>(counts.channels);
    list.objs = carver.take<McObj>(2 * counts.channels);
    list.can_ifs = carver.take<McCanIf>(counts.canInterfaces);
    list.plk_zwi_ifs = carver.take<PlkZwiIfEle>(counts.otherInterfaces);
    list.can_nodes = carver.take<McCanNodeItem>(counts.canDrives);
    list.cam_work_area = carver.take<TAip>(1).data();
    list.block_size = carver.size();
}

void logAdjustment(const char* text)
{
    ERRxwarning(raw(Status::loggedInformation), 0, text);
}

// Blocks give positions in single precision, so an axis without a period must stay where that is exact.
void limitTravel(VRD7AXIS_typ& user)
{
    constexpr i32 highest = ModuloRec::largestPeriod;
    constexpr i32 lowest = -highest - 1;
    AxisLimits& limits = user.limits;
    if (limits.pos_sw_end <= highest && limits.neg_sw_end >= lowest)
        return;
    char name[sizeof user.header.name + 1];
    logAdjustment(TextBuilder{name}.append(textOf(user.header.name)).c_str());
    logAdjustment("PLCopen MC axis period is zero");
    if (limits.pos_sw_end > highest) {
        limits.pos_sw_end = highest;
        logAdjustment("POS_SW_END adjusted to 8388607");
    }
    if (limits.neg_sw_end < lowest) {
        limits.neg_sw_end = lowest;
        logAdjustment("NEG_SW_END adjusted to -8388608");
    }
}

bool setUpAxis(McObj& obj)
{
    VRD7AXIS_typ& user = obj.nc_obj->axis();
    McAxisCfg& config = obj.nc_obj->cfg();
    if (user.header.size != sizeof user) {
        logFault(user.header.size, "VRD7AXIS_typ, invalid size");
        return false;
    }
    obj.par_ids = obj.nc_obj->is_real_axis() ? &realAxisParIds : &virtualAxisParIds;
    obj.mc_node->profile = &frameProfileOf(user.header.if_kind);
    obj.modulo.setUnits(config.modulo.units);
    obj.modulo.period = config.modulo.period <= ModuloRec::largestPeriod ? config.modulo.period : 0;
    if (!obj.modulo.isPeriodic())
        limitTravel(user);
    setPLCopenParameters(obj, user);
    copyText(obj.text_module, textOf(user.message.text_module));
    config.state_word = reinterpret_cast<u16*>(&obj.state_word);
    return true;
}

// A channel is handled with both its axes or not at all.
bool linkChannel(McNode& node, u16 index, std::span<McObj> axes)
{
    McMod& channel = node.channels[index];
    channel.real_obj = axes.data();
    for (McObj& obj : axes) {
        obj.mc_list = node.mc_list;
        obj.mc_node = &node;
        obj.mc_mod = &channel;
        obj.nc_obj = getP_ObjEle(*node.nc_mod, &obj == channel.real_obj ? ncAXIS : ncV_AXIS, index);
        if (obj.nc_obj != nullptr) {
            obj.nc_obj->p_mc_obj = &obj;
            obj.deployed = obj.nc_obj->deployed != 0;
        }
        if (obj.nc_obj == nullptr || obj.nc_obj->mc_disabled != 0)
            channel.mc_disabled = true;
        if (!channel.mc_disabled && !setUpAxis(obj))
            return false;
    }
    if (!channel.mc_disabled && node.nc_mod->mod_kind != ModuleKind::can)
        node.nc_mod->cyc_data[index].cyc_owner_mc = 1;
    return true;
}

bool linkDrive(McList& list, McNode& node, std::size_t firstChannel)
{
    const nc_mod_head& drive = *node.nc_mod;
    node.channels = list.mods.subspan(firstChannel, drive.chan_cnt);
    bool handled = false;
    for (u16 index = 0; index < drive.chan_cnt; ++index) {
        if (!linkChannel(node, index, list.objs.subspan(2 * (firstChannel + index), 2)))
            return false;
        handled = handled || !node.channels[index].mc_disabled;
    }
    if (drive.mod_kind == ModuleKind::can)
        node.if_node_idx = list.can_ifs[drive.if_idx].node_cnt++;
    else if (handled)
        node.if_node_idx = list.plk_zwi_ifs[drive.if_idx].node_cnt++;
    return true;
}

} // namespace

bool allocateMcList(const nc_list_head& manager)
{
    const Counts counts = count(manager);
    McList measured;
    layOut(measured, nullptr, counts);
    void* block = nullptr;
    if (const kx::Status status = TMP_alloc(measured.block_size, &block); status != kx::ok) {
        logFault(status, "error allocating global memory");
        return false;
    }
    library.p_mc_list = new (block) McList{};
    layOut(*library.p_mc_list, block, counts);
    return true;
}

bool linkDrives(McList& list, const nc_list_head& manager)
{
    McNode* next = list.nodes.data();
    forEachDrive(manager, [&](nc_mod_head& drive) { *next++ = {.mc_list = &list, .nc_mod = &drive}; });

    std::size_t firstChannel = 0;
    for (McNode& node : list.nodes) {
        if (!linkDrive(list, node, firstChannel))
            return false;
        firstChannel += node.channels.size();
    }

    McCanNodeItem* items = list.can_nodes.data();
    for (McCanIf& can : list.can_ifs) {
        can.node_items = items;
        items += can.node_cnt;
    }
    return true;
}

} // namespace vrd7::mc
