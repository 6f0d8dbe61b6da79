// The controller's POWERLINK library: its functions, which the modules bind by name, and the records and numbers that
// pass through them. Texts and data that a record points at must lie below 4 GiB.
#pragma once

#include "shared/addr32.h"
#include "shared/types.h"

namespace vrd7::pl {

// Names an interface or a station; `Action::getIdent` gives it.
using Ident = u32;
// An open acyclic channel or an exchange object; never 0.
using Handle = u32;
// For the actions that concern no particular interface or station.
constexpr Ident noIdent = 0;

// What every function but `plState` returns. Callers pass numbers they do not know on as error information.
using Result = u16;
namespace result {
constexpr Result ok = 0;
constexpr Result invalidName = 20901;
constexpr Result invalidIdent = 20902;
constexpr Result invalidArgument = 20903;
constexpr Result notImplemented = 20906; // by this version of the library
constexpr Result nothingReceived = 20917;
constexpr Result requestPending = 20919; // the last one has not been sent yet
constexpr Result noSuchDataPoint = 20923;
constexpr Result stationNotActive = 20925;
constexpr Result noMapping = 20933;
constexpr Result wrongDirection = 20953;
} // namespace result

// What `plState` returns; its meaning depends on what was asked about.
using State = u16;
constexpr State wrongIdent = 0xFFFF;

namespace interfaceState {
constexpr State notExisting = 0;
constexpr State starting = 2;
constexpr State ready = 5;
constexpr State fatal = 15;
} // namespace interfaceState

namespace stationState {
constexpr State notConfigured = 0;
constexpr State absent = 1; // configured, but switched off or unplugged
constexpr State restarting = 2;
constexpr State identifying = 3;
constexpr State acyclicOnly = 4;
constexpr State cyclic = 5;
constexpr State readyToOperate = 7;
constexpr State stopped = 8;
} // namespace stationState

constexpr bool isRestarting(State station)
{
    return station == stationState::restarting || station == stationState::identifying;
}

constexpr bool allowsAcyclic(State station)
{
    return station == stationState::acyclicOnly || station == stationState::cyclic ||
           station == stationState::readyToOperate || station == stationState::stopped;
}

namespace channelState {
constexpr State idle = 0;
constexpr State sending = 0x0200;
constexpr State sendMask = 0x0F00;
} // namespace channelState

// Whether the last request on an acyclic channel has not gone out yet.
constexpr bool isSending(State channel)
{
    return (channel & channelState::sendMask) == channelState::sending;
}

// An acyclic channel is named "PL<bus>/<node>/<service>". V1 and V2 are the interface's protocol version.
namespace acyclic {
constexpr u8 broadcastNode = 255;
constexpr u8 broadcastResponseNodeV2 = 252; // version 1 uses `broadcastNode`
constexpr u8 requestService = 253;
constexpr u8 broadcastResponseService = 252;

constexpr u16 stationModeV1 = 2;
constexpr u16 stationModeV2 = 66;
constexpr u16 broadcastModeV1 = 1;
constexpr u16 broadcastModeV2 = 17;
constexpr u16 broadcastResponseMode = 1;

constexpr u32 maxFrameLength = 256;
} // namespace acyclic

// The requests of `plAction`, each with the ident it takes and its argument record.
enum class Action : u16 {
    getIdent = 2,            // none; IdentQuery
    getInterfaceValue = 6,   // interface; u32 out, only worth tracing
    deviceToBusNumber = 7,   // none; BusNumberQuery
    getIfParameters = 9,     // interface; InterfaceParameters
    getStationFlags = 12,    // station; u32 out, see `stationMultiplexed`
    getStationValue = 13,    // station; u32 out, see `servesCyclicChannelInBootLoader`
    getMuxPrescale = 17,     // interface; u32 out
    getProtocolVersion = 20, // interface; u32 out
    getDataPointInfo = 21,   // none; DataPointQuery
    getPdoInfo = 22,         // none; PdoQuery
    pnpPlugged = 23,         // station; PluggedComponent
    openHardwareTree = 25,   // station; no argument
    getTaskClassInfo = 26,   // interface or none; TaskClassInfo. Not implemented: there is no network time
};

constexpr u32 stationMultiplexed = 0x20;

// Tells from the answer to `Action::getStationValue` whether a drive's boot loader has the cyclic parameter channel.
constexpr bool servesCyclicChannelInBootLoader(u32 stationValue)
{
    constexpr u32 firstGeneration = 4553;
    return stationValue != 0 && stationValue != firstGeneration;
}

struct IdentQuery {
    Addr32<const char> name{}; // "PL<bus>", "PL<bus>/<node>" or "<device name>.ST<node>"
    Ident ident = 0;           // out
};
VRD7_SIZE_IS(IdentQuery, 8);

struct BusNumberQuery {
    Addr32<const char> deviceName{};
    u8 busNumber = 0; // out
    u8 reserved[3]{};
};
VRD7_SIZE_IS(BusNumberQuery, 8);
VRD7_FIELD_AT(BusNumberQuery, busNumber, 4);

struct InterfaceParameters {
    u32 reserved0 = 0;
    u32 cycleUs = 0;
    u8 reserved1[11]{};
    i8 outputTaskClass = 0; // the task class whose end triggers the output cycle, 0 for none
    u32 reserved2 = 0;
};
VRD7_SIZE_IS(InterfaceParameters, 24);
VRD7_FIELD_AT(InterfaceParameters, cycleUs, 4);
VRD7_FIELD_AT(InterfaceParameters, outputTaskClass, 19);

// As the controller sees it.
enum class Direction : u8 {
    none = 0,
    input = 1,
    output = 2,
    crossTraffic = 3, // from one station to another; the controller reads it in the sender's frame
};

// Where a named data point lies in the cyclic frames.
struct DataPointQuery {
    Addr32<const char> channelName{}; // a device name, or a station name with a suffix such as ".SS1"
    Addr32<const char> dataPointName{};
    u8 reserved0 = 0;
    u8 senderNode = 0; // this and all that follows is out
    u16 reserved1 = 0;
    u16 bitOffset = 0;
    u16 reserved2 = 0;
    u16 bitLength = 0;
    u16 dataType = 0;
    u32 reserved3 = 0;
    Direction direction = Direction::none;
    u8 frameNode = 0; // the node to name in an exchange object for this data point
    u8 reserved4[10]{};
};
VRD7_SIZE_IS(DataPointQuery, 36);
VRD7_FIELD_AT(DataPointQuery, senderNode, 9);
VRD7_FIELD_AT(DataPointQuery, bitOffset, 12);
VRD7_FIELD_AT(DataPointQuery, bitLength, 16);
VRD7_FIELD_AT(DataPointQuery, dataType, 18);
VRD7_FIELD_AT(DataPointQuery, direction, 24);
VRD7_FIELD_AT(DataPointQuery, frameNode, 25);

// Where an entry of a station's object dictionary lies in its frame. Index 0 only asks whether there is a mapping.
struct PdoQuery {
    Addr32<const char> stationName{}; // "<device name>.ST<node>"
    u16 index = 0;
    u8 subIndex = 0;
    u8 reserved0[7]{};
    u16 bitOffset = 0; // out
    u16 bitLength = 0; // out
    u8 reserved1[18]{};
};
VRD7_SIZE_IS(PdoQuery, 36);
VRD7_FIELD_AT(PdoQuery, bitOffset, 14);
VRD7_FIELD_AT(PdoQuery, bitLength, 16);

// One property of a plugged component: a text, or a number where `text` is null.
struct PluggedAttribute {
    Addr32<const char> name{}; // null ends the list
    u32 value = 0;
    Addr32<const char> text{};
};
VRD7_SIZE_IS(PluggedAttribute, 12);

// A drive, plug-in card or motor for the controller's hardware tree.
struct PluggedComponent {
    u32 reserved = 0;
    u32 typeValue = 0;
    Addr32<const char> typeName{}; // null for the station itself
    u32 position = 0;              // slot or motor, from 1; 0 for the station itself
    Addr32<const PluggedAttribute> attributes{};
};
VRD7_SIZE_IS(PluggedComponent, 20);

// How a task class stands to the network cycle. Times are microseconds.
struct TaskClassInfo {
    i8 taskclass = 0; // in; the rest is out
    u8 synchron = 0;
    u8 reserved = 0;
    u8 outTrigger = 0;
    u32 sys_cycle = 0;
    u32 pl_cycle = 0;
    u32 tc_cycle = 0;
    u32 tc_outdelay = 0;
    u32 tc_tolerance = 0;
    u32 minSkew = 0;
    u32 maxSkew = 0;
    u32 minOutTime = 0;
    u32 maxOutTime = 0;
};
VRD7_SIZE_IS(TaskClassInfo, 40);

// Where a station's frames lie in the I/O images, for a task that copies them itself.
struct NodeInfo {
    u32 inputImage = 0;  // index among an image consumer's images, from 1; 0 when the station has none
    u32 inputOffset = 0; // of the station's input frame in that image
    u8 reserved0[24]{};
    Addr32<u8> outputFrame{};
    u32 reserved1 = 0;
};
VRD7_SIZE_IS(NodeInfo, 40);
VRD7_FIELD_AT(NodeInfo, outputFrame, 32);

} // namespace vrd7::pl

