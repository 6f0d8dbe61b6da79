// What a drive tells about its boot loader and its operating system.
#include "host/drive/channel.h"

namespace vrd7::host {

namespace {

constexpr std::size_t identificationBytes = 28;
// Where a module's header names the hardware that it is for.
constexpr std::size_t hardwareFieldsOffset = 29;

void writeIdentification(ByteWriter& writer, const FirmwareModule& module)
{
    writer.write(module.length).write(module.version).write(module.date).skip(1);
}

Buffer identification(const DriveOptions& options)
{
    Buffer data(identificationBytes);
    ByteWriter writer{data};
    writer.write(options.hardwareType).write(options.ncHardwareVersion).skip(2);
    writeIdentification(writer, options.operatingSystem.value_or(FirmwareModule{.length = 0}));
    writeIdentification(writer, options.bootLoader);
    return data;
}

// Opening a module also makes it the one that version and date speak of.
std::optional<Buffer> openModule(Channel& channel, ParId id, const std::optional<FirmwareModule>& module)
{
    if (!module)
        return std::nullopt;
    channel.parameters.set(ParId::moduleVersion, module->version);
    channel.parameters.set(ParId::moduleDate, Value{module->date});

    const DriveOptions& options = channel.device.options;
    Buffer image(module->length);
    ByteWriter writer{image};
    writer.seek(hardwareFieldsOffset);
    writer.write(options.hardwareType).writeBig(toNumber(id)).write(options.ncHardwareVersion);
    return image;
}

} // namespace

void addFirmware(Channel& channel)
{
    const DriveOptions& options = channel.device.options;
    channel.blocks.onRead(ParId::identificationData, [&options] { return identification(options); });
    channel.blocks.onRead(ParId::bootLoaderModule, [&options, &channel] {
        return openModule(channel, ParId::bootLoaderModule, options.bootLoader);
    });
    channel.blocks.onRead(ParId::operatingSystemModule, [&options, &channel] {
        return openModule(channel, ParId::operatingSystemModule, options.operatingSystem);
    });
}

} // namespace vrd7::host
