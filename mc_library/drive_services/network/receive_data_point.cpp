#include "mc_library/core/runtime/list_transaction.h"
#include "mc_library/drive_services/network/channel_choice.h"
#include "mc_library/drive_services/network/engines.h"
#include "shared/network_channels.h"

namespace vrd7::mc {
namespace {

LinkResult fail(NetDataRecvReq& request, Error error)
{
    request.errorId = error;
    return LinkResult::failed;
}

ChannelChoice chooseReceiveChannel(const NetDataRecvReq& request, std::span<const PosReceiveEntry> entries)
{
    if (request.recvChReq != 0) {
        const u8 index = request.recvChReq - 1;
        return {.index = index, .error = isReassignable(entries[index]) ? Error::none : Error::slaveChannelInUse};
    }
    const DataPoint point{request.station, request.bitOffset, request.dataType};
    const auto carriesValue = [&](const PosReceiveEntry& entry) {
        return carriesDataPoint(entry, point, request.mode);
    };
    return chooseChannel(entries, carriesValue, Error::noFreeReceiveChannel);
}

bool sendDataPoint(NetDataRecvReq& request, AxisView axis, FbId id)
{
    ListTransaction list{axis, request.tktParList};
    if (!list)
        return false;
    const ReceiveChannel& channel = receiveChannels[request.recvIdx];
    list.add(channel.interpolation, request.mode);
    list.add(ParId::dataPointBitOffset, request.bitOffset);
    list.add(ParId::dataPointType, request.dataType);
    // The drive begins to receive with this entry, so it waits for the answers to the others.
    list.add(channel.station, StationToReceive{request.station, 0, ParId::dataPointBitOffset});
    return list.send(id, {.heldBack = 1});
}

LinkResult receive(NetDataRecvReq& request, AxisView axis, FbId id)
{
    if (request.recvChReq > receiveChannelCount)
        return fail(request, Error::invalidInput);
    if (!axis.lockPositionReceive().retake(request.tktPosReceive))
        return LinkResult::busy;
    const ChannelChoice choice = chooseReceiveChannel(request, axis.channel().pos_receive);
    if (choice.error != Error::none)
        return fail(request, choice.error);
    request.recvIdx = choice.index;
    if (choice.isSetUp)
        return LinkResult::done;
    if (sendDataPoint(request, axis, id))
        request.state = LinkState::awaitReceive;
    return LinkResult::busy;
}

LinkResult awaitReceive(NetDataRecvReq& request, AxisView axis)
{
    const ListOutcome outcome = pollList(axis, request.tktParList);
    if (outcome == ListOutcome::pending)
        return LinkResult::busy;
    if (outcome != ListOutcome::done)
        return fail(request, Error::driveError);
    axis.channel().pos_receive[request.recvIdx] = {.master = request.axis,
                                                   .bitOffset = request.bitOffset,
                                                   .station = request.station,
                                                   .state = true,
                                                   .fixed = request.recvChReq != 0,
                                                   .option = request.mode,
                                                   .dataType = request.dataType};
    return LinkResult::done;
}

} // namespace

LinkResult ReceiveNetworkDataInit(NetDataRecvReq& request, FbId id)
{
    if (!isAnyOf(request.state, LinkState::receive, LinkState::awaitReceive))
        return LinkResult::busy;
    const AxisView axis = AxisView::of(request.axis);
    const LinkResult result =
        request.state == LinkState::receive ? receive(request, axis, id) : awaitReceive(request, axis);
    // The channels stay locked only while the drive has yet to answer.
    if (request.tktParList == Ticket::none)
        axis.lockPositionReceive().release(request.tktPosReceive);
    return result;
}

ParId receivedParId(u8 recvIdx)
{
    return recvIdx < receiveChannelCount ? receiveChannels[recvIdx].value : ParId::none;
}

} // namespace vrd7::mc
