// How a test makes a drive misbehave on chosen requests.
#pragma once

#include "host/drive/request.h"

namespace vrd7::host {

// Which requests a rule is for. A ParID alone stands for all its requests from now on.
struct Requests {
    static constexpr u32 always = 0xFFFFFFFF;

    Requests(ParId id) : parId{id} {}
    static Requests all() { return ParId::none; }
    // The n-th request from now, whatever its ParID; 1 is the next.
    static Requests nth(u32 n) { return all().after(n - 1).once(); }

    // Lets so many matching requests pass first.
    Requests after(u32 requests) const { return with(&Requests::toPass, requests); }
    Requests times(u32 requests) const { return with(&Requests::toCatch, requests); }
    Requests once() const { return times(1); }
    Requests onChannel(u8 number) const { return with(&Requests::channel, std::optional{number}); }
    Requests onRoad(Road only) const { return with(&Requests::road, std::optional{only}); }

    ParId parId;
    u32 toPass = 0;
    u32 toCatch = always;
    std::optional<u8> channel;
    std::optional<Road> road;

private:
    template <typename T>
    Requests with(T Requests::*member, T value) const
    {
        Requests changed = *this;
        changed.*member = value;
        return changed;
    }
};

// What becomes of a request. The default is that of a sound drive.
struct Treatment {
    Refusal refusal;
    Duration delay{0};
    bool carriedOut = true;
    bool answered = true;
    std::optional<Value> falseValue; // in place of what a read gives
};

class Script {
public:
    void add(const Requests& which, const Treatment& treatment) { rules_.push_back({which, treatment}); }
    void clear() { rules_.clear(); }

    // Counts the request against every rule; of several that catch it, the newest holds.
    Treatment treatmentOf(const Request& request);

private:
    struct Rule {
        Requests which;
        Treatment treatment;
    };

    std::vector<Rule> rules_;
};

} // namespace vrd7::host
