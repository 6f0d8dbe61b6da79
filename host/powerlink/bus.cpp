/*
 * Keeps the nodes and data points of one bus and moves its traffic. The images belong to the
 * caller; each node works on its own slice of them. Broadcasts wait in a queue until the next
 * cycle, which hands them to every node before the nodes run.
 */
#include "host/powerlink/bus.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace vrd7::host {

Bus::Bus(BusOptions options, MutableBytes outputImage, MutableBytes inputImage)
    : options_{std::move(options)}, outputImage_{outputImage}, inputImage_{inputImage}
{
    if (options_.broadcastBytes > frameBytes)
        throw std::invalid_argument{"the broadcast channel is longer than a frame"};
    // The broadcast channel appears as an ordinary data point at bit 0 of the managing node's
    // frame; 64 bytes become a length of 512 bits.
    if (options_.broadcastBytes != 0) {
        addDataPoint({.name = "VRD7_MC_BROADCAST",
                      .node = managingNode,
                      .bitLength = static_cast<u16>(options_.broadcastBytes * 8),
                      .direction = pl::Direction::output});
    }
}

Node& Bus::addNode(NodeOptions options)
{
    const u8 number = options.number;
    // The node in front must have been added earlier. Its pointer stays valid because nodes_ owns
    // the nodes through unique_ptr and growing the vector does not move them.
    const Node* front = options.behind != 0 ? node(options.behind) : nullptr;
    if (node(number) != nullptr)
        throw std::invalid_argument{"node " + std::to_string(number) + " is on the bus already"};
    if (options.behind != 0 && front == nullptr)
        throw std::invalid_argument{"node " + std::to_string(number) + " lies behind one that is not on the bus"};
    nodes_.push_back(std::make_unique<Node>(std::move(options), outputFrame(number), inputFrame(number), front));
    byNumber_[number] = nodes_.back().get();
    return *nodes_.back();
}

void Bus::addDataPoint(DataPoint point)
{
    options_.dataPoints.push_back(std::move(point));
}

const DataPoint* Bus::findDataPoint(const std::string& channel, const std::string& name) const
{
    for (const DataPoint& point : options_.dataPoints) {
        if (point.name == name && channel == (point.channel.empty() ? options_.device : point.channel))
            return &point;
    }
    return nullptr;
}

void Bus::cycle(Duration now)
{
    // The queue is emptied before delivery, so a broadcast added meanwhile waits for the next
    // cycle and cannot disturb this loop.
    for (const Buffer& frame : std::exchange(broadcasts_, {})) {
        for (const auto& node : nodes_)
            node->deliverBroadcast(frame);
    }
    for (const auto& node : nodes_)
        node->cycle(now, options_.cycle);
}

void Bus::discardTraffic()
{
    broadcasts_.clear();
    for (const auto& node : nodes_)
        node->discardTraffic();
    // Only the outputs are zeroed; the input image is not cleared here.
    std::fill(outputImage_.begin(), outputImage_.end(), 0);
}

} // namespace vrd7::host
