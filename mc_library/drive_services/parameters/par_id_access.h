// The engine that reads or writes one drive parameter through the service area of the axis record.
#pragma once

#include "mc_library/core/runtime/block.h"

namespace vrd7::mc {

// A block copies its members into a zeroed record, calls the engine and copies them back: see accessParId().
struct ParIdAccessRec {
    AxisRef Axis;
    ParId ParID;
    Addr32<void> DataAddress;
    u16 DataType;
    vrd7::Error ErrorID;
    AxisRef axis_latched;
    ParId par_id_latched;
    Addr32<void> address_latched;
    u16 type_latched;
    vrd7::Error int_ErrorID;
    u8 step;
    Ticket list_ticket;
    std::span<char> DataText; // the instance's own, with room for 32 characters and the terminator
    bool Execute;
    bool Done;
    bool Busy;
    bool Error;
    bool exec_mem;
    bool int_done;
    bool int_error;
};

// The FB id says what is done: qvReadParId, qvWriteParId, qvReadParIdText, qvWriteParIdText, or qvReadAutPosition,
// which reads the set position of the axis' cam automat whatever the ParID.
void ReadWriteParID(ParIdAccessRec& access, FbId id);

template <typename To, typename From>
void copyAccessState(To& to, const From& from)
{
    VRD7_COPY_IF_THERE(to, from, par_id_latched);
    VRD7_COPY_IF_THERE(to, from, address_latched);
    VRD7_COPY_IF_THERE(to, from, type_latched);
    VRD7_COPY_IF_THERE(to, from, int_done);
    VRD7_COPY_IF_THERE(to, from, int_error);
    to.axis_latched = from.axis_latched;
    to.int_ErrorID = from.int_ErrorID;
    to.step = from.step;
    to.list_ticket = from.list_ticket;
    to.exec_mem = from.exec_mem;
    to.Done = from.Done;
    to.Busy = from.Busy;
    to.Error = from.Error;
    to.ErrorID = from.ErrorID;
}

// The body of such a block's exported function. `value` is the variable of a block that has no DataAddress.
template <typename Instance>
void accessParId(Instance& instance, FbId id, void* value = nullptr)
{
    if (Block<Instance>::isIdle(instance))
        return;
    ParIdAccessRec access{.Axis = instance.Axis, .DataAddress = value, .Execute = instance.Execute};
    VRD7_COPY_IF_THERE(access, instance, ParID);
    VRD7_COPY_IF_THERE(access, instance, DataAddress);
    VRD7_COPY_IF_THERE(access, instance, DataType);
    VRD7_COPY_IF_THERE(access, instance, DataText);
    copyAccessState(access, instance);
    ReadWriteParID(access, id);
    copyAccessState(instance, access);
}

} // namespace vrd7::mc
