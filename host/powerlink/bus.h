// One POWERLINK interface of the controller with the nodes that are configured on it.
#pragma once

#include "host/powerlink/node.h"

#include <array>
#include <memory>

namespace vrd7::host {

// A named place in a cyclic frame.
struct DataPoint {
    std::string channel; // empty stands for the bus' device name
    std::string name;
    u8 node = 0;
    u16 bitOffset = 0;
    u16 bitLength = 0;
    u16 dataType = 0;
    pl::Direction direction = pl::Direction::input;
};

struct BusOptions {
    std::string device = "SL1.IF1";
    u8 number = 1;
    Duration cycle{1000};
    u32 protocolVersion = 2;
    i8 outputTaskClass = 0;
    u32 muxPrescale = 1;
    u32 interfaceValue = 0;
    Duration answerDelay{0}; // from an acyclic request to its answer; 0: one cycle of task class 1
    u16 broadcastBytes = 0;  // the size of the data point "VRD7_MC_BROADCAST"; 0: there is none
    std::vector<DataPoint> dataPoints;
};

class Bus {
public:
    // The controller's own node: its output frame is the broadcast frame, which every station can read.
    static constexpr u8 managingNode = 240;
    static constexpr std::size_t nodeNumbers = 256;
    static constexpr std::size_t frameBytes = 512;
    static constexpr std::size_t imageBytes = nodeNumbers * frameBytes;

    // The images hold the frames of all nodes, in the order of their numbers.
    Bus(BusOptions options, MutableBytes outputImage, MutableBytes inputImage);

    const BusOptions& options() const { return options_; }

    // Configures a node. A `Drive` does that for itself.
    Node& addNode(NodeOptions options);
    // Null for a node that is not configured.
    Node* node(u8 number) const { return byNumber_[number]; }

    void addDataPoint(DataPoint point);
    const DataPoint* findDataPoint(const std::string& channel, const std::string& name) const;

    // The frames exist for every node number, configured or not.
    MutableBytes outputFrame(u8 node) const { return outputImage_.subspan(node * frameBytes, frameBytes); }
    MutableBytes inputFrame(u8 node) const { return inputImage_.subspan(node * frameBytes, frameBytes); }
    MutableBytes inputImage() const { return inputImage_; }
    // What a station that listens to that node receives.
    Bytes frameSentBy(u8 node) const { return node == managingNode ? outputFrame(node) : inputFrame(node); }

    // What plState reports. It does not affect the traffic.
    pl::State state = pl::interfaceState::ready;

    // The rest is for the network and the library.
    void broadcast(Bytes frame) { broadcasts_.emplace_back(frame.begin(), frame.end()); }
    bool isBroadcasting() const { return !broadcasts_.empty(); }
    void cycle(Duration now);
    // The controller restarts: it forgets what it sent and what it was about to receive.
    void discardTraffic();

private:
    BusOptions options_;
    MutableBytes outputImage_;
    MutableBytes inputImage_;
    std::vector<std::unique_ptr<Node>> nodes_;
    std::array<Node*, nodeNumbers> byNumber_{};
    std::vector<Buffer> broadcasts_;
};

} // namespace vrd7::host
