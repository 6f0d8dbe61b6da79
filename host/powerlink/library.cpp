// The library's functions for exchange objects, states and acyclic channels. plAction is in actions.cpp.
#include "host/kx/controller.h"
#include "host/powerlink/exchange_objects.h"
#include "host/powerlink/names.h"

using namespace vrd7;
using namespace vrd7::host;
using Kind = Target::Kind;

namespace {

// A null subject becomes an empty one, so callers can pass on an unchecked name.
pl::Result injectedFailure(const char* function, const char* subject)
{
    return static_cast<pl::Result>(
        Network::current().controller().injectedFailure(function, subject != nullptr ? subject : ""));
}

// Writes the address as a subject such as "PL1/2", so that a failure can be aimed at the channel
// of a single node.
pl::Result injectedFailure(const char* function, const NodeAddress& at)
{
    const std::string subject = "PL" + std::to_string(at.bus->options().number) + "/" + std::to_string(at.number);
    return injectedFailure(function, subject.c_str());
}

// "PL<bus>.<node>"
NodeAddress readNode(NameReader& reader)
{
    // The caller consumes any prefix first and goes on with the same reader afterwards, so errors
    // in all parts show up in one final complete().
    Bus* bus = reader.bus(Network::current());
    return {bus, reader.expect(".").nodeNumber()};
}

// The word that a name such as "%IDPL1.2.NETTIME" stands for.
std::optional<Bytes> findTimeWord(const char* name)
{
    // The system time belongs to no bus, so it is matched as a whole name before a bus and node
    // are read.
    if (NameReader{name}.expect("%ID.SYSTIME").complete())
        return Network::current().exchangeObjects().systemTime();
    NameReader reader{name};
    const NodeAddress at = readNode(reader.expect("%ID"));
    // complete() comes first, so a node is looked up only for a name that was read in full.
    if (!reader.expect(".NETTIME").complete() || at.node() == nullptr)
        return std::nullopt;
    return bytesOf(at.node()->netTime());
}

// The bytes that a name such as "%QBPL1.2.0:SINT[12]" stands for, if it begins with the prefix.
std::optional<MutableBytes> findFrameArea(const char* name, std::string_view prefix,
                                          MutableBytes (Bus::*frameOf)(u8) const)
{
    // The result is a view into the live image, not a copy, which lets an exchange object work on
    // the frame in each cycle.
    NameReader reader{name};
    const NodeAddress at = readNode(reader.expect(prefix));
    const u32 offset = reader.expect(".").number(Bus::frameBytes);
    // The limit is what remains of the frame: offset 500 leaves 12 of the 512 bytes.
    const u32 length = reader.expect(":SINT[").number(Bus::frameBytes - offset);
    // The managing node has a frame but need not be configured as a Node, so it is exempt from the
    // node test.
    if (!reader.expect("]").complete() || length == 0 || (at.node() == nullptr && at.number != Bus::managingNode))
        return std::nullopt;
    return (at.bus->*frameOf)(at.number).subspan(offset, length);
}

// The prefix decides the direction. "%QB" copies data into the output frame, "%IB" copies the
// input frame into data, and "%RB" reads the output frame back, which makes it an input although
// it uses the same frame as "%QB".
std::optional<pl::Handle> createExchangeObject(const char* name, void* data, u32 taskClass)
{
    ExchangeObjects& objects = Network::current().exchangeObjects();
    if (const auto area = findFrameArea(name, "%QB", &Bus::outputFrame))
        return objects.addOutput(name, taskClass, *area, data);
    if (const auto area = findFrameArea(name, "%IB", &Bus::inputFrame))
        return objects.addInput(name, taskClass, *area, data);
    if (const auto area = findFrameArea(name, "%RB", &Bus::outputFrame))
        return objects.addInput(name, taskClass, *area, data);
    if (const auto word = findTimeWord(name))
        return objects.addInput(name, taskClass, *word, data);
    return std::nullopt;
}

// Names and modes differ between the protocol versions, and a caller must get both right.
Kind channelKind(const NodeAddress& at, u32 service, u16 mode)
{
    using namespace pl::acyclic;
    // Any version other than 1 follows the rules of version 2.
    const bool v1 = at.bus->options().protocolVersion == 1;
    if (service == broadcastResponseService) {
        // The response node differs between the versions, while the mode is the same for both.
        const bool fits = at.number == (v1 ? broadcastNode : broadcastResponseNodeV2) && mode == broadcastResponseMode;
        return fits ? Kind::broadcastResponseChannel : Kind::none;
    }
    if (service != requestService)
        return Kind::none;
    if (at.number == broadcastNode)
        return mode == (v1 ? broadcastModeV1 : broadcastModeV2) ? Kind::broadcastChannel : Kind::none;
    // Whether the station has a node is not asked here, so a channel to an unconfigured number can
    // be opened.
    return mode == (v1 ? stationModeV1 : stationModeV2) ? Kind::stationChannel : Kind::none;
}

// A configured delay wins; otherwise the answer takes one cycle of task class 1, or one bus cycle
// if that class does not exist. At 5000 with no delay and a class cycle of 2000 it is due at 7000.
Duration answerDue(const Bus& bus)
{
    const Controller& controller = Network::current().controller();
    if (bus.options().answerDelay != Duration{0})
        return controller.now() + bus.options().answerDelay;
    return controller.now() + (controller.hasTaskClass(1) ? controller.cycleTime(1) : bus.options().cycle);
}

} // namespace

