// The type plates of the drive, its plug-in cards and its motors.
#include "host/drive/channel.h"

namespace vrd7::host {

namespace {

// The two texts fill 16 + 18 = 34 of the 36 bytes of the motor info.
constexpr std::size_t orderTextBytes = 18;
constexpr std::size_t motorSerialTextBytes = 16;
constexpr std::size_t motorInfoBytes = 36;

// The drive is selected by 0, the card in a slot by the slot's number plus 2. Where there is none, all reads 0.
Eprom selectedEprom(const Channel& channel)
{
    constexpr std::size_t firstSlot = 2;
    const DriveOptions& options = channel.device.options;
    const auto selected = channel.parameters.get<u16>(ParId::epromSelect);
    if (selected == 0)
        return options.eprom;
    // With two slots, 2 and 3 select the cards at index 0 and 1, while 1 and 4 fall through to the
    // empty plate.
    if (selected >= firstSlot && selected - firstSlot < options.cardSlots.size())
        return options.cardSlots[selected - firstSlot];
    return {0, 0, 0, 0, 0, 0, ""};
}

// The handler looks up the selected plate at each read, so a new selection shows in all these
// parameters without further work.
template <typename T>
void serveFromEprom(Channel& channel, ParId id, T Eprom::*field)
{
    channel.parameters.onRead(id, [&channel, field] { return Value::of(selectedEprom(channel).*field); });
}

// A shorter text is filled up with zeros and a longer one is cut: "AB" in 18 bytes is two
// characters and 16 zeros. A text that fills the field has no zero behind it.
Buffer textField(const std::string& text, std::size_t length)
{
    Buffer field(text.begin(), text.end());
    field.resize(length);
    return field;
}

Buffer motorInfo(const MotorPlate& motor)
{
    Buffer info(motorInfoBytes);
    // The serial text comes first and the order text begins at byte 16. Both have a fixed length,
    // so a short text does not shift what follows.
    ByteWriter{info}
        .append(textField(motor.serialText, motorSerialTextBytes))
        .append(textField(motor.orderText, orderTextBytes));
    return info;
}

} // namespace

void addIdentity(Channel& channel)
{
    const DriveOptions& options = channel.device.options;
    serveFromEprom(channel, ParId::epromProductType, &Eprom::productType);
    serveFromEprom(channel, ParId::epromProductCode, &Eprom::productCode);
    serveFromEprom(channel, ParId::epromSerialNumber, &Eprom::serialNumber);
    serveFromEprom(channel, ParId::epromRevision, &Eprom::revision);
    serveFromEprom(channel, ParId::epromCardStatus, &Eprom::cardStatus);
    serveFromEprom(channel, ParId::epromMissionEndDate, &Eprom::missionEndDate);
    channel.blocks.onRead(ParId::orderText,
                          [&channel] { return textField(selectedEprom(channel).orderText, orderTextBytes); });
    // The motor goes by the channel's number; the plate selection has no effect here.
    channel.blocks.onRead(ParId::motorHardwareInfo,
                          [&options, &channel] { return motorInfo(options.motors[channel.number]); });
    // Stored once from the hardware type, whereas the number of card slots is taken from the
    // options at each read.
    channel.parameters.set(ParId::powerStageCount, channelCountOf(options.hardwareType));
    channel.parameters.onRead(ParId::cardSlotCount,
                              [&options] { return Value::of(static_cast<u8>(options.cardSlots.size())); });
}

} // namespace vrd7::host
