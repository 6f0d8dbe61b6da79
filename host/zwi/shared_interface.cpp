#include "host/zwi/shared_interface.h"

#include "host/kx/fatal.h"

#include <algorithm>

namespace vrd7::host {
namespace {

constexpr u8 controllerNodeHere = 0;

// Around the parameter frames lie the areas of a POWERLINK channel, but the user areas have places of their own.
constexpr std::size_t outputBytes = 32;
constexpr std::size_t inputBytes = 76;

ChannelFrames framesOf(const zwi_node_rec& node)
{
    ChannelFrames frames =
        framesOf(basicLayout(1).front(), {node.request.get(), outputBytes}, {node.response.get(), inputBytes});
    frames.userOutput = {node.user_output.get(), node.user_output_length};
    frames.userInput = {node.user_input.get(), node.user_input_length};
    return frames;
}

} // namespace

SharedInterface::~SharedInterface()
{
    for (auto& [node, member] : members_)
        member.drive->listenTo([](u8 /*node*/) { return Bytes{}; });
}

void SharedInterface::connect(Drive& drive, const zwi_node_rec& node)
{
    Member& member = members_[drive.options().node];
    member.drive = &drive;
    member.frames.resize(std::max<std::size_t>(member.frames.size(), node.channel + 1U));
    member.frames[node.channel] = framesOf(node);
    member.mailboxes.push_back({node.acyclic_request, node.acyclic_response});
    member.sent.resize(member.frames.size() * inputBytes);
    drive.listenTo([this](u8 sender) { return frameSentBy(sender); });
}

void SharedInterface::cycle(Duration now, Duration length)
{
    for (auto& [node, member] : members_) {
        for (Mailboxes& mailboxes : member.mailboxes)
            serve(*member.drive, mailboxes, now);
        member.drive->step(now, length, member.frames);
    }
    // Only now, so that a value takes one cycle to any drive, whatever their order.
    for (auto& [node, member] : members_)
        keepSent(member);
}

void SharedInterface::serve(Drive& drive, Mailboxes& mailboxes, Duration now)
{
    if (zwi_mailbox& request = *mailboxes.request; request.full != 0) {
        // The length is the manager's word; a real module would read past its frame.
        if (request.length > sizeof request.frame)
            os::fatal("an acyclic request is longer than the frame of its mailbox");
        if (std::optional<AcyclicAnswer> answer = drive.receive(Bytes{request.frame}.first(request.length), false))
            mailboxes.waiting.push_back({std::move(answer->frame), now + answer->extraDelay});
        request.full = 0;
    }

    zwi_mailbox& response = *mailboxes.response;
    if (response.full != 0 || mailboxes.waiting.empty() || mailboxes.waiting.front().due > now)
        return;
    const Buffer& frame = mailboxes.waiting.front().frame;
    response.length = static_cast<u32>(copyBytes(response.frame, frame));
    // Handed over last, as the manager takes the response as soon as it sees this word.
    response.full = 1;
    mailboxes.waiting.pop_front();
}

void SharedInterface::keepSent(Member& member)
{
    for (std::size_t channel = 0; channel < member.frames.size(); ++channel) {
        if (const MutableBytes response = member.frames[channel].response; !response.empty())
            copyBytes(MutableBytes{member.sent}.subspan(channel * inputBytes), {response.data(), inputBytes});
    }
}

Bytes SharedInterface::frameSentBy(u8 node) const
{
    if (node == controllerNodeHere)
        return broadcast_;
    const auto found = members_.find(node);
    return found != members_.end() ? Bytes{found->second.sent} : Bytes{};
}

} // namespace vrd7::host
