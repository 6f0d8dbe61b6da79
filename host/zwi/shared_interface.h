// One ZWI or simulated interface as its module runs it: drive models on the node records of the NC manager.
#pragma once

#include "host/drive/drive.h"
#include "shared/zwi_records.h"

#include <deque>
#include <map>

namespace vrd7::host {

class SharedInterface {
public:
    explicit SharedInterface(const zwi_if_rec& record) : broadcast_{record.broadcast.get(), record.broadcast_size} {}
    ~SharedInterface();
    SharedInterface(const SharedInterface&) = delete;
    SharedInterface& operator=(const SharedInterface&) = delete;

    // The node record names the drive's channel.
    void connect(Drive& drive, const zwi_node_rec& node);

    void cycle(Duration now, Duration length);

private:
    struct Response {
        Buffer frame;
        Duration due;
    };

    struct Mailboxes {
        zwi_mailbox* request;
        zwi_mailbox* response;
        std::deque<Response> waiting;
    };

    struct Member {
        Drive* drive = nullptr;
        std::vector<ChannelFrames> frames; // by channel
        std::vector<Mailboxes> mailboxes;
        Buffer sent; // its inputs as one frame of the basic layout, which is how other drives address them
    };

    static void serve(Drive& drive, Mailboxes& mailboxes, Duration now);
    static void keepSent(Member& member);
    Bytes frameSentBy(u8 node) const;

    Bytes broadcast_;
    std::map<u8, Member> members_; // by node
};

} // namespace vrd7::host
