/*
 * Parses names such as "PL1" or "PL1.ST5" and packs what they stand for into a 32-bit ident and
 * back. `NameReader` consumes its text step by step and remembers a failure, so callers chain the
 * steps and ask `complete` once at the end.
 */
#include "host/powerlink/names.h"

#include <charconv>

namespace vrd7::host {

namespace {

struct PackedTarget {
    u8 node;
    u8 bus;
    Target::Kind kind;
};

} // namespace

bool NameReader::accept(std::string_view text)
{
    if (!rest_.starts_with(text))
        return false;
    rest_.remove_prefix(text.size());
    return true;
}

NameReader& NameReader::expect(std::string_view text)
{
    ok_ = accept(text) && ok_;
    return *this;
}

u32 NameReader::number(u32 highest)
{
    u32 value = 0;
    const std::from_chars_result parsed = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
    rest_.remove_prefix(parsed.ptr - rest_.data());
    ok_ = ok_ && parsed.ec == std::errc{} && value <= highest;
    // A failed read gives 0, which can be a real number too; only `complete` tells them apart.
    return ok_ ? value : 0;
}

Bus* NameReader::bus(const Network& network)
{
    Bus* found = network.findBus(expect("PL").number(UINT8_MAX));
    ok_ = ok_ && found != nullptr;
    return found;
}

std::optional<NodeAddress> findStation(const Network& network, const char* name)
{
    for (const auto& bus : network.buses()) {
        // A failure sticks to its reader, so each bus needs a new one.
        NameReader reader{name};
        const u8 number = reader.expect(bus->options().device).expect(".ST").nodeNumber();
        if (reader.complete())
            return NodeAddress{bus.get(), number};
    }
    return std::nullopt;
}

u32 Target::ident() const
{
    // With the low byte first, station 5 on bus 1 gives 0x00020105.
    return std::bit_cast<u32>(PackedTarget{address.number, address.bus->options().number, kind});
}

Target Target::of(const Network& network, u32 ident)
{
    const auto packed = std::bit_cast<PackedTarget>(ident);
    Bus* bus = network.findBus(packed.bus);
    if (bus == nullptr || packed.kind > Kind::broadcastResponseChannel)
        return {};
    return {packed.kind, {bus, packed.node}};
}

} // namespace vrd7::host
