/*
 * Ties the axes, parameters and blocks of one drive channel to requests and to the cycle. A
 * request passes the gates and then goes to a handler, to the blocks or to the parameters,
 * whichever applies first. For the cycle, frames come in through takeOutputs(), time passes in
 * advance(), and fillInputs() reports the result; each also calls the hooks registered for it.
 */
#include "host/drive/channel.h"

namespace vrd7::host {

namespace {

// Copied into the frame as it lies in memory, the real axis first, so the field order is part of
// the frame's layout.
struct AxisMonitor {
    i32 position;
    f32 speed;
};

} // namespace

Channel::Channel(Device& owner, u8 index) : device{owner}, number{index}, hardware{owner.channels[index]}
{
    // Registered as handlers, segment requests are caught in serve() before the general paths for
    // blocks and parameters.
    for (const ParId id : {ParId::readSegment, ParId::readLastSegment})
        onRequest(id, [this](const Request& request) { return blocks.readSegment(request); });
    for (const ParId id : {ParId::writeSegment, ParId::writeLastSegment})
        onRequest(id, [this](const Request& request) { return blocks.writeSegment(request); });
    addUnits();
}

StatusBits Channel::statusWord() const
{
    // A copy, so that input bits and held bits do not stick in `status`.
    StatusBits own{status.word() | hardware.inputs.word()};
    own.set(StatusBit::synchronous);
    own.set(StatusBit::ready, device.bootState == BootState::operatingSystem);
    // Clearing comes last: a bit held both set and clear reads 0.
    return StatusBits{(own.word() | hardware.heldSet.word()) & ~hardware.heldClear.word()};
}

Answer Channel::serve(const Request& request)
{
    const ParForm form = formOf(request.parId);
    if (!form.known)
        return refusal(Error::unknownParId);
    // Gates see known ParIDs only, and the first refusal ends the request before anything has
    // acted on it.
    for (const Gate& gate : gates_) {
        if (const Refusal refused = gate(request))
            return refused;
    }
    if (const auto handler = handlers_.find(request.parId); handler != handlers_.end())
        return handler->second(request);
    if (form.isSegmented())
        return blocks.open(request);
    if (request.isWrite)
        return parameters.write(request.parId, Value{request.data});
    return parameters.read(request.parId);
}

void Channel::takeOutputs(const ChannelFrames& frames)
{
    for (const FrameHook& hook : outputHooks_)
        hook(frames);
}

// The virtual axis goes first, as it is often the master of the real one.
void Channel::advance(f64 seconds)
{
    if (virtualAxis.isActive())
        virtualAxis.advance(seconds);
    if (realAxis.isActive())
        realAxis.advance(seconds);
    // These run after both axes and thus see the new positions, also in cycles where neither axis
    // is active.
    for (const TimeHook& hook : timeHooks_)
        hook(seconds);
}

void Channel::fillInputs(const ChannelFrames& frames)
{
    const AxisMonitor monitor[] = {{realAxis.position(), realAxis.speed()},
                                   {virtualAxis.position(), virtualAxis.speed()}};
    store(frames.statusWord, statusWord().word());
    store(frames.monitor, monitor);
    for (const FrameHook& hook : inputHooks_)
        hook(frames);
}

} // namespace vrd7::host
