// Builds what carries further parameters and data to a drive, as the engineering tool would.
#pragma once

#include "host/kx/module_image.h"
#include "shared/par_ids.h"

namespace vrd7::host {

// The NC module types.
inline constexpr u8 parameterTableModule = 16;
inline constexpr u8 camModule = 27;
inline constexpr u8 dataBlockModule = 33;

struct TableParameter {
    ParId id;
    std::string value; // stands in the text as it is given
    u16 versionFrom = 0;
    bool disabled = false;
};

// An axis gets tables at its network initialisation by the attribute "VordanParameterModule": names, with commas.
std::string parameterTableText(const std::vector<TableParameter>& parameters);
ByteVector buildParameterTableModule(const std::string& name, const std::vector<TableParameter>& parameters);
ByteVector buildParameterTableModuleFromText(const std::string& name, std::string_view text);

// The module to download a data block from: a cam module for ParId::camData.
ByteVector buildDataBlockModule(const std::string& name, ParId id, const ByteVector& data);

// A parameter that "vrd7cfg" holds for a drive.
struct ConfiguredParameter {
    ParId id;
    ByteVector value;
    u8 channel = 0;
    u16 versionFrom = 0;
};

struct ConfiguredDrive {
    u8 interfaceIndex = 0;
    u8 node = 1;
    std::vector<ConfiguredParameter> parameters;
};

// Section 1 of "vrd7cfg"; empty without parameters.
ByteVector configuredParameterData(const std::vector<ConfiguredDrive>& drives);

} // namespace vrd7::host
