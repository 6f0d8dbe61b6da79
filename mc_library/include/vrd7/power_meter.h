// Measuring the power that a drive takes and gives back.
#pragma once

#include <vrd7/block.h>

namespace vrd7 {

// Switches the power meter of a drive on and, in the reading modes, shows the results of each observation interval
// that the drive has completed. The drive measures over an observation period or between trigger events; the trigger
// is TriggerParID, compared by a CMP instance of the drive, or without one the block's Trigger input, which the block
// writes into a VAR instance at every change. The results come back through cyclic reads that the block places over
// several multiplex groups, each group with a copy of the cycle counter, so that only values of one interval show.
// When Enable falls, the block switches the power meter off. One block for the two axes of a drive channel.
//
// Mode: 1 over IntervalTime, 2 between triggers; 4 and 5 as 1 and 2, but the block only sets the power meter up and
// reads nothing; 9, 10, 12 and 13 as 1, 2, 4 and 5 with an observation period of 600 s in place of IntervalTime.
//
// Errors: wrongAxisType         a drive whose hardware type is not 5, 6 or 8
//         invalidInput          a Mode that is none of the above; IntervalTime outside 20..60000 where it counts; a
//                               list that the NC manager did not take, or that failed
//         instanceAlreadyActive another block has the channel's power meter
//         cyclicReadFull        no room for the reads, or power-meter reads of somebody else in the channel
//         intervalTimeTooSmall  one round of the cyclic groups takes IntervalTime or longer
//         axisChanged           Axis has changed before the reads were placed
struct MC_QV_PowerMeter_typ {
    In<AxisRef> Axis;
    In<u8> Mode;
    In<u16> IntervalTime; // ms
    In<ParId> TriggerParID;
    In<u8> TriggerType; // with TriggerParID: nonzero, a value below 0 triggers; 0, a value above 0 does
    Out<vrd7::Error> ErrorID;
    Out<u32> CycleCounter; // of the interval shown, as the drive counts them from its switch-on
    Out<i32> CycleTime;    // ms, the length of that interval
    Out<i32> MeanActivePower, MeanReactivePower, MaxActivePower, MinActivePower; // in the drive's unit of power
    Out<f32> ConsumedEnergy, ProducedEnergy, NetEnergy;                          // in the drive's unit of energy
    Out<u32> reserved[5];
    Out<i16> MissedIntervals; // skipped between two intervals shown; 0 again when the counter is 0 or 1
    Private<AxisRef> axis_latched;
    Private<u8> mode_copy;
    Private<bool> trigger_level; // what the VAR instance has been sent
    Private<u16> interval_copy;
    Private<ParId> trigger_par_id_copy;
    Private<u8> trigger_type_copy;
    Private<bool> int_valid;
    Private<vrd7::Error> int_ErrorID, deferred_error;
    Private<Ticket> list_ticket, data_ticket, meter_ticket;
    Private<u8> step, step_after;
    Private<u8> value_cnt; // of the seven values, those whose places are known
    Private<u8> copy_cnt;  // cycle-counter copies
    Private<bool> reused;  // the places were found in the channel, and this run placed none
    Private<bool> renewed; // the cyclic values are newer than the set-up list
    Private<u8> renewal_mark;
    Private<u16> value_off[7]; // cycle time, then the powers and energies, in the order of the outputs' ParIDs
    Private<u8> value_group[7], value_index[7];
    Private<u16> copy_off[8];
    Private<u8> copy_group[8], copy_index[8];
    Private<u16> instance_slot; // of the VAR, or with TriggerParID of the CMP
    Private<u32> exchange_us;   // the cycle of the task class that exchanges the channel's cyclic data
    In<bool> Enable;
    In<bool> Trigger;
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> Error;
};

extern "C" void MC_QV_PowerMeter(MC_QV_PowerMeter_typ* instance);

} // namespace vrd7
