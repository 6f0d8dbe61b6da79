// The drive's boot loader and operating system: what it tells about them, and how it takes and burns new ones.
#include "host/drive/channel.h"
#include "host/kx/image_format.h"

#include <utility>

namespace vrd7::host {

namespace {

constexpr std::size_t identificationBytes = 28;

namespace burnStatus {
constexpr u8 burning = 1;
constexpr u8 noImage = 0x81;
} // namespace burnStatus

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

// Section 0 of a module that the drive came with, which is made for just its hardware.
Buffer factoryInfo(const DriveOptions& options, ParId id)
{
    kx::ImageInfo info{.ncSubtype = options.hardwareType};
    ByteWriter{info.ncDetails}.writeBig(toNumber(id)).write(options.ncHardwareVersion);
    return {bytesOf(info).begin(), bytesOf(info).end()};
}

FirmwareModule moduleOf(const Buffer& image)
{
    const kx::ImageInfo info = os::infoOf(image.data());
    return {.version = static_cast<u16>(info.version << 8 | info.revision),
            .length = static_cast<u32>(image.size()),
            .date = std::to_array(info.changed),
            .image = image};
}

class Firmware final : public Unit {
public:
    explicit Firmware(Channel& channel) : channel_{channel}, options_{channel.device.options}
    {
        channel.blocks.onRead(ParId::identificationData, [this] { return identification(options_); });
        for (const ParId id : {ParId::bootLoaderModule, ParId::operatingSystemModule}) {
            channel.blocks.onRead(id, [this, id] { return open(id); });
            channel.blocks.onWrite(id, [this, id](u16 /*index*/, const Buffer& image) { return take(id, image); });
        }
        channel.parameters.onWrite(ParId::moduleReadSection,
                                   [this](const Value& section) { return chooseSection(section.as<u32>()); });
        channel.parameters.onWrite(ParId::burnModule, [this](const Value&) { return startBurning(); });
        channel.parameters.onRead(ParId::burnStatus, [this] { return Value::of(status_); });
    }

private:
    struct Download {
        ParId id;
        Buffer image;
    };

    const FirmwareModule* installed(ParId id) const
    {
        if (id == ParId::bootLoaderModule)
            return &options_.bootLoader;
        return id == ParId::operatingSystemModule && options_.operatingSystem ? &*options_.operatingSystem : nullptr;
    }

    // Opening a module also makes it the one that version, date and section speak of.
    std::optional<Buffer> open(ParId id)
    {
        const FirmwareModule* module = installed(id);
        if (module == nullptr)
            return std::nullopt;
        opened_ = id;
        channel_.parameters.set(ParId::moduleVersion, module->version);
        channel_.parameters.set(ParId::moduleDate, Value{module->date});
        return module->image.empty() ? Buffer(module->length) : module->image;
    }

    Refusal chooseSection(u32 number)
    {
        const FirmwareModule* module = installed(opened_);
        if (module == nullptr)
            return refusal(driveError::noBlockOpen);
        if (module->image.empty() && number == kx::infoSection)
            return channel_.blocks.continueReadWith(factoryInfo(options_, opened_));
        const std::optional<Bytes> section =
            module->image.empty() ? std::nullopt : os::sectionOf(module->image.data(), number);
        if (!section)
            return refusal(driveError::invalidValue, number);
        return channel_.blocks.continueReadWith({section->begin(), section->end()});
    }

    Refusal take(ParId id, const Buffer& image)
    {
        if (channel_.device.bootState != BootState::bootLoader || burnEnd_)
            return refusal(driveError::notReady);
        received_ = {id, image};
        return accepted;
    }

    Refusal startBurning()
    {
        if (!received_ || burnEnd_)
            return refusal(driveError::notReady);
        if (!std::exchange(watchesTime_, true))
            channel_.onTime([this](f64 /*seconds*/) { burn(); });
        burnEnd_ = channel_.device.now + options_.burnTime;
        status_ = burnStatus::burning;
        return accepted;
    }

    // A failure, or a restart before the end, leaves the old module in place.
    void burn()
    {
        if (!burnEnd_ || channel_.device.now < *burnEnd_)
            return;
        burnEnd_.reset();
        auto [id, image] = *std::exchange(received_, std::nullopt);
        const bool sound = os::holdsImage(image) && MO_chk_checksum(image.data(), kx::verifyChecksum) == kx::ok;
        status_ = sound ? options_.burnResult : burnStatus::noImage;
        if (status_ != DriveOptions::burnFinished)
            return;
        if (id == ParId::bootLoaderModule)
            options_.bootLoader = moduleOf(image);
        else
            options_.operatingSystem = moduleOf(image);
    }

    Channel& channel_;
    DriveOptions& options_;
    ParId opened_ = ParId::none;
    std::optional<Download> received_;
    std::optional<Duration> burnEnd_;
    u8 status_ = 0;
    bool watchesTime_ = false;
};

} // namespace

void addFirmware(Channel& channel)
{
    channel.add<Firmware>(channel);
}

} // namespace vrd7::host
