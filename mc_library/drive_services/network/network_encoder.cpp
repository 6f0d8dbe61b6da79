// MC_QV_InitReceiveNetworkEnc: the drive's virtual encoder takes its position from data points of another station.
#include "mc_library/core/module/mc_list.h"
#include "mc_library/core/runtime/list_transaction.h"
#include "mc_library/core/runtime/nc_action.h"
#include "mc_library/drive_services/network/channel_choice.h"
#include "mc_library/drive_services/network/master_link.h"
#include "platform/powerlink.h"
#include "shared/actions.h"
#include "shared/hardware_type.h"
#include "shared/network_channels.h"

#include <vrd7/network_coupling.h>

#include <bit>

namespace vrd7::mc {
namespace {

using Point = MC_QV_NetworkEncoderPoint_typ;
using Inputs = MC_QV_NetworkEncoderInputs_typ;

// Taken from the instance's own array, so that the tables and loops below follow its size.
constexpr std::size_t pointCount = std::size(MC_QV_InitReceiveNetworkEnc_typ{}.points);
// Lies outside the receive channels, by which configure() recognises a point that was not given.
constexpr u8 noReceiveChannel = 255;
constexpr u8 interpolationOff = 0; // the encoder takes each value as it comes
constexpr f32 microseconds = 1000000.0F;

// The points in the order of the instance's records, and the encoder input that each feeds.
enum class PointRole : u8 { position, secondPosition, time, status, modeThreeFirst, modeThreeSecond };

// Indexed by PointRole. The second position and the first point of mode 3 feed the same input;
// they cannot meet, because hasValidPoints() admits a second position only in modes 1 and 4.
constexpr ParId encoderInputs[pointCount]{
    ParId::netEncoderPositionSource, ParId::netEncoderPosition2Source, ParId::netEncoderTimeSource,
    ParId::netEncoderStatusSource,   ParId::netEncoderPosition2Source, ParId::netEncoderAuxiliarySource,
};

// The encoder's modes, 1 to 4, as its mode word has them.
constexpr u32 modeWords[]{0x1001E, 0x2001E, 0x2101E, 0x3001E};
constexpr u8 modeWithFurtherPoints = 3; // takes the two points of mode 3, and no second position
constexpr u32 optionBit8 = 0x100;
constexpr u32 optionBit11 = 0x800;
constexpr u32 encoderOff = 0;

constexpr bool takesSecondPosition(u8 mode)
{
    return mode == 1 || mode == 4;
}

// The first generation of drives has no virtual encoder, and neither have the interfaces of shared memory.
constexpr u8 firstDriveType = hardware_type::first_generation + 1;
constexpr u8 lastDriveType = hardware_type::zwi - 1;

// The POWERLINK library numbers the unsigned types of 8 and 16 bits 2 and 3; what is no number for the drive, it reads
// as 32 bits.
u16 driveDataType(u16 libraryType)
{
    switch (libraryType) {
    case 2: return raw(ParType::uint8);
    case 3: return raw(ParType::uint16);
    // Other numbers up to that of dateTime pass unchanged.
    default: return libraryType > raw(ParType::dateTime) ? raw(ParType::int32) : libraryType;
    }
}

// A time of 0.002 s gives 2000, and a fraction of a microsecond is dropped. No value means that
// the time cannot be converted, which hasValidPoints() refuses.
std::optional<u32> cycleTimeUs(f32 seconds)
{
    return truncated<u32>(seconds * microseconds);
}

// The two points of mode 3 come as a pair: both in that mode and neither in another, so one alone
// is refused in every mode. Time and status points are optional. The range check on Mode also
// keeps the index Mode - 1 in modeWord() within its table.
bool hasValidPoints(const MC_QV_InitReceiveNetworkEnc_typ& fb)
{
    const bool modeThree = fb.Mode == modeWithFurtherPoints;
    const bool furtherPointsGiven = fb.Mode3DataPoint1 != nullptr && fb.Mode3DataPoint2 != nullptr;
    const bool furtherPointsAbsent = fb.Mode3DataPoint1 == nullptr && fb.Mode3DataPoint2 == nullptr;
    return fb.Mode >= 1 && fb.Mode <= std::size(modeWords) && fb.Interface != nullptr && fb.PosDataPoint != nullptr &&
           (modeThree ? furtherPointsGiven : furtherPointsAbsent) &&
           (fb.Pos2DataPoint == nullptr || takesSecondPosition(fb.Mode)) && cycleTimeUs(fb.MaxCycleTime).has_value();
}

// A run goes through the steps in this order, but skips awaitReceive when no receive channel has
// to be set up.
enum class EncoderStep : u8 {
    idle,
    lookUp,
    receive = 3,
    awaitReceive,
    configure,
    awaitEncoder,
    done,
    error = errorStep
};

// Sets up the drive with two parameter lists, one for the receive channels and one for the
// encoder. The second names the channels that the first has made ready, so it is built only after
// the first is answered.
struct InitReceiveNetworkEnc : Block<MC_QV_InitReceiveNetworkEnc_typ, EncoderStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute && start() ? begin() : endCall;
        case Step::lookUp: return lookUp();
        // In this step and in configure no list is under way, so a new edge may start the block
        // afresh. The two await steps do not look for one, because the answer to their list has to
        // be collected first.
        case Step::receive: return newEdge() ? Step::idle : receive();
        case Step::awaitReceive: return awaitReceive();
        case Step::configure: return newEdge() ? Step::idle : configure();
        case Step::awaitEncoder: return awaitEncoder();
        case Step::done: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

