// The way between boot loader and operating system, and what the boot loader serves.
#include "host/drive/channel.h"

#include <algorithm>

namespace vrd7::host {

namespace {

constexpr u16 startOperatingSystem = 24;
constexpr u32 generalStatusRunning = 0x01;
constexpr u32 generalStatusParametersLocked = 0x30;
constexpr u32 traceBufferBytes = 32768;

// The gate lets these ids through in the boot loader, and any other is answered as unknown until
// the operating system runs. The command that changes the boot state must stay among them, or it
// could not be given there.
constexpr ParId bootLoaderParIds[] = {
    // Boot.
    ParId::bootState, ParId::changeBootState, ParId::softwareReset, ParId::statusBits, ParId::cycleTimeMode,
    ParId::selectNodeNumber,
    // Identity.
    ParId::identificationData, ParId::epromSelect, ParId::epromProductType, ParId::epromProductCode,
    ParId::epromSerialNumber, ParId::epromRevision, ParId::epromCardStatus, ParId::epromMissionEndDate,
    ParId::orderText, ParId::powerStageCount, ParId::cardSlotCount, ParId::motorHardwareInfo,
    // Firmware.
    ParId::bootLoaderModule, ParId::operatingSystemModule, ParId::moduleVersion, ParId::moduleDate,
    ParId::moduleReadSection, ParId::burnModule, ParId::burnStatus,
    // Blocks.
    ParId::readSegment, ParId::readLastSegment, ParId::abortBlockRead, ParId::blockReadOffset, ParId::blockBytesLeft,
    ParId::writeSegment, ParId::writeLastSegment, ParId::abortBlockWrite};

// With the operating system running, every id passes and the list is not searched.
bool isServed(const Device& device, ParId id)
{
    return device.bootState == BootState::operatingSystem ||
           std::find(std::begin(bootLoaderParIds), std::end(bootLoaderParIds), id) != std::end(bootLoaderParIds);
}

// Without an operating system the drive takes the command and stays in its boot loader.
Refusal changeBootState(Device& device, u16 command)
{
    if (command != startOperatingSystem)
        return refusal(driveError::invalidValue, command);
    // The command is accepted either way, so only the boot state tells whether the change took
    // place.
    if (device.options.operatingSystem)
        device.bootState = BootState::operatingSystem;
    return accepted;
}

} // namespace

void addBootStates(Channel& channel)
{
    Device& device = channel.device;
    Parameters& parameters = channel.parameters;
    // The gate looks at the boot state at each request, so a change counts from the next request
    // on.
    channel.addGate([&device](const Request& request) {
        return isServed(device, request.parId) ? accepted : refusal(Error::unknownParId);
    });
    parameters.onRead(ParId::bootState, [&device] { return Value::of(device.bootState); });
    parameters.onWrite(ParId::changeBootState,
                       [&device](const Value& command) { return changeBootState(device, command.as<u16>()); });
    // Whatever the value, this only leaves a mark in the device, and the write itself resets
    // nothing.
    parameters.onWrite(ParId::softwareReset, [&device](const Value&) {
        device.resetRequested = true;
        return accepted;
    });
    parameters.onRead(ParId::statusBits, [&device] {
        // A drive with locked parameters reports 0x31, another 0x01. The option is looked up at
        // each read.
        return Value::of(generalStatusRunning | (device.options.parametersLocked ? generalStatusParametersLocked : 0));
    });
    // The value is set at once, but as its id is not in the boot loader's list, requests reach it
    // only under the operating system.
    parameters.set(ParId::traceMaxLength, traceBufferBytes);
}

} // namespace vrd7::host
