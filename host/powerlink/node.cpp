/*
 * Plays one node's part in a bus cycle: it hands waiting requests to the station, queues the
 * answers with their due times, then lets the station exchange its frames. `state` decides what
 * gets through, from the node itself and from those its cable passes through. `send` and
 * `takeAnswer` are the two ends of the acyclic path, with `cycle` between them.
 */
#include "host/powerlink/node.h"

#include <utility>

namespace vrd7::host {

Node::Node(NodeOptions options, MutableBytes output, MutableBytes input, const Node* front)
    : options_{std::move(options)}, output_{output}, input_{input}, front_{front}
{
}

pl::State Node::state() const
{
    // Asks each node in front for its own state, as the loop already walks the whole chain. One
    // that bars acyclic traffic makes this node absent, even if its state is forced.
    for (const Node* node = front_; node != nullptr; node = node->front_) {
        if (!pl::allowsAcyclic(node->ownState()))
            return pl::stationState::absent;
    }
    return ownState();
}

pl::State Node::ownState() const
{
    if (forcedState_)
        return *forcedState_;
    if (!plugged_)
        return pl::stationState::absent;
    switch (station_ != nullptr ? station_->condition() : Station::Condition::running) {
    case Station::Condition::off: return pl::stationState::absent;
    case Station::Condition::restarting: return pl::stationState::restarting;
    case Station::Condition::running: break;
    }
    return pl::stationState::cyclic;
}

void Node::send(Bytes frame, Duration answerDue)
{
    requests_.push_back({Buffer(frame.begin(), frame.end()), answerDue});
}

std::optional<Buffer> Node::takeAnswer(Duration now)
{
    // Answers leave in the order of their requests: a delayed one at the front holds back those
    // behind it.
    if (answers_.empty() || answers_.front().answerDue > now)
        return std::nullopt;
    Buffer frame = std::move(answers_.front().frame);
    answers_.pop_front();
    return frame;
}

void Node::deliverBroadcast(Bytes frame)
{
    if (canReceive())
        station_->receive(frame, true);
}

void Node::deliver(const FrameUnderWay& request)
{
    if (!canReceive())
        return;
    std::optional<AcyclicAnswer> answer = station_->receive(request.frame, false);
    if (!answer)
        return;
    // Dropped only after the station has acted on the request; a drop leaves `nextAnswerDelay_`
    // for the next answer that is queued.
    if (answersToDrop_ != 0) {
        --answersToDrop_;
        return;
    }
    const Duration due = request.answerDue + answer->extraDelay + std::exchange(nextAnswerDelay_, Duration{0});
    answers_.push_back({std::move(answer->frame), due});
}

void Node::cycle(Duration now, Duration length)
{
    if (!requests_.empty()) {
        // The list is emptied first, so a request sent during delivery waits for the next cycle.
        for (const FrameUnderWay& request : std::exchange(requests_, {}))
            deliver(request);
    }
    // Read after the deliveries, since a request can change the station's condition.
    const bool exchanging = state() == pl::stationState::cyclic;
    if (station_ != nullptr)
        station_->cycle({now, length, exchanging, output_, input_});
    if (exchanging)
        netTime_ = static_cast<u32>(now.count());
}

void Node::discardTraffic()
{
    requests_.clear();
    answers_.clear();
}

} // namespace vrd7::host