    // Derived from Done, so the output falls back to none as soon as Done does.
    void afterSteps() { fb.EncoderParID = fb.Done ? fb.int_encoder_par_id : ParId::none; }

private:
    // The list keeps the function as a plain address, to which the cast gives the type of the
    // declared function. begin() refuses a null address before the first call through it.
    decltype(&::plAction) plAction() const { return std::bit_cast<decltype(&::plAction)>(axis->mc_list->p_plAction); }

    // The inputs are latched only after the checks on the axis and the points have passed. The
    // interface is compared last, because isAxisInterface() reads its name from the latched copy.
    Next begin()
    {
        fb.int_encoder_par_id = ParId::none;
        if (!require(Check::initialised))
            return endCall;
        if (axis.user().header.if_kind != InterfaceKind::powerlink)
            return fail(Error::notAvailableOnCan);
        if (plAction() == nullptr)
            return fail(Error::internalError);
        const u8 driveType = axis.user().hardware.type;
        if (driveType < firstDriveType || driveType > lastDriveType || axis.isVirtual())
            return fail(Error::wrongAxisType);
        if (!hasValidPoints(fb))
            return fail(Error::invalidInput);
        latchInputs();
        fb.Busy = true;
        return isAxisInterface() ? Step::lookUp : fail(Error::invalidInput);
    }

    // The later steps run over several calls and read this copy, so inputs changed meanwhile do
    // not mix into the run. Of the names only the pointers are copied, so the texts must last
    // until lookUp() is through.
    void latchInputs()
    {
        fb.inputs_latched = {.Mode = fb.Mode,
                             .Interface = fb.Interface,
                             .PosDataPoint = fb.PosDataPoint,
                             .Pos2DataPoint = fb.Pos2DataPoint,
                             .Mode3DataPoint1 = fb.Mode3DataPoint1,
                             .Mode3DataPoint2 = fb.Mode3DataPoint2,
                             .TimeDataPoint = fb.TimeDataPoint,
                             .StatusDataPoint = fb.StatusDataPoint,
                             .IncrementsPerRev = fb.IncrementsPerRev,
                             .RangeHigh = fb.RangeHigh,
                             .RangeLow = fb.RangeLow,
                             .ScalingUnits = fb.ScalingUnits,
                             .ScalingRevolutions = fb.ScalingRevolutions,
                             .CountDirection = fb.CountDirection,
                             .MaxCycleTime = fb.MaxCycleTime,
                             .OptionBit11 = fb.OptionBit11,
                             .OptionBit8 = fb.OptionBit8,
                             .FilterTime = fb.FilterTime,
                             .ExtrapolationTime = fb.ExtrapolationTime};
    }

    // The interface that the inputs name must be the one of the axis' drive.
    bool isAxisInterface()
    {
        // The POWERLINK library gives the bus number of the named device, the manager that of the
        // axis' drive.
        pl::BusNumberQuery query{.deviceName = fb.inputs_latched.Interface};
        if (plAction()(pl::noIdent, pl::Action::deviceToBusNumber, &query, sizeof query) != pl::result::ok)
            return false;
        // The manager returns the number in place of a status, and its low 8 bits are compared.
        const Status busNumber = McNcaction(axis, ncNETWORK_CONTROL, ncGET_BUS_NUMBER, id);
        return query.busNumber == static_cast<u8>(raw(busNumber));
    }

