// Sets up the channels by which one drive gets a value from another: a drive channel sends up to three and receives up
// to five. The engines never wait; a caller asks again while they are busy. Blocks use them through master_link.h.
#pragma once

#include "mc_library/core/axis/axis_view.h"

namespace vrd7::mc {

// The caller keeps the state as its own step.
enum class LinkState : u8 { start = 2, receive, awaitSend, awaitReceive };

// With every result but `busy`, the request holds no lock any more.
enum class LinkResult : u16 {
    done = 0,
    newEdge = 1,     // Execute has risen anew, and nothing was started
    sameChannel = 2, // the slave's drive has the value anyway
    aborted = 3,     // another block has claimed the slave
    disabled = 4,    // Enable has fallen, and nothing was started
    busy = 0xFFFE,
    failed = 0xFFFF, // see `errorId`
};

struct MasterSendReq {
    AxisRef master = nullptr; // both valid; with `receiveOnly` the master may be one that the library leaves alone
    AxisRef slave = nullptr;
    ParId parId = ParId::none; // none: the master's set position; with `receiveOnly`, whatever the channel carries
    u8 sendChReq = 0;          // 1 to 3; 0 to have one chosen
    u8 recvChReq = 0;          // 1 to 5; 0 to have one chosen
    bool sendOnly = false;     // there is no slave
    bool receiveOnly = false;  // the master sends on `sendChReq` already; begin in LinkState::receive
    u8 recvOption = 0;         // with `receiveOnly`: how the drive interpolates
    bool movement = false;     // the caller has claimed the slave, as movement `moveCount`
    u8 moveCount = 0;
    bool execute = false; // false from a caller that has no `startLatch`
    bool startLatch = false;
    bool enable = false;

    // What the caller keeps from call to call.
    LinkState state = LinkState::start;
    u8 sendIdx = 0; // the channels in use, from 0
    u8 recvIdx = 0;
    Ticket tktParListMaster = Ticket::none;
    Ticket tktParListSlave = Ticket::none;
    Ticket tktPosSend = Ticket::none;
    Ticket tktPosReceive = Ticket::none;

    Error errorId = Error::none;
};

// Makes the master's drive send a parameter and the slave's drive receive it. Channels that do so already are shared.
LinkResult MasterSendInit(MasterSendReq& request, FbId id);

// For a caller that its checks keep waiting between two calls of MasterSendInit(): once the master's drive has
// answered, the master's locks go back at once, as in the next call, and the state may move on. The wait may be long,
// as for an axis that is initialised again only once its errors are acknowledged, and blocks on the master need its
// list meanwhile.
void MasterSendSettle(MasterSendReq& request, FbId id);

struct NetDataRecvReq {
    AxisRef axis = nullptr;
    u8 station = 0;    // the sender's node number
    u16 bitOffset = 0; // in the data field of its frame
    u16 dataType = 0;
    u8 mode = 0;      // how the drive interpolates
    u8 recvChReq = 0; // 1 to 5; 0 to have one chosen

    // What the caller keeps from call to call.
    LinkState state = LinkState::receive;
    u8 recvIdx = 0;
    Ticket tktParList = Ticket::none;
    Ticket tktPosReceive = Ticket::none;

    Error errorId = Error::none;
};

// Makes a drive receive a data point from any station's frame. Answers done, busy or failed.
LinkResult ReceiveNetworkDataInit(NetDataRecvReq& request, FbId id);

// What the drives of a CAN interface send, by send channel. On CAN the axis' interface has them, not its channel.
std::span<CanMasterSendEntry> canSendEntries(AxisView axis);

// The send channel (1 to 3) on which the axis' drive sends a parameter, or 0.
u8 FindMasterSendChannel(AxisView axis, ParId parId);

// The parameter of the receiving drive in which the value of a receive channel arrives.
ParId receivedParId(u8 recvIdx);

// The parameter under which the slave's drive knows the master's value, once MasterSendInit() has succeeded.
ParId masterParIdOnSlave(AxisView master, AxisView slave, ParId masterParId, u8 recvIdx);

} // namespace vrd7::mc
