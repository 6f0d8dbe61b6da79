// plAction: answers from the declaration of the buses and their nodes.
#include "host/kx/controller.h"
#include "host/powerlink/names.h"
#include "platform/task_classes.h"

namespace vrd7::host {

namespace {

using Kind = Target::Kind;

// The name is first looked up as a station name and only then read as a path: a bus, alone or
// followed by "/" and a node number. Both ways end in a Target, whose encoded form is the ident
// that later calls pass in.
pl::Result getIdent(const Target& /*none*/, pl::IdentQuery& query)
{
    // An unknown station name gives an empty address, and its null bus is what sends the code into
    // the path reading below.
    Target found{Kind::station, findStation(Network::current(), query.name).value_or(NodeAddress{})};
    if (found.address.bus == nullptr) {
        NameReader reader{query.name};
        found = {Kind::interface, {reader.bus(Network::current())}};
        // A node number is accepted here whether or not such a node is configured; checkIdent
        // tests that when the ident is used for a station action.
        if (reader.accept("/"))
            found = {Kind::station, {found.address.bus, reader.nodeNumber()}};
        // Tested before anything is stored, so a malformed name leaves query.ident as it was.
        if (!reader.complete())
            return pl::result::invalidName;
    }
    query.ident = found.ident();
    return pl::result::ok;
}

// A std::string must not be built from a null pointer, and callers may leave names out, so null
// becomes the empty string.
std::string textAt(const char* text)
{
    return text != nullptr ? text : "";
}

pl::Result getBusNumber(const Target& /*none*/, pl::BusNumberQuery& query)
{
    const Bus* bus = Network::current().findDevice(textAt(query.deviceName));
    if (bus == nullptr)
        return pl::result::invalidName;
    query.busNumber = bus->options().number;
    return pl::result::ok;
}

// The bus is used without a test because dispatch asks for Kind::interface, and checkIdent has
// refused every other kind by then.
pl::Result getInterfaceParameters(const Target& interface, pl::InterfaceParameters& parameters)
{
    const BusOptions& options = interface.address.bus->options();
    // The whole record is assigned, so members that are not named here fall back to their defaults
    // instead of keeping the caller's values.
    parameters = {.cycleUs = static_cast<u32>(options.cycle.count()), .outputTaskClass = options.outputTaskClass};
    return pl::result::ok;
}

// The setting is a template argument, so one function answers several actions while keeping the
// plain signature that Call::answer expects. Only u32 members of BusOptions fit; a setting of
// another type needs its own function, as the cycle does.
template <u32 BusOptions::*Setting>
pl::Result getBusSetting(const Target& interface, u32& value)
{
    value = interface.address.bus->options().*Setting;
    return pl::result::ok;
}

// Like the other station functions, this dereferences node() directly: checkIdent has already
// answered stationNotActive for a number without a node.
pl::Result getStationFlags(const Target& station, u32& flags)
{
    flags = station.address.node()->options().multiplexed ? pl::stationMultiplexed : 0;
    return pl::result::ok;
}

pl::Result getStationValue(const Target& station, u32& value)
{
    value = station.address.node()->options().stationValue;
    return pl::result::ok;
}

// The buses are searched in order and the first match wins, so a channel and name declared on two
// buses are found on the earlier one. The answer fields are written only on a match.
pl::Result getDataPointInfo(const Target& /*none*/, pl::DataPointQuery& query)
{
    for (const auto& bus : Network::current().buses()) {
        if (const DataPoint* point = bus->findDataPoint(textAt(query.channelName), textAt(query.dataPointName))) {
            query.senderNode = point->node;
            query.frameNode = point->node;
            query.bitOffset = point->bitOffset;
            query.bitLength = point->bitLength;
            query.dataType = point->dataType;
            query.direction = point->direction;
            return pl::result::ok;
        }
    }
    return pl::result::noSuchDataPoint;
}

// The results tell three cases apart: the station is unknown or has no node, it has no mapping at
// all, or its mapping lacks the requested object.
pl::Result getPdoInfo(const Target& /*none*/, pl::PdoQuery& query)
{
    const std::optional<NodeAddress> at = findStation(Network::current(), query.stationName);
    if (!at || at->node() == nullptr)
        return pl::result::stationNotActive;
    const std::vector<PdoEntry>& mapping = at->node()->options().mapping;
    if (mapping.empty())
        return pl::result::noMapping;
    // Index 0 only asks whether the station has a mapping; the query's offset and length stay
    // untouched.
    if (query.index == 0)
        return pl::result::ok;
    for (const PdoEntry& entry : mapping) {
        if (entry.index == query.index && entry.subIndex == query.subIndex) {
            // Mapping entries count in bytes, the query in bits: offset 6 and length 2 become 48
            // and 16.
            query.bitOffset = static_cast<u16>(entry.offset * 8);
            query.bitLength = static_cast<u16>(entry.length * 8);
            return pl::result::ok;
        }
    }
    return pl::result::noSuchDataPoint;
}

pl::Result openHardwareTree(const Target& station)
{
    station.address.node()->hardwareTreeOpened = true;
    return pl::result::ok;
}

// Each component is recorded twice: as a structured entry on the node and as one line of text at
// the controller.
pl::Result plugComponent(const Target& station, pl::PluggedComponent& component)
{
    HardwareTreeEntry entry{component.typeValue, textAt(component.typeName), component.position};
    // On device "SL1.IF1", station 3, a type "T" at position 2 with an attribute "a" of 5 gives
    // "SL1.IF1.ST3 T 2 a=5".
    std::string line = station.address.bus->options().device + ".ST" + std::to_string(station.address.number) + " " +
                       entry.typeName + " " + std::to_string(entry.position);
    // The attributes are an array that ends at the first null name; a null array means there are
    // none.
    for (const pl::PluggedAttribute* attribute = component.attributes;
         attribute != nullptr && attribute->name.get() != nullptr; ++attribute) {
        const std::string name = textAt(attribute->name);
        // A text takes precedence; the number counts only when the text is null. An empty text is
        // still a text.
        entry.attributes[name] =
            attribute->text.get() != nullptr ? textAt(attribute->text) : std::to_string(attribute->value);
        line += " " + name + "=" + entry.attributes[name];
    }
    // The entry is moved away only now, as the line above was built from its contents.
    station.address.node()->hardwareTree.push_back(std::move(entry));
    Network::current().controller().addHardwareEntry(std::move(line));
    return pl::result::ok;
}

// Task classes and buses start their cycles at the same instants, and outputs leave at the end of a cycle.
pl::Result getTaskClassInfo(const Target& interfaceOrNone, pl::TaskClassInfo& info)
{
    const Network& network = Network::current();
    // A scripted record replaces the caller's whole record, its taskclass included, and needs no
    // bus.
    if (const pl::TaskClassInfo* scripted = network.scriptedTaskClassInfo(info.taskclass)) {
        info = *scripted;
        return pl::result::ok;
    }
    // dispatch does not check the ident for this action, since it is optional. Without a target
    // the caller's record is returned unchanged.
    if (interfaceOrNone.kind == Kind::none)
        return pl::result::ok;

    const BusOptions& bus = interfaceOrNone.address.bus->options();
    // The new record is complete before it is assigned, so info.taskclass on the right is still
    // the caller's number. The cycle time and tolerance must be fetched afterwards, because this
    // assignment resets them.
    info = {.taskclass = info.taskclass,
            .synchron = 1,
            .outTrigger = bus.outputTaskClass == info.taskclass,
            .sys_cycle = _siosGetTickUsec(),
            .pl_cycle = static_cast<u32>(bus.cycle.count())};
    if (GetTaskclassCycleTime(info.taskclass, &info.tc_cycle) != 0 ||
        GetTaskclassMaxCycleTime(info.taskclass, &info.tc_tolerance) != 0)
        return pl::result::invalidArgument;
    // Outputs leave at the end of the cycle, so the earliest and the latest time coincide: a
    // tc_cycle of 2000 gives 2000 for both.
    info.minOutTime = info.tc_cycle;
    info.maxOutTime = info.tc_cycle;
    return pl::result::ok;
}

// One call of plAction, which checks the ident and the argument for the function that answers it.
struct Call {
    pl::Ident ident;
    void* argument;
    u32 length;

