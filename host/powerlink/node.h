// One node number of a bus: its configuration, its two frames, its cable and its acyclic traffic.
#pragma once

#include "host/powerlink/station.h"
#include "platform/powerlink.h"

#include <deque>
#include <map>
#include <string>

namespace vrd7::host {

// Where an entry of the station's object dictionary lies in its frame, in bytes.
struct PdoEntry {
    u16 index = 0;
    u8 subIndex = 0;
    u16 offset = 0;
    u16 length = 0;
};

struct NodeOptions {
    u8 number = 1;
    bool multiplexed = false;
    u32 stationValue = 1;          // see pl::servesCyclicChannelInBootLoader
    std::vector<PdoEntry> mapping; // empty: no mapping is defined
    u8 behind = 0;                 // the node that this one's cable passes through; it must be on the bus already
};

// What the controller was told about a component for its hardware tree.
struct HardwareTreeEntry {
    u32 typeValue = 0;
    std::string typeName;
    u32 position = 0;
    std::map<std::string, std::string> attributes; // numbers in decimal
};

class Node {
public:
    Node(NodeOptions options, MutableBytes output, MutableBytes input, const Node* front);

    const NodeOptions& options() const { return options_; }
    MutableBytes output() const { return output_; }
    MutableBytes input() const { return input_; }
    const u32& netTime() const { return netTime_; }
    pl::State state() const;

    // Without a station the node is a foreign device that is always there, and whose input frame the test fills.
    void attach(Station* station) { station_ = station; }

    // The station runs on while it is unplugged.
    void unplug() { plugged_ = false; }
    void plugIn() { plugged_ = true; }
    bool isPluggedIn() const { return plugged_; }
    // Holds the node in a state, and lets only that state's traffic through; nothing lets it go.
    void forceState(std::optional<pl::State> state) { forcedState_ = state; }

    // These act on the next acyclic answers; their requests are carried out all the same.
    void dropAnswers(u32 count) { answersToDrop_ = count; }
    void delayNextAnswer(Duration delay) { nextAnswerDelay_ = delay; }

    std::vector<HardwareTreeEntry> hardwareTree;
    bool hardwareTreeOpened = false;

    // The rest is for the bus and the library.
    void send(Bytes frame, Duration answerDue);
    std::optional<Buffer> takeAnswer(Duration now);
    void deliverBroadcast(Bytes frame);
    void cycle(Duration now, Duration length);
    void discardTraffic();

private:
    struct FrameUnderWay {
        Buffer frame;
        Duration answerDue{0};
    };

    pl::State ownState() const;
    bool canReceive() const { return station_ != nullptr && pl::allowsAcyclic(state()); }
    void deliver(const FrameUnderWay& request);

    NodeOptions options_;
    MutableBytes output_;
    MutableBytes input_;
    const Node* front_;
    Station* station_ = nullptr;
    bool plugged_ = true;
    std::optional<pl::State> forcedState_;
    u32 netTime_ = 0;
    std::vector<FrameUnderWay> requests_;
    std::deque<FrameUnderWay> answers_;
    u32 answersToDrop_ = 0;
    Duration nextAnswerDelay_{0};
};

} // namespace vrd7::host
