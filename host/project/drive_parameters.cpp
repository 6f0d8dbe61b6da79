/*
 * Turns parameters and data blocks into the bytes that bring them to a drive. Parameter tables
 * become XML text and then an NC data module, while data blocks go into such a module as they are.
 * The configured parameters take another path: they are gathered into one list for each channel
 * address, and then laid out as a directory of offsets with the lists behind it.
 */
#include "host/project/drive_parameters.h"

#include "host/append.h"

#include <array>
#include <map>

namespace vrd7::host {
namespace {

// Interface index, a spare byte, node and channel.
using ChannelAddress = std::array<u8, 4>;

std::map<ChannelAddress, ByteVector> listsOf(const std::vector<ConfiguredDrive>& drives)
{
    // The map sorts the lists by interface, node and channel, which is also their order in the
    // directory. Within a list the parameters keep the order they were given in, and a repeated
    // one stays in twice.
    std::map<ChannelAddress, ByteVector> lists;
    for (const ConfiguredDrive& drive : drives) {
        for (const ConfiguredParameter& parameter : drive.parameters) {
            ByteVector& list = lists[{drive.interfaceIndex, 0, drive.node, parameter.channel}];
            append(list, parameter.id, parameter.versionFrom, static_cast<u16>(parameter.value.size()));
            appendBytes(list, parameter.value);
        }
    }
    return lists;
}

} // namespace

std::string parameterTableText(const std::vector<TableParameter>& parameters)
{
    std::string text = "<?xml version=\"1.0\"?>\n<VordanParameters>\n";
    for (const TableParameter& parameter : parameters) {
        text += "  <Parameter ID=\"" + std::to_string(toNumber(parameter.id)) + "\" Value=\"" + parameter.value + '"';
        if (parameter.versionFrom != 0)
            text += " VersionFrom=\"" + std::to_string(parameter.versionFrom) + '"';
        text += parameter.disabled ? " Disabled=\"TRUE\"/>\n" : "/>\n";
    }
    return text + "</VordanParameters>\n";
}

ByteVector buildParameterTableModule(const std::string& name, const std::vector<TableParameter>& parameters)
{
    return buildParameterTableModuleFromText(name, parameterTableText(parameters));
}

ByteVector buildParameterTableModuleFromText(const std::string& name, std::string_view text)
{
    return buildNcDataModule(name, parameterTableModule, ByteVector(text.begin(), text.end()));
}

ByteVector buildDataBlockModule(const std::string& name, ParId id, const ByteVector& data)
{
    return buildNcDataModule(name, id == ParId::camData ? camModule : dataBlockModule, data);
}

ByteVector configuredParameterData(const std::vector<ConfiguredDrive>& drives)
{
    const std::map<ChannelAddress, ByteVector> lists = listsOf(drives);
    if (lists.empty())
        return {};
    // One entry more than there are lists, for the closing one. At 8 bytes an entry, two lists
    // make a directory of 24 bytes, so the first list has offset 24.
    const std::size_t directoryLength = (lists.size() + 1) * (sizeof(ChannelAddress) + sizeof(u32));
    ByteVector section;
    ByteVector behindDirectory;
    const auto nextOffset = [&] { return static_cast<u32>(directoryLength + behindDirectory.size()); };
    for (const auto& [address, list] : lists) {
        append(section, address, nextOffset());
        appendBytes(behindDirectory, list);
        append(behindDirectory, ParId::none);
    }
    // The closing entry has a zero address. As the lists are complete by now, its offset is the
    // length of the whole section.
    append(section, ChannelAddress{}, nextOffset());
    appendBytes(section, behindDirectory);
    return section;
}

} // namespace vrd7::host
