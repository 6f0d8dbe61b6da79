// Linking to a master from a block's steps. The block gives its steps 2 to 5 to the link, LinkSteps:
//
//     enum class CouplingStep : u8 { idle, claim, link = firstLinkStep, send = lastLinkStep + 1, ... };
//
//     Next run(Step step)
//     {
//         if (isLinkStep(step))
//             return require(checks) ? linkMaster(*this, Step::send, Step::aborted) : waitInLink(*this);
//         switch (step) { ... }
//     }
//
// and afterwards tells its drive to follow linkedParId(*this). The instance needs axis_latched, master_latched,
// send_idx, receive_idx, list_ticket, master_list_ticket, send_ticket and receive_ticket, and may have
// master_par_id_latched, exec_mem and move_no. The frame releases the tickets if the block gives up half way.
#pragma once

#include "mc_library/core/runtime/block.h"
#include "mc_library/drive_services/network/engines.h"

#include <utility>

namespace vrd7::mc {

using LinkSteps = SubSteps<LinkState, LinkState::start, LinkState::awaitReceive>;

inline constexpr u8 firstLinkStep = raw(LinkState::start);
inline constexpr u8 lastLinkStep = raw(LinkState::awaitReceive);

template <typename Step>
constexpr bool isLinkStep(Step step)
{
    return LinkSteps::contains(step);
}

// What a call of the link answers.
template <typename Step>
struct LinkAnswer {
    LinkResult result;
    Next<Step> wait; // the step in which the link goes on, and endCall once the block has failed
};

namespace detail {

// Called before and after the engine: the first swap lends it what the instance keeps but the step, the second takes
// that back.
template <typename Instance>
void swapLinkMemory(Instance& fb, MasterSendReq& request)
{
    std::swap(fb.send_idx, request.sendIdx);
    if constexpr (VRD7_HAS(fb, send_ticket)) {
        std::swap(fb.send_ticket, request.tktPosSend);
        std::swap(fb.master_list_ticket, request.tktParListMaster);
    }
    if constexpr (VRD7_HAS(fb, receive_ticket)) {
        std::swap(fb.receive_ticket, request.tktPosReceive);
        std::swap(fb.list_ticket, request.tktParListSlave);
        std::swap(fb.receive_idx, request.recvIdx);
    }
}

template <typename Instance>
ParId latchedParId([[maybe_unused]] const Instance& fb)
{
    if constexpr (VRD7_HAS(fb, master_par_id_latched))
        return fb.master_par_id_latched;
    else
        return ParId::none;
}

template <typename B>
MasterSendReq couplingRequest(const B& block)
{
    static_assert(VRD7_HAS(block.fb, send_ticket) && VRD7_HAS(block.fb, receive_ticket));
    return {.master = block.fb.master_latched, .slave = block.fb.axis_latched, .parId = latchedParId(block.fb)};
}

} // namespace detail

// One call of MasterSendInit(), for a block that says itself what is to be transferred. Sets Busy, and fails the block
// when the engine fails. A block that only sends needs no receive_ticket, receive_idx and list_ticket, one that only
// receives no send_ticket and master_list_ticket.
template <typename B>
LinkAnswer<typename B::Step> runLink(B& block, MasterSendReq request)
{
    auto& fb = block.fb;
    if constexpr (VRD7_HAS(fb, Enable)) {
        request.enable = fb.Enable;
    } else if constexpr (VRD7_HAS(fb, exec_mem)) {
        request.execute = fb.Execute;
        request.startLatch = fb.exec_mem;
    }
    if constexpr (VRD7_HAS(fb, Busy))
        fb.Busy = true;
    request.state = LinkState{fb.step};
    detail::swapLinkMemory(fb, request);
    const LinkResult result = MasterSendInit(request, block.id);
    detail::swapLinkMemory(fb, request);
    if (result == LinkResult::failed)
        return {result, block.fail(request.errorId)};
    return {result, nextCall(LinkSteps::in<typename B::Step>(request.state))};
}

// Where a block goes after runLink().
template <typename Step>
Next<Step> afterLink(const LinkAnswer<Step>& answer, Step linked)
{
    if (isAnyOf(answer.result, LinkResult::done, LinkResult::sameChannel))
        return linked;
    return isAnyOf(answer.result, LinkResult::newEdge, LinkResult::disabled) ? Next{Step::idle} : answer.wait;
}

// For a block that has not claimed the slave.
template <typename B>
typename B::Next linkMaster(B& block, typename B::Step linked)
{
    return afterLink(runLink(block, detail::couplingRequest(block)), linked);
}

// For a block that has claimed the slave as movement `move_no`: it is aborted when another block claims it.
template <typename B>
typename B::Next linkMaster(B& block, typename B::Step linked, typename B::Step aborted)
{
    MasterSendReq request = detail::couplingRequest(block);
    request.movement = true;
    request.moveCount = block.fb.move_no;
    const auto answer = runLink(block, request);
    return answer.result == LinkResult::aborted ? block.abort(aborted, block.axis->move_owner2)
                                                : afterLink(answer, linked);
}

// For a block that links a slave, in place of endCall in a link step whose checks keep it waiting: the master's list
// goes back once the master's drive has answered, which the next call of the link would wait for otherwise.
template <typename B>
typename B::Next waitInLink(B& block)
{
    using Step = typename B::Step;
    // The checks have failed the block, and the frame gives back what it holds.
    if (!isLinkStep(static_cast<Step>(block.fb.step)))
        return B::endCall;
    MasterSendReq request{.master = block.fb.master_latched, .slave = block.fb.axis_latched};
    request.state = LinkState{block.fb.step};
    detail::swapLinkMemory(block.fb, request);
    MasterSendSettle(request, block.id);
    detail::swapLinkMemory(block.fb, request);
    return nextCall(LinkSteps::in<Step>(request.state));
}

// The parameter of the slave's drive that carries the master's value.
template <typename B>
ParId linkedParId(const B& block)
{
    return masterParIdOnSlave(block.master, block.axis, detail::latchedParId(block.fb), block.fb.receive_idx);
}

// One call of ReceiveNetworkDataInit(), in steps 3 to 5, with list_ticket, receive_ticket and receive_idx. Sets Busy.
template <typename B>
LinkAnswer<typename B::Step> receiveDataPoint(B& block, NetDataRecvReq request)
{
    auto& fb = block.fb;
    fb.Busy = true;
    request.state = LinkState{fb.step};
    request.recvIdx = fb.receive_idx;
    request.tktParList = fb.list_ticket;
    request.tktPosReceive = fb.receive_ticket;
    const LinkResult result = ReceiveNetworkDataInit(request, block.id);
    fb.receive_idx = request.recvIdx;
    fb.list_ticket = request.tktParList;
    fb.receive_ticket = request.tktPosReceive;
    if (result == LinkResult::failed)
        return {result, block.fail(request.errorId)};
    return {result, nextCall(LinkSteps::in<typename B::Step>(request.state))};
}

} // namespace vrd7::mc
