// The controller switch, simulation mode, limits, actual values and messages of a channel's axes.
#include "host/drive/channel.h"

namespace vrd7::host {

namespace {

constexpr u16 switchOn = 258;
constexpr u16 switchOff = 259;

// They hold until the controller sends its own.
constexpr f32 defaultSpeedLimit = 1e6F;
constexpr f32 defaultAccelLimit = 1e7F;

// Off is accepted in any state, while on needs the ready bit. A refused command leaves the axis
// and its status bits as they were.
Refusal switchController(Channel& channel, u16 command)
{
    if (command == switchOff) {
        channel.realAxis.standStill();
        channel.status.clear(StatusBit::controllerOn);
        return accepted;
    }
    if (command != switchOn)
        return refusal(driveError::invalidValue, command);
    if (!channel.statusWord().has(StatusBit::ready))
        return refusal(driveError::notReady);
    channel.status.set(StatusBit::controllerOn);
    return accepted;
}

// Both directions get the same limits, against which the basis moves check the real axis. The
// software ends span the whole i32 range, so no 32-bit target lies beyond them until narrower ones
// are written.
void setDefaultLimits(Parameters& parameters)
{
    for (const DynamicsIds& limits : {realAxisIds.limits.positive, realAxisIds.limits.negative}) {
        parameters.set(limits.speed, defaultSpeedLimit);
        parameters.set(limits.accel, defaultAccelLimit);
        parameters.set(limits.decel, defaultAccelLimit);
    }
    parameters.set(ParId::swEndPos, INT32_MAX);
    parameters.set(ParId::swEndNeg, INT32_MIN);
}

// The handler holds the axis by reference and asks it at each read, so the axis must outlive the
// handler.
void servePosition(DriveAxis& axis, ParId id)
{
    axis.channel().parameters.onRead(id, [&axis] { return Value::of(axis.position()); });
}

// Each read calls takeMessage once and answers with the number, followed by the info.
void serveMessages(DriveAxis& axis)
{
    axis.channel().parameters.onRead(axis.pick(ParId::errorRecord, ParId::errorRecordVirtual), [&axis] {
        const DriveMessage message = axis.takeMessage();
        return Value::of(message.number, message.info);
    });
}

} // namespace

void addAxisBasics(Channel& channel)
{
    Parameters& parameters = channel.parameters;
    parameters.onWrite(ParId::controllerCommand,
                       [&channel](const Value& command) { return switchController(channel, command.as<u16>()); });
    parameters.onWrite(ParId::simulationCommand, [&channel](const Value& command) {
        // Any value but 0 and switchOff turns simulation on: 1 and 258 do, 0 and 259 turn it off.
        channel.status.set(StatusBit::simulation, command.as<u16>() != switchOff && command.as<u16>() != 0);
        return accepted;
    });
    setDefaultLimits(parameters);

    // The three ids share one source, so actual and set position never differ here. The same goes
    // for the two speeds below.
    for (const ParId id : {ParId::actualPosition, ParId::setPosition, ParId::inputSetPosition})
        servePosition(channel.realAxis, id);
    servePosition(channel.virtualAxis, ParId::positionVirtual);
    for (const ParId id : {ParId::setSpeed, ParId::actualSpeed})
        parameters.onRead(id, [&channel] { return Value::of(channel.realAxis.speed()); });
    parameters.set(ParId::constantOne, 1);

    for (DriveAxis* axis : channel.axes())
        serveMessages(*axis);
}

} // namespace vrd7::host
