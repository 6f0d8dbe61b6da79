// What a drive is and how it is wired. The defaults give one that boots without an error record.
#pragma once

#include "host/drive/frame_layout.h"

namespace vrd7::host {

// A boot loader or an operating system, as the drive reports it.
struct FirmwareModule {
    u16 version = 0;
    u32 length = 1024;
    std::array<u8, 5> date{};
    Buffer image; // as it was burned; empty for one that the drive came with
};

// The type plate of the drive or of a plug-in card.
struct Eprom {
    static constexpr u8 cardPresent = 3;

    u32 productType = 1; // of a card: its ID
    u32 productCode = 4711;
    u32 serialNumber = 1234567;
    u16 revision = 'C' << 8 | '0';
    u8 cardStatus = cardPresent;
    u32 missionEndDate = 0; // YYYYMMDD
    std::string orderText = "VRD7-MODEL";
};

struct MotorPlate {
    std::string serialText = "47110000042";
    std::string orderText = "VRD7-MOTOR";
};

struct DriveOptions {
    static constexpr u8 burnFinished = 16;

    u8 node = 1;
    // 1 to 4: one channel; 5 to 11: two; from 12 on: three. See hardwareTypeWithChannels.
    u8 hardwareType = 4;
    u8 ncHardwareVersion = 0;

    // The PDO mapping. Left open there is none, but for the types that need one, which get the basic layout as theirs.
    // An empty one is none, whatever the type.
    std::optional<FrameLayout> mapping;
    bool multiplexed = false;
    u32 stationValue = NodeOptions{}.stationValue;
    u8 behind = 0; // see NodeOptions
    // After every restart it is silent until a broadcast names its node.
    bool softwareNodeSelection = false;

    // A test can change all that follows while the drive runs, through Drive::options().

    FirmwareModule bootLoader{.version = 0x0500};
    std::optional<FirmwareModule> operatingSystem = FirmwareModule{.version = 0x5010};
    Eprom eprom;
    std::vector<Eprom> cardSlots;
    std::array<MotorPlate, maxDriveChannels> motors;

    bool parametersLocked = false; // as for a while after the start of the operating system
    Duration restartTime{300'000};
    Duration burnTime{1'000'000};
    u8 burnResult = burnFinished; // the burn status after that time; a failure has bit 7
    Duration homingTime{20'000};
    Duration cyclicAnswerDelay{0}; // on top of the one bus cycle that every request takes
};

constexpr u8 channelCountOf(u8 hardwareType)
{
    return hardwareType <= 4 ? 1 : hardwareType <= 11 ? 2 : 3;
}

constexpr u8 hardwareTypeWithChannels(std::size_t channels)
{
    return channels <= 1 ? 4 : channels == 2 ? 5 : 12;
}

} // namespace vrd7::host
