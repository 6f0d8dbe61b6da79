// Builds the modules that configure the NC manager, as the engineering tool would.
#pragma once

#include "host/kx/module_image.h"
#include "shared/axis.h"
#include "shared/nc_records.h"

#include <utility>

namespace vrd7::host {

// The NC module types.
inline constexpr u8 configurationModule = 11;
inline constexpr u8 initParameterModule = 12;
inline constexpr u8 deploymentModule = 28;

// The settings in the header of "vrd7cfg".
struct ManagerSettings {
    u16 traceEntriesPerNode = 1000;
    u16 bufferLength = 252;
    u8 taskClass = 1;
    bool earlyBinding = true;
    u8 downloadOption = 0;
    bool restartAfterDownload = true;
    bool readSafetyLogbook = false;
    u8 basisInit = 1; // 0 without drives, 1 on, 2 waits for a first drive, 3 not requested
    bool automaticInit = true;
    bool reportBootOrder = false;
    bool liveSignMonitoring = false;
    bool traceDataBlocks = false;
    bool traceActions = true;
    bool holdStartupTrace = false;
    bool longTraceRing = false;
    bool parallelCamTransfer = false;
    u8 camTransferTaskClass = 0;
    bool neverShare = false;
};

struct InterfaceConfiguration {
    std::string name;
    InterfaceKind kind = InterfaceKind::powerlink;
    std::vector<u16> nodes; // the deployment adds those of its axes
    u8 taskClass = 0;       // POWERLINK: of the cyclic PLCopen data; ZWI: of the interface
    u8 broadcastOption = 0;
    u16 zwiSize = 0;
    u8 cycleTimeMode = 0; // of the drives on POWERLINK
};

// Section 2 of "vrd7cfg".
ByteVector configurationData(const ManagerSettings& settings, const std::vector<InterfaceConfiguration>& interfaces);

// The attributes of an "NcObject", in their order. Values stand in the text as they are given.
using Attributes = std::vector<std::pair<std::string, std::string>>;

std::string deploymentText(const std::vector<Attributes>& objects);
ByteVector buildDeploymentModule(std::string_view text, const std::string& name = "VRD7MAP",
                                 HardwareId package = HardwareId::vrd7);

// Bytes for the user record of an NC object.
struct InitParameterChunk {
    u16 offset;
    ByteVector data;
};

struct InitParameters {
    NcObjectType objectType = ncAXIS;
    std::vector<InitParameterChunk> chunks;
    u16 version = softwareVersion;
    HardwareId package = HardwareId::vrd7;

    // A module can address its object itself, in place of being named by the deployment.
    u8 node = 0;
    u8 channel = 0;
    u8 interfaceIndex = 0;
    ModuleKind kind = ModuleKind::powerlink;
};

// Section 2 of an init-parameter module.
ByteVector initParameterData(const InitParameters& parameters);

// Parameters with which an axis works: 1000 units a revolution, generous limits, direct homing.
VRD7AXIS_typ defaultAxisParameters(NcObjectType type);

// The parameter groups of an axis record, without their status fields.
std::vector<InitParameterChunk> parameterChunks(const VRD7AXIS_typ& axis);

} // namespace vrd7::host