    Next lookUp()
    {
        const Inputs& inputs = fb.inputs_latched;
        const bool modeThree = inputs.Mode == modeWithFurtherPoints;
        const Addr32<const char> identifiers[pointCount]{inputs.PosDataPoint,
                                                         inputs.Pos2DataPoint,
                                                         inputs.TimeDataPoint,
                                                         inputs.StatusDataPoint,
                                                         modeThree ? inputs.Mode3DataPoint1 : nullptr,
                                                         modeThree ? inputs.Mode3DataPoint2 : nullptr};
        // Empty until the first given point sets it, so value_or() lets that point pass. With the
        // position from node 5, a time point from node 7 then fails the block.
        std::optional<u8> station;
        for (std::size_t index = 0; index < pointCount; ++index) {
            Point& point = fb.points[index];
            // Comes before the test for null, so that a point left out this time keeps no channel
            // from an earlier run.
            point = {.identifier = identifiers[index], .receive_idx = noReceiveChannel};
            if (point.identifier == nullptr)
                continue;
            pl::DataPointQuery query{.channelName = inputs.Interface, .dataPointName = point.identifier};
            if (plAction()(pl::noIdent, pl::Action::getDataPointInfo, &query, sizeof query) != pl::result::ok)
                return fail(Error::invalidInput);
            // The drive reads all points of one encoder in the frame of one station.
            if (station.value_or(query.senderNode) != query.senderNode)
                return fail(Error::invalidInput);
            station = query.senderNode;
            point.bit_offset = query.bitOffset;
            point.data_type = driveDataType(query.dataType);
        }
        // The position point is mandatory, so a station has been found by now.
        fb.station_latched = station.value_or(0);
        // Compared in the drive's numbering, after driveDataType().
        if (modeThree && pointAt(PointRole::position).data_type != pointAt(PointRole::modeThreeFirst).data_type)
            return fail(Error::invalidInput);
        return Step::receive;
    }

    Point& pointAt(PointRole role) { return fb.points[raw(role)]; }

    DataPoint dataPointOf(const Point& point) const { return {fb.station_latched, point.bit_offset, point.data_type}; }

    // Chooses the receive channels while the caller holds their lock. A point shares a channel that takes it in
    // already, or one that this block chooses for another of its points; the others get free channels. Nothing is
    // entered until the drive has them.
    bool chooseChannels()
    {
        const std::span<const PosReceiveEntry> entries = axis.channel().pos_receive;
        // The entries do not change during the choice, so the channels given out in this pass are
        // remembered here. Without that two different points would get the same free channel.
        bool chosen[receiveChannelCount] = {};
        for (std::size_t index = 0; index < pointCount; ++index) {
            Point& point = fb.points[index];
            // Cleared in each pass, because receive() chooses again when its list could not be
            // sent.
            point.configures = false;
            if (point.identifier == nullptr)
                continue;
            const std::optional<u8> shared = sharedChannel(index, entries);
            // The channel is set up already, or will be through the earlier point, so configures
            // stays false and receive() adds nothing for this one.
            if (shared) {
                point.receive_idx = *shared;
                continue;
            }
            const std::optional<u8> free = freeChannel(entries, chosen);
            // The points handled so far need no undoing, since no entry has been touched.
            if (!free)
                return false;
            chosen[*free] = true;
            point.receive_idx = *free;
            point.configures = true;
        }
        return true;
    }

    std::optional<u8> sharedChannel(std::size_t index, std::span<const PosReceiveEntry> entries) const
    {
        const Point& point = fb.points[index];
        // Points that share a channel themselves can be passed over: a point equal to one of them
        // finds the same channel through the point that configures it, or in the entries below. If
        // position and time have the same offset and type, the position gets the channel and the
        // time joins it.
        for (std::size_t earlier = 0; earlier < index; ++earlier) {
            const Point& other = fb.points[earlier];
            // All points come from one station.
            if (other.configures && other.bit_offset == point.bit_offset && other.data_type == point.data_type)
                return other.receive_idx;
        }
        const DataPoint wanted = dataPointOf(point);
        for (u8 channel = 0; channel < receiveChannelCount; ++channel) {
            // The interpolation is compared too, because the encoder wants the values as they
            // come.
            const PosReceiveEntry& entry = entries[channel];
            // A channel chosen by its number may be given another value by its number.
            if (entry.state && !entry.fixed && carriesDataPoint(entry, wanted, interpolationOff))
                return channel;
        }
        return std::nullopt;
    }

    static std::optional<u8> freeChannel(std::span<const PosReceiveEntry> entries,
                                         const bool (&chosen)[receiveChannelCount])
    {
        for (u8 channel = 0; channel < receiveChannelCount; ++channel) {
            // Both tests are needed: state covers channels in use before this pass, chosen those
            // given out within it.
            if (!entries[channel].state && !chosen[channel])
                return channel;
        }
        return std::nullopt;
    }