// The argument records and texts are read during the call only; the data of an exchange object must stay.
extern "C" {

// Creates an exchange object: in every cycle of the task class, inputs are copied to `data` before its programs run
// and outputs from `data` after them. Names: "%<kind>BPL<bus>.<node>.<byte offset>:SINT[<length>]" with the kind Q
// (output), I (input) or R (an output, read back); "%IDPL<bus>.<node>.NETTIME"; "%ID.SYSTIME".
vrd7::pl::Result plCECreate(const char* name, void* data, vrd7::i8 taskClass, vrd7::pl::Handle* handle);
vrd7::pl::Result plCEDelete(vrd7::pl::Handle handle);

// The state of an interface, a station or an acyclic channel.
vrd7::pl::State plState(vrd7::u32 identOrHandle);
vrd7::pl::Result plAction(vrd7::pl::Ident ident, vrd7::pl::Action action, void* argument, vrd7::u32 length);
vrd7::pl::Result plGetNodeInfo(const char* stationName, vrd7::pl::NodeInfo* info);
vrd7::pl::Result plConfig(const char* configuration);

vrd7::pl::Result plAcycOpen(const char* name, vrd7::u16 mode, vrd7::pl::Handle* handle);
vrd7::pl::Result plAcycWrite(vrd7::pl::Handle handle, const void* frame, vrd7::u32 length, vrd7::u32* accepted);
// Takes the oldest answer, cut to `length`; `result::nothingReceived` while there is none.
vrd7::pl::Result plAcycRead(vrd7::pl::Handle handle, void* frame, vrd7::u32 length, vrd7::u32* received);
vrd7::pl::Result plAcycInvite(vrd7::pl::Handle handle);
vrd7::pl::Result plAcycClose(vrd7::pl::Handle handle);

} // extern "C"
