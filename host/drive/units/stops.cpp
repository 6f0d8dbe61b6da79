// The stop commands. None of them is ever refused, and none shows as a stop after a fault.
#include "host/drive/channel.h"

namespace vrd7::host {

namespace {

// The wrapper answers accepted whatever the handler does, so a handler has no way to refuse a
// stop.
void onStop(Parameters& parameters, ParId id, std::function<void(const Value&)> stop)
{
    parameters.onWrite(id, [stop = std::move(stop)](const Value& value) {
        stop(value);
        return accepted;
    });
}

void addCommonStops(DriveAxis& axis)
{
    Parameters& parameters = axis.channel().parameters;
    const auto withGivenDecel = [&axis](const Value& decel) { axis.stop(decel.as<f32>()); };
    onStop(parameters, axis.pick(ParId::halt, ParId::haltVirtual), withGivenDecel);
    onStop(parameters, axis.pick(ParId::stopWithDecel, ParId::stopWithDecelVirtual), withGivenDecel);
    onStop(parameters, axis.pick(ParId::stopWithConfig, ParId::stopWithConfigVirtual),
           [&axis, &parameters](const Value& record) {
               axis.stop();
               // The byte written is the number of the record whose stopControllerState counts.
               // With 0 there, the axis is also told to switch off at rest; with another value the
               // command only stops it.
               if (parameters.storedAt(ParId::stopControllerState, record.as<u8>()).as<u8>() == 0)
                   axis.switchOffAtRest();
           });
}

} // namespace

void addStops(Channel& channel)
{
    Parameters& parameters = channel.parameters;
    parameters.set(ParId::stopControllerState, 1);
    parameters.indexBy(ParId::stopControllerState, ParId::stopConfigIndex);
    parameters.indexBy(ParId::stopRamp, ParId::stopConfigIndex);
    parameters.indexBy(ParId::stopRampVirtual, ParId::stopConfigIndexVirtual);
    for (DriveAxis* axis : channel.axes())
        addCommonStops(*axis);

    DriveAxis& axis = channel.realAxis;
    onStop(parameters, ParId::haltWithMoveDecel, [&axis, &parameters](const Value&) {
        // The deceleration is looked up when the command arrives, by the speed at that moment, so
        // it fits the direction in which the axis is then moving.
        axis.stop(parameters.get<f32>(axis.ids().dynamics.toward(axis.speed()).decel));
    });
    onStop(parameters, ParId::quickstop, [&axis](const Value&) {
        axis.stop();
        axis.switchOffAtRest();
    });
}

} // namespace vrd7::host