// The data pointer is kept and used in every cycle of the task class until the object is deleted.
// It must stay valid that long and offer as many bytes as the name asks for. The handle is written
// only on success.
pl::Result plCECreate(const char* name, void* data, i8 taskClass, pl::Handle* handle)
{
    if (const pl::Result failure = injectedFailure("plCECreate", name))
        return failure;
    // ExchangeObjects uses the task class as an array index without a test, so it has to be
    // checked here.
    if (data == nullptr || !Network::current().controller().hasTaskClass(taskClass))
        return pl::result::invalidArgument;
    const std::optional<pl::Handle> created = createExchangeObject(name, data, taskClass);
    if (!created)
        return pl::result::invalidName;
    *handle = *created;
    return pl::result::ok;
}

// A handle that matches nothing removes nothing, and the result is still ok.
pl::Result plCEDelete(pl::Handle handle)
{
    Network::current().exchangeObjects().remove(handle);
    return pl::result::ok;
}

// Idents from plAction and handles from plAcycOpen share the encoding of Target, so one function
// can report on both.
pl::State plState(u32 identOrHandle)
{
    const Target target = Target::of(Network::current(), identOrHandle);
    const NodeAddress& at = target.address;
    switch (target.kind) {
    case Kind::none: break;
    case Kind::interface: return at.bus->state;
    case Kind::station: return at.node() != nullptr ? at.node()->state() : pl::stationState::notConfigured;
    // A broadcast counts as sending from plAcycWrite until the next bus cycle takes the frame from
    // the queue.
    case Kind::broadcastChannel: return at.bus->isBroadcasting() ? pl::channelState::sending : pl::channelState::idle;
    case Kind::stationChannel:
    case Kind::broadcastResponseChannel: return pl::channelState::idle;
    }
    // Kind::none ends up here, as there is no bus to ask.
    return pl::wrongIdent;
}

pl::Result plGetNodeInfo(const char* stationName, pl::NodeInfo* info)
{
    if (const pl::Result failure = injectedFailure("plGetNodeInfo", stationName))
        return failure;
    const Network& network = Network::current();
    const std::optional<NodeAddress> at = findStation(network, stationName);
    // The record is filled only for a configured node. Its input is described by image and byte
    // offset, its output by a direct address.
    if (!at || at->node() == nullptr)
        return pl::result::invalidName;
    // Each bus has one input image, whose index is the bus number.
    *info = {.inputImage = at->bus->options().number,
             .inputOffset = static_cast<u32>(at->node()->input().data() - at->bus->inputImage().data()),
             .outputFrame = at->node()->output().data()};
    return pl::result::ok;
}

pl::Result plConfig(const char* /*configuration*/)
{
    return pl::result::notImplemented;
}

// The name consists of a bus, a node and a service, separated by "/". A name that cannot be read
// gives invalidName; a readable one whose node, service and mode do not fit together gives
// invalidArgument.
pl::Result plAcycOpen(const char* name, u16 mode, pl::Handle* handle)
{
    if (const pl::Result failure = injectedFailure("plAcycOpen", name))
        return failure;
    NameReader reader{name};
    Bus* bus = reader.bus(Network::current());
    const NodeAddress at{bus, reader.expect("/").nodeNumber()};
    const u32 service = reader.expect("/").number(UINT8_MAX);
    // Must precede channelKind, which dereferences the bus.
    if (!reader.complete())
        return pl::result::invalidName;
    // The handle is just the encoded target. Nothing is allocated, so opening the same channel
    // twice does no harm.
    const Target channel{channelKind(at, service, mode), at};
    if (channel.kind == Kind::none)
        return pl::result::invalidArgument;
    *handle = channel.ident();
    return pl::result::ok;
}

pl::Result plAcycWrite(pl::Handle handle, const void* frame, u32 length, u32* accepted)
{
    const Target channel = Target::of(Network::current(), handle);
    const NodeAddress& at = channel.address;
    // Response channels are for reading only. The kind is tested before the injected failure
    // because building its subject needs a bus.
    if (channel.kind != Kind::stationChannel && channel.kind != Kind::broadcastChannel)
        return pl::result::invalidIdent;
    if (const pl::Result failure = injectedFailure("plAcycWrite", at))
        return failure;
    if (length > pl::acyclic::maxFrameLength)
        return pl::result::invalidArgument;

    const Bytes bytes{static_cast<const u8*>(frame), length};
    // A frame to a station without a node is dropped, yet the call reports it as accepted, so the
    // sender notices only that no answer arrives.
    if (channel.kind == Kind::broadcastChannel)
        at.bus->broadcast(bytes);
    else if (at.node() != nullptr)
        at.node()->send(bytes, answerDue(*at.bus));
    *accepted = length;
    return pl::result::ok;
}

pl::Result plAcycRead(pl::Handle handle, void* frame, u32 length, u32* received)
{
    const Target channel = Target::of(Network::current(), handle);
    const NodeAddress& at = channel.address;
    if (channel.kind != Kind::stationChannel && channel.kind != Kind::broadcastResponseChannel)
        return pl::result::invalidIdent;
    if (const pl::Result failure = injectedFailure("plAcycRead", at))
        return failure;
    // A broadcast response channel may be read but yields nothing.
    if (channel.kind != Kind::stationChannel || at.node() == nullptr)
        return pl::result::nothingReceived;

    // The current time goes along because plAcycWrite gave the node a time at which the answer is
    // due. Without an answer, frame and received stay unchanged.
    const std::optional<Buffer> answer = at.node()->takeAnswer(Network::current().controller().now());
    if (!answer)
        return pl::result::nothingReceived;
    *received = static_cast<u32>(copyBytes({static_cast<u8*>(frame), length}, *answer));
    return pl::result::ok;
}

pl::Result plAcycInvite(pl::Handle /*handle*/)
{
    return pl::result::notImplemented;
}

// An open channel holds nothing that would have to be given back.
pl::Result plAcycClose(pl::Handle /*handle*/)
{
    return pl::result::ok;
}
