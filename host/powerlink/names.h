// The texts and the idents by which the library's callers name interfaces, stations and channels.
#pragma once

#include "host/powerlink/network.h"

namespace vrd7::host {

// Reads a name from left to right. After the first thing that does not fit, `complete` is false.
class NameReader {
public:
    explicit NameReader(const char* name) : rest_{name != nullptr ? name : ""} {}

    // Passes over the text if it comes next.
    bool accept(std::string_view text);
    NameReader& expect(std::string_view text);
    u32 number(u32 highest);
    // "PL<bus>"; null for a bus that does not exist.
    Bus* bus(const Network& network);
    u8 nodeNumber() { return static_cast<u8>(number(Bus::nodeNumbers - 1)); }

    bool complete() const { return ok_ && rest_.empty(); }

private:
    std::string_view rest_;
    bool ok_ = true;
};

// "<device name>.ST<node>"
std::optional<NodeAddress> findStation(const Network& network, const char* name);

// What an ident or the handle of an acyclic channel stands for. Both are this record as a number, so the library
// keeps no table of them.
struct Target {
    enum class Kind : u16 { none, interface, station, stationChannel, broadcastChannel, broadcastResponseChannel };

    Kind kind = Kind::none;
    NodeAddress address;

    u32 ident() const;
    // Of kind `none` for a number that the library did not hand out.
    static Target of(const Network& network, u32 ident);
};

} // namespace vrd7::host
