/*
 * Turns the data set of a slave's cam automat into list entries in drive units. addCommonPart()
 * enters what holds for the whole automat, and addState(), or its separate parts, enters one state
 * with its events. A value that cannot be converted goes in as 0 and clears valid_, which stays
 * cleared, so error() has to be asked before the list is sent. The slave's shadow helps decide
 * what is left out, such as a cam or a compensation that neither side uses. check() makes the same
 * conversions without a list, so a conversion added to one belongs in the other.
 */
#include "mc_library/sync_motion/automat/data_set.h"

#include "mc_library/sync_motion/cam_profile/evaluation.h"

namespace vrd7::mc {

using namespace aut;

MasterView DataSetWriter::masterOf(const AutStateData& state) const
{
    // Only the parameter can differ from state to state; the master axis is the same for all of
    // them.
    return {master_, state.MasterParID != ParId::none ? state.MasterParID : data_.MasterParID};
}

i32 DataSetWriter::checked(std::optional<i32> position)
{
    // One missing value is enough: later good ones do not set valid_ again. The 0 below only lets
    // the list be built to its end.
    valid_ = valid_ && position;
    return position.value_or(0);
}

void DataSetWriter::addCommonPart(ParId source)
{
    // Both comparisons are false for a NaN, which therefore makes the data set invalid as well.
    valid_ = valid_ && data_.reserved >= -camTolerance && data_.reserved <= camTolerance;
    const MasterView master = masterOf(data_.State[0]);
    // `source` is only entered here. The conversions below go by `master`, which comes from
    // State[0] or the data set.
    list_.follow(source);
    addStart(master);
    list_.common({maxMasterSpeed(master.rateToDrive(data_.MaxMasterSpeed))});
    list_.additives(data_.AdditiveMasterParID, data_.AdditiveSlaveParID, slave_.isOnCan());
    list_.common({slaveFactorSource(data_.SlaveFactorParID), eventSource1(data_.EventParID[0]),
                  eventSource2(data_.EventParID[1]), eventSource3(data_.EventParID[2]),
                  eventSource4(data_.EventParID[3]), slaveLatchSource(data_.SlaveLatchParID)});
}

void DataSetWriter::addStart(MasterView master)
{
    // The flag chooses the start position: StartPositionWhole goes in as it is, StartPosition is
    // converted first. The bit itself is masked out of the start mode that is entered.
    const bool whole = (data_.StartMode & AutData::wholeStartPosition) != 0;
    const std::optional<u32> interval = truncated<u32>(intervalToDrive(master, data_.StartInterval));
    valid_ = valid_ && interval;
    list_.common({masterStart(whole ? data_.StartPositionWhole : checked(master.toDrive(data_.StartPosition))),
                  startMode(static_cast<u8>(data_.StartMode & ~AutData::wholeStartPosition)),
                  startInterval(interval.value_or(0))});

    i32 relative[autRelativeStartCount];
    for (u8 index = 0; index < autRelativeStartCount; ++index)
        relative[index] = checked(master.toDrive(data_.RelativeStartPosition[index]));
    list_.relativeStartPositions(relative);
    list_.common({startState(data_.StartState), startDistance(checked(master.toDrive(data_.StartDistance)))});
}

void DataSetWriter::addState(u8 index)
{
    if (!writes(index))
        return;
    addStateValues(index);
    for (u8 event = 0; event < autEventCount; ++event)
        addEvent(index, event);
}

// A state that the drive still has is written once more, which takes it out of use.
bool DataSetWriter::writes(u8 index) const
{
    const AutStateData& state = data_.State[index];
    // State 0 has no cam and so never counts as unused. With CamIndex 0 and a 5 in the shadow the
    // state is written, so that the 0 replaces the 5; with 0 on both sides it is left out.
    const bool unused = index != 0 && state.CamIndex == 0 && slave_->aut_shadow.states[index].cam_index == 0;
    return state.Skip != 1 && !unused;
}

bool DataSetWriter::addStateValues(u8 index)
{
    list_.state(index, {});
    return index != 0 && addCam(index, data_.State[index]);
}

void DataSetWriter::addEvent(u8 state, u8 event)
{
    // All four columns are given, so none is kept: a row of zeros is entered like any other.
    const AutEventData& row = data_.State[state].Event[event];
    list_.event(event, {row.Type, row.Attribute, row.Action, row.NextState});
}

bool DataSetWriter::addCam(u8 index, const AutStateData& state)
{
    list_.set(stateMasterSource(state.MasterParID));
    list_.set(camIndex(state.CamIndex));
    list_.set(masterFactor(state.MasterFactor));
    list_.set(slaveFactor(state.SlaveFactor));
    list_.set(repeatCountInit(state.RepeatCountInit));
    list_.set(repeatCount(state.RepeatCount));

    AutStateShadow& shadow = slave_->aut_shadow.states[index];
    // When only the shadow has a compensation, the mode `none` must still go in to end it.
    if (state.CompMode == AutCompensation::none && shadow.comp_mode == 0)
        return false;
    addCompensation(state);
    if (state.UseLimits != 0) {
        addLimits(state);
        shadow.limits_written = 1;
        return false;
    }
    // A set with UseLimits leaves limits_written at 1. The next one without it enters the defaults
    // and returns true, and after limitsRestored() a third one enters no limits at all.
    if (shadow.limits_written == 0)
        return false;
    addDefaultLimits();
    return true;
}

void DataSetWriter::addCompensation(const AutStateData& state)
{
    const MasterView master = masterOf(state);
    list_.set(compensation(state.CompMode));
    // Master distances are converted with the state's own master, the slave distance with the
    // slave's modulo.
    list_.set(masterDistance(checked(master.toDrive(state.CompMasterDistance))));
    list_.set(slaveDistance(checked(slave_->modulo.toDrive(state.CompSlaveDistance))));
    list_.set(entryDistance(checked(master.toDrive(state.EntryDistance))));
}

void DataSetWriter::addLimits(const AutStateData& state)
{
    const ModuloRec& units = slave_->modulo;
    list_.set(minMasterDistance(checked(masterOf(state).toDrive(state.MinMasterDistance))));
    list_.set(minSlaveDistance(checked(units.toDrive(state.MinSlaveDistance))));
    list_.set(maxSlaveDistance(checked(units.toDrive(state.MaxSlaveDistance))));
    list_.set(minSpeed(units.rateToDrive(state.MinSlaveSpeed)));
    list_.set(maxSpeed(units.rateToDrive(state.MaxSlaveSpeed)));
    list_.set(maxAccel1(units.rateToDrive(state.MaxSlaveAccel1)));
    list_.set(maxAccel2(units.rateToDrive(state.MaxSlaveAccel2)));
    list_.set(joltTime(state.JoltTime));
}

// As after a reset of the state: those of the library's defaults, and the axis' own limits of speed and acceleration.
void DataSetWriter::addDefaultLimits()
{
    // The defaults are in drive units already, so they need no conversion and cannot clear valid_.
    const AutStateShadow defaults = defaultAutState(slave_.dynamicLimits());
    list_.set(minMasterDistance(defaults.min_master_distance));
    list_.set(minSlaveDistance(defaults.min_slave_distance));
    list_.set(maxSlaveDistance(defaults.max_slave_distance));
    list_.set(minSpeed(defaults.min_speed));
    list_.set(maxSpeed(defaults.max_speed));
    list_.set(maxAccel1(defaults.max_accel1));
    list_.set(maxAccel2(defaults.max_accel2));
    list_.set(joltTime(defaults.jolt_time));
}

Error DataSetWriter::check(const AutData& data, AxisView master, AxisView slave)
{
    bool valid = data.reserved >= -camTolerance && data.reserved <= camTolerance;
    const auto convertible = [&valid](std::optional<i32> value) { valid = valid && value.has_value(); };
    // The same choice of parameter that masterOf() makes for State[0].
    const MasterView common{master,
                            data.State[0].MasterParID != ParId::none ? data.State[0].MasterParID : data.MasterParID};
    if ((data.StartMode & AutData::wholeStartPosition) == 0)
        convertible(common.toDrive(data.StartPosition));
    valid = valid && truncated<u32>(intervalToDrive(common, data.StartInterval));
    for (const f32 position : data.RelativeStartPosition)
        convertible(common.toDrive(position));
    convertible(common.toDrive(data.StartDistance));
    // Only what addCam() would enter.
    for (u8 index = 1; index < autStateCount; ++index) {
        const AutStateData& state = data.State[index];
        const AutStateShadow& shadow = slave->aut_shadow.states[index];
        // The opposite of writes() for these indices. It reads the shadow, so the answer holds
        // only while the shadow stays as it is.
        const bool unused = state.Skip == 1 || (state.CamIndex == 0 && shadow.cam_index == 0);
        if (unused || (state.CompMode == AutCompensation::none && shadow.comp_mode == 0))
            continue;
        const MasterView own{master, state.MasterParID != ParId::none ? state.MasterParID : data.MasterParID};
        convertible(own.toDrive(state.CompMasterDistance));
        convertible(own.toDrive(state.EntryDistance));
        convertible(slave->modulo.toDrive(state.CompSlaveDistance));
        if (state.UseLimits == 0)
            continue;
        convertible(own.toDrive(state.MinMasterDistance));
        convertible(slave->modulo.toDrive(state.MinSlaveDistance));
        convertible(slave->modulo.toDrive(state.MaxSlaveDistance));
    }
    return valid ? Error::none : Error::invalidInput;
}

void limitsRestored(AxisView slave, u8 state)
{
    slave->aut_shadow.states[state].limits_written = 0;
}

f64 intervalToDrive(MasterView master, f32 interval)
{
    const ModuloRec& units = master.axis->modulo;
    // The added half makes the later truncation round to the nearest: for a master parameter 2.6
    // becomes 3.1 and then 3, while 2.4 becomes 2.9 and then 2.
    return master.isAxis() ? (interval + units.half_inv_units) * static_cast<f32>(units.units)
                           : static_cast<f64>(interval) + 0.5;
}

} // namespace vrd7::mc
