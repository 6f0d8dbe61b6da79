// The features of a drive channel. Each is a file in this folder with one function that adds it to a new channel.
#include "host/drive/channel.h"

namespace vrd7::host {

void Channel::addUnits()
{
#define VRD7_DRIVE_UNIT(add)                                                                                           \
    void add(Channel&);                                                                                                \
    add(*this)
    VRD7_DRIVE_UNIT(addBootStates);
    VRD7_DRIVE_UNIT(addIdentity);
    VRD7_DRIVE_UNIT(addFirmware);
    VRD7_DRIVE_UNIT(addAxisBasics);
    VRD7_DRIVE_UNIT(addDigitalInputs);
    VRD7_DRIVE_UNIT(addDigitalOutputs);
    VRD7_DRIVE_UNIT(addEncoderInterface);
    VRD7_DRIVE_UNIT(addFurtherEncoders);
    VRD7_DRIVE_UNIT(addVirtualEncoder);
    VRD7_DRIVE_UNIT(addBasisMoves);
    VRD7_DRIVE_UNIT(addEventStarts);
    VRD7_DRIVE_UNIT(addCyclicSetValues);
    VRD7_DRIVE_UNIT(addStops);
    VRD7_DRIVE_UNIT(addHoming);
    VRD7_DRIVE_UNIT(addSetupRuns);
    VRD7_DRIVE_UNIT(addHoldingBrake);
    VRD7_DRIVE_UNIT(addCyclicData);
    VRD7_DRIVE_UNIT(addMonitorData);
    VRD7_DRIVE_UNIT(addNetworkCoupling);
    VRD7_DRIVE_UNIT(addFunctionBlocks);
    VRD7_DRIVE_UNIT(addBitBlocks);
    VRD7_DRIVE_UNIT(addCamSwitches);
    VRD7_DRIVE_UNIT(addTriggerNetworks);
    VRD7_DRIVE_UNIT(addEventWriters);
    VRD7_DRIVE_UNIT(addPids);
    VRD7_DRIVE_UNIT(addDelaysAndCounts);
    VRD7_DRIVE_UNIT(addProfileGenerators);
    VRD7_DRIVE_UNIT(addCurveCompensations);
    VRD7_DRIVE_UNIT(addLimitCams);
    VRD7_DRIVE_UNIT(addCamsAndSequences);
    VRD7_DRIVE_UNIT(addLatches);
    VRD7_DRIVE_UNIT(addTorqueControl);
    VRD7_DRIVE_UNIT(addTorqueLimiter);
    VRD7_DRIVE_UNIT(addPowerMeter);
    VRD7_DRIVE_UNIT(addPitchCompensation);
    VRD7_DRIVE_UNIT(addTraceRecorder);
    VRD7_DRIVE_UNIT(addCamAutomats);
#undef VRD7_DRIVE_UNIT
}

} // namespace vrd7::host