    // Decoded from the raw ident at each use, against the network that is current at that moment.
    Target target() const { return Target::of(Network::current(), ident); }

    // Kind::none means that the action does not depend on the ident, so whatever was passed is
    // accepted.
    pl::Result checkIdent(Kind kind) const
    {
        if (kind == Kind::none)
            return pl::result::ok;
        if (target().kind != kind)
            return pl::result::invalidIdent;
        // An ident can name a station that has no node; this gets its own result, distinct from an
        // ident of the wrong kind.
        const bool missing = kind == Kind::station && target().address.node() == nullptr;
        return missing ? pl::result::stationNotActive : pl::result::ok;
    }

    template <typename Record>
    pl::Result answer(Kind kind, pl::Result (*function)(const Target&, Record&)) const
    {
        // Record is deduced from the answering function, and its size must match exactly. This
        // test is what justifies the cast below: getStationValue, for instance, takes a u32 and so
        // insists on a length of 4.
        if (argument == nullptr || length != sizeof(Record))
            return pl::result::invalidArgument;
        const pl::Result checked = checkIdent(kind);
        return checked != pl::result::ok ? checked : function(target(), *static_cast<Record*>(argument));
    }

    // Chosen for functions that take no record, such as openHardwareTree; argument and length are
    // then ignored.
    pl::Result answer(Kind kind, pl::Result (*function)(const Target&)) const
    {
        const pl::Result checked = checkIdent(kind);
        return checked != pl::result::ok ? checked : function(target());
    }
};

// The kind in each row is a precondition of its function: those listed with interface or station
// dereference the bus or node untested. A new action needs the kind that its function relies on.
pl::Result dispatch(pl::Action action, const Call& call)
{
    switch (action) {
    case pl::Action::getIdent: return call.answer(Kind::none, getIdent);
    case pl::Action::getInterfaceValue: return call.answer(Kind::interface, getBusSetting<&BusOptions::interfaceValue>);
    case pl::Action::deviceToBusNumber: return call.answer(Kind::none, getBusNumber);
    case pl::Action::getIfParameters: return call.answer(Kind::interface, getInterfaceParameters);
    case pl::Action::getStationFlags: return call.answer(Kind::station, getStationFlags);
    case pl::Action::getStationValue: return call.answer(Kind::station, getStationValue);
    case pl::Action::getMuxPrescale: return call.answer(Kind::interface, getBusSetting<&BusOptions::muxPrescale>);
    case pl::Action::getProtocolVersion:
        return call.answer(Kind::interface, getBusSetting<&BusOptions::protocolVersion>);
    case pl::Action::getDataPointInfo: return call.answer(Kind::none, getDataPointInfo);
    case pl::Action::getPdoInfo: return call.answer(Kind::none, getPdoInfo);
    case pl::Action::pnpPlugged: return call.answer(Kind::station, plugComponent);
    case pl::Action::openHardwareTree: return call.answer(Kind::station, openHardwareTree);
    case pl::Action::getTaskClassInfo: return call.answer(Kind::none, getTaskClassInfo);
    }
    // Reached by action values that have no case. The switch has no default, so compiler warnings
    // can point out an enumerator that was forgotten.
    return pl::result::notImplemented;
}

} // namespace

} // namespace vrd7::host

// An injected failure comes first, then a result scripted for this action, then the real answer.
// The first two return before ident and argument are looked at, so the caller's record stays
// unchanged.
vrd7::pl::Result plAction(vrd7::pl::Ident ident, vrd7::pl::Action action, void* argument, vrd7::u32 length)
{
    using namespace vrd7;
    const host::Network& network = host::Network::current();
    if (const auto failure = static_cast<pl::Result>(network.controller().injectedFailure("plAction")))
        return failure;
    if (const pl::Result scripted = network.scriptedResult(action))
        return scripted;
    return host::dispatch(action, {ident, argument, length});
}
