/*
 * Lays out the binary sections and the XML text from which the NC manager takes its configuration.
 * Settings and interfaces become one data block, deployment objects become text, and an axis
 * record becomes chunks that `initParameterData` puts behind a header. For an axis the path runs
 * from `defaultAxisParameters` through `parameterChunks` to `initParameterData`. Field order and
 * padding are the format itself, so a byte added or moved shifts all that follows.
 */
#include "host/project/configuration.h"

#include "host/append.h"
#include "shared/text.h"

#include <algorithm>

namespace vrd7::host {
namespace {

// An interface record is a name, a few option bytes and a node list that fills the rest.
void appendInterface(ByteVector& data, const InterfaceConfiguration& interface)
{
    char name[32] = {};
    copyText(name, interface.name);
    append(data, name);

    // A copy, because the resize below changes it. The resize fills a short list with zeros and
    // cuts a long one, so records of one kind have equal length: for POWERLINK 253 entries,
    // whether 2 nodes are given or 200.
    std::vector<u16> nodes = interface.nodes;
    switch (interface.kind) {
    case InterfaceKind::can:
        appendBytes(data, {0, 0, 0, 0, 0, 0, 0, 0});
        nodes.resize(32);
        break;
    case InterfaceKind::powerlink:
        appendBytes(data, {0, interface.broadcastOption, interface.cycleTimeMode, interface.taskClass, 0, 0});
        nodes.resize(253);
        break;
    case InterfaceKind::zwi:
        append(data, interface.zwiSize);
        appendBytes(data, {interface.broadcastOption, interface.taskClass, 0, 0, 0, 0});
        nodes.resize(200);
        break;
    }
    for (const u16 node : nodes)
        append(data, node);
}

void appendInterfaces(ByteVector& data, const std::vector<InterfaceConfiguration>& interfaces, InterfaceKind kind)
{
    // The count must agree with the records that follow, so both select by the same kind. With two
    // POWERLINK interfaces and one ZWI, the POWERLINK part is a 2 and two records, in the order of
    // the list.
    data.push_back(static_cast<u8>(std::ranges::count(interfaces, kind, &InterfaceConfiguration::kind)));
    for (const InterfaceConfiguration& interface : interfaces) {
        if (interface.kind == kind)
            appendInterface(data, interface);
    }
}

} // namespace

ByteVector configurationData(const ManagerSettings& s, const std::vector<InterfaceConfiguration>& interfaces)
{
    constexpr u16 formatMark = 0xFFFE;
    ByteVector data;
    append(data, formatMark, s.traceEntriesPerNode, s.bufferLength);
    appendBytes(data, {s.taskClass, s.earlyBinding, s.downloadOption, s.restartAfterDownload, s.readSafetyLogbook, 0});
    appendBytes(data, {s.basisInit, s.automaticInit, s.reportBootOrder, s.liveSignMonitoring});
    appendBytes(data, {s.traceDataBlocks, s.traceActions, s.holdStartupTrace, s.longTraceRing});
    appendBytes(data, {s.parallelCamTransfer, s.camTransferTaskClass, 0, 0});
    // The order of the kinds is fixed, and a kind without interfaces still writes its three bytes
    // and a count of 0.
    for (const InterfaceKind kind : {InterfaceKind::can, InterfaceKind::powerlink, InterfaceKind::zwi}) {
        // Three bytes stand before each count. Those before the first hold the flags.
        appendBytes(data, {kind == InterfaceKind::can && s.neverShare, 0, 0});
        appendInterfaces(data, interfaces, kind);
    }
    return data;
}

std::string deploymentText(const std::vector<Attributes>& objects)
{
    std::string text = "<?xml version=\"1.0\"?>\n<NcDeployment>\n";
    for (const Attributes& object : objects) {
        text += "  <NcObject";
        for (const auto& [name, value] : object)
            text.append(" ").append(name).append("=\"").append(value).append("\"");
        text += "/>\n";
    }
    return text + "</NcDeployment>\n";
}

ByteVector buildDeploymentModule(std::string_view text, const std::string& name, HardwareId package)
{
    // The empty first section keeps the text in section 2, where "vrd7cfg" has its data too.
    return buildModuleImage({.name = name,
                             .ncType = deploymentModule,
                             .ncSubtype = raw(package),
                             .sections = {{}, ByteVector(text.begin(), text.end())}});
}

ByteVector initParameterData(const InitParameters& p)
{
    constexpr u16 informationLength = 12;
    ByteVector data;
    append(data, informationLength);
    appendBytes(data, {0, 0, raw(p.package), 0});
    // The version goes in with its bytes swapped, unlike the other numbers: 0x1234 is stored as
    // 0x3412 would be.
    append(data, byteSwapped(p.version), p.kind);
    appendBytes(data, {p.interfaceIndex, 0, static_cast<u8>(p.objectType), p.channel, p.node, 0});
    for (const InitParameterChunk& chunk : p.chunks) {
        // Each chunk carries its size and then its offset in the user record, so chunks may leave
        // gaps between them.
        append(data, static_cast<u16>(chunk.data.size()), chunk.offset);
        appendBytes(data, chunk.data);
    }
    // Has the form of a chunk header with size 0 and offset 0, and ends the list.
    append(data, u32{0});
    return data;
}

VRD7AXIS_typ defaultAxisParameters(NcObjectType type)
{
    // Types other than `ncAXIS` get controller mode 0 and stop entries with a ramp of 10 and no
    // controller state.
    const bool real = type == ncAXIS;
    // Fields not set below stay zero.
    VRD7AXIS_typ axis{};
    axis.encoder.units = 1000;
    axis.encoder.revolutions = 1;
    axis.limits.dynamics = {1e5F, 1e5F, 1e6F, 1e6F, 1e6F, 1e6F};
    axis.limits.pos_sw_end = INT32_MAX;
    axis.limits.neg_sw_end = INT32_MIN;
    axis.limits.lag_warning = 500;
    axis.limits.lag_stop = 1000;
    axis.controller.mode = real ? 1 : 0;
    axis.controller.pos_gain = 50;
    axis.controller.speed_gain = 2;
    for (AxisStopEntry& entry : axis.stop.entry)
        entry = real ? AxisStopEntry{.ramp = 20, .controller_state = 1} : AxisStopEntry{.ramp = 10};
    axis.homing.switch_speed = 1000;
    axis.homing.trigger_speed = 100;
    axis.homing.accel = 1e4F;
    axis.basis_move.vel_override = AxisBasisMove::fullOverride;
    axis.basis_move.acc_override = AxisBasisMove::fullOverride;
    // Copies the limits, so it has to come after they are set.
    axis.basis_move.dynamics = axis.limits.dynamics;
    return axis;
}

std::vector<InitParameterChunk> parameterChunks(const VRD7AXIS_typ& axis)
{
    // Cuts a group from its first parameter to its end and notes where that part lies in the whole
    // record. A group at byte 100 that is 40 bytes long, with 8 status bytes in front, gives
    // offset 108 and 32 bytes. The bytes are copied, so the chunk does not depend on `axis`
    // afterwards.
    const auto restOf = [&axis](const auto& group, const auto& firstParameter) {
        const u8* first = bytesOf(firstParameter).data();
        return InitParameterChunk{static_cast<u16>(first - bytesOf(axis).data()),
                                  {first, bytesOf(group).data() + sizeof group}};
    };
    // The second argument must lie inside the first, with the status fields before it; what stands
    // after it is taken as parameters. A status field added behind that point would be sent along.
    return {restOf(axis.dig_in, axis.dig_in.config),
            restOf(axis.encoder, axis.encoder.count_direction),
            restOf(axis.limits, axis.limits.dynamics),
            restOf(axis.controller, axis.controller.mode),
            restOf(axis.stop, axis.stop.index),
            restOf(axis.homing, axis.homing.position),
            restOf(axis.basis_move, axis.basis_move.vel_override)};
}

} // namespace vrd7::host