    Next receive()
    {
        fb.Busy = true;
        ListTransaction list{axis, fb.list_ticket};
        // The list is needed to write to the drive, the receive lock to keep the entries still
        // during the choice. Without both the call ends, and the step is tried again.
        if (!list || !axis.lockPositionReceive().retake(fb.receive_ticket))
            return endCall;
        if (!chooseChannels())
            return fail(Error::noFreeReceiveChannel);
        for (const Point& point : fb.points) {
            // Points that share a channel are left out, or it would be set up twice.
            if (!point.configures)
                continue;
            const ReceiveChannel& channel = receiveChannels[point.receive_idx];
            list.add(ParId::dataPointBitOffset, point.bit_offset);
            list.add(ParId::dataPointType, point.data_type);
            list.add(channel.interpolation, interpolationOff);
            // The drive begins to receive with this entry, so it waits for the answers to the others.
            list.add(channel.station, StationToReceive{fb.station_latched, 0, ParId::dataPointBitOffset});
        }
        // All points share channels that are set up already. There is no answer to wait for, so
        // the lock goes back here and the encoder is next.
        if (list.size() == 0) {
            axis.lockPositionReceive().release(fb.receive_ticket);
            return Step::configure;
        }
        if (!list.send(id, {.heldBack = 1})) {
            // The choice lapses with the lock, as another block may take the channels before the
            // next call.
            axis.lockPositionReceive().release(fb.receive_ticket);
            return endCall;
        }
        // The receive lock stays held over the wait: until awaitReceive() enters them, the chosen
        // channels still look free in the table.
        return nextCall(Step::awaitReceive);
    }

    Next awaitReceive()
    {
        fb.Busy = true;
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::failed:
        case ListOutcome::refused: return fail(Error::invalidInput);
        case ListOutcome::done: break;
        }
        // Entered only now that the drive has the channels, and before the lock goes back. From
        // here on state keeps freeChannel() away from them and lets sharedChannel() offer them to
        // others.
        for (const Point& point : fb.points) {
            if (point.configures)
                axis.channel().pos_receive[point.receive_idx] = {.master = fb.axis_latched,
                                                                 .bitOffset = point.bit_offset,
                                                                 .station = fb.station_latched,
                                                                 .state = true,
                                                                 .option = interpolationOff,
                                                                 .dataType = point.data_type};
        }
        axis.lockPositionReceive().release(fb.receive_ticket);
        return Step::configure;
    }

    // Mode 3 with both options gives 0x2101E | 0x100 | 0x800 = 0x2191E.
    u32 modeWord() const
    {
        const Inputs& inputs = fb.inputs_latched;
        return modeWords[inputs.Mode - 1] | (inputs.OptionBit8 ? optionBit8 : 0) |
               (inputs.OptionBit11 ? optionBit11 : 0);
    }

    Next configure()
    {
        fb.Busy = true;
        // Calls may have passed since the start, so the axis is checked again before the encoder
        // is written.
        if (!require(Check::sameAxis))
            return endCall;
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const Inputs& inputs = fb.inputs_latched;
        // Off while the encoder is set up, and on with the last entry.
        list.add(ParId::netEncoderMode, encoderOff);
        list.add(ParId::netEncoderIncrementsPerRev, inputs.IncrementsPerRev);
        list.add(ParId::netEncoderScalingUnits, inputs.ScalingUnits);
        list.add(ParId::netEncoderScalingRevs, inputs.ScalingRevolutions);
        list.add(ParId::netEncoderCountDirection, inputs.CountDirection);
        list.add(ParId::netEncoderRangeLow, inputs.RangeLow);
        list.add(ParId::netEncoderRangeHigh, inputs.RangeHigh);
        // The start has refused a time without a conversion, so the 0 is not expected to be used.
        list.add(ParId::netEncoderMaxCycleTime, cycleTimeUs(inputs.MaxCycleTime).value_or(0));
        list.add(ParId::netEncoderFilterTime, inputs.FilterTime);
        list.add(ParId::netEncoderExtrapolationTime, inputs.ExtrapolationTime);
        for (std::size_t index = 0; index < pointCount; ++index) {
            // A point that was not given has noReceiveChannel here, and no entry is sent for its
            // input.
            if (fb.points[index].receive_idx < receiveChannelCount)
                list.add(encoderInputs[index], receivedParId(fb.points[index].receive_idx));
        }
        list.add(ParId::netEncoderMode, modeWord());
        // If the list cannot be sent, the step stays, and the next call builds it again from the
        // latched inputs.
        return list.send(id, {.reserved = true}) ? nextCall(Step::awaitEncoder) : endCall;
    }

    Next awaitEncoder()
    {
        fb.Busy = true;
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::failed:
        case ListOutcome::refused: return fail(Error::invalidInput);
        case ListOutcome::done: break;
        }
        // Set only after the drive has taken the whole list; afterSteps() shows it together with
        // Done.
        fb.int_encoder_par_id = ParId::netEncoderPosition;
        report(TraceEvent::blockDone);
        return finish(Step::done);
    }
};

} // namespace
} // namespace vrd7::mc

// Each call takes the instance further, so the application has to go on calling until the run has
// ended.
void vrd7::MC_QV_InitReceiveNetworkEnc(MC_QV_InitReceiveNetworkEnc_typ* instance)
{
    mc::callBlock<mc::InitReceiveNetworkEnc>(*instance, FbId::qvInitReceiveNetworkEnc);
}
