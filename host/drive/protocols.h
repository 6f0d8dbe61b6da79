// The drive's side of the two parameter channels: from frames to requests, and from answers back to frames.
#pragma once

#include "host/drive/script.h"

#include <deque>

namespace vrd7::host {

// A request that has arrived, and what is to become of it.
struct AdmittedRequest {
    Request request;
    Treatment treatment;
    u64 serial = 0; // counts the drive's requests
};

// The drive behind the protocols.
class RequestServer {
public:
    virtual AdmittedRequest admit(Request request) = 0;
    // Nothing when the treatment is not to carry it out. It may restart the drive.
    virtual std::optional<Answer> carryOut(const AdmittedRequest& admitted) = 0;

protected:
    ~RequestServer() = default;
};

// One for each drive channel. A request is new when its counter has changed, and its answer stands until the next one.
class CyclicProtocol {
public:
    static constexpr std::size_t frameBytes = 12; // of a request and of a response
    struct Cycle {
        Bytes request;
        MutableBytes response; // empty while the drive is cut off: the answer waits for the cable
        u8 channel;
        Duration now;
        Duration answerDelay;
    };

    void step(RequestServer& server, const Cycle& cycle);
    // Loses the waiting requests and the standing answer. The request in the frame does not become new by it.
    void restart();

private:
    struct Waiting {
        AdmittedRequest admitted;
        u8 code;
        u8 counter;
        Duration due;
    };

    void take(RequestServer& server, const Cycle& cycle);
    void answerOldest(RequestServer& server);

    u8 lastCounter_ = 0;
    bool answerLost_ = false;
    // What the drive sends, and whether the controller's frame has it yet.
    std::array<u8, frameBytes> standing_{};
    bool unsent_ = false;
    std::deque<Waiting> waiting_;
};

// One for a drive.
class AcyclicProtocol {
public:
    std::optional<AcyclicAnswer> receive(RequestServer& server, Bytes frame, bool broadcast);
    void restart() { previous_.clear(); }

private:
    // A frame that equals the previous one is a resend: it gets the same answer and is not carried out again.
    Buffer previous_;
    Buffer previousAnswer_;
};

} // namespace vrd7::host
