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

// The members of a ParIdAccessRec that the instance gives, and which blocks have them. The state is copied back after
// the call.
#define VRD7_PAR_ID_INPUTS(X, ...)                                                                                     \
    X(__VA_ARGS__, Axis, true)                                                                                         \
    X(__VA_ARGS__, ParID, !readsAutomat)                                                                               \
    X(__VA_ARGS__, DataAddress, byAddress)                                                                             \
    X(__VA_ARGS__, DataType, byAddress)                                                                                \
    X(__VA_ARGS__, DataText, asText)                                                                                   \
    X(__VA_ARGS__, Execute, true)
#define VRD7_PAR_ID_STATE(X, ...)                                                                                      \
    X(__VA_ARGS__, ErrorID, true)                                                                                      \
    X(__VA_ARGS__, axis_latched, true)                                                                                 \
    X(__VA_ARGS__, par_id_latched, true)                                                                               \
    X(__VA_ARGS__, address_latched, byAddress)                                                                         \
    X(__VA_ARGS__, type_latched, byAddress)                                                                            \
    X(__VA_ARGS__, int_ErrorID, true)                                                                                  \
    X(__VA_ARGS__, step, true)                                                                                         \
    X(__VA_ARGS__, list_ticket, true)                                                                                  \
    X(__VA_ARGS__, Done, true)                                                                                         \
    X(__VA_ARGS__, Busy, true)                                                                                         \
    X(__VA_ARGS__, Error, true)                                                                                        \
    X(__VA_ARGS__, exec_mem, true)                                                                                     \
    X(__VA_ARGS__, int_done, true)                                                                                     \
    X(__VA_ARGS__, int_error, true)

// What the instance of the block with this id has of a ParIdAccessRec.
template <FbId id>
struct ParIdAccessMembers {
    static constexpr bool byAddress = isAnyOf(id, FbId::qvReadParId, FbId::qvWriteParId);
    static constexpr bool asText = isAnyOf(id, FbId::qvReadParIdText, FbId::qvWriteParIdText);
    static constexpr bool readsAutomat = id == FbId::qvReadAutPosition;

    VRD7_MEMBER_COPIES(ParIdAccessRec, VRD7_PAR_ID_INPUTS, VRD7_PAR_ID_STATE)
};

// The body of such a block's exported function. `value` is the variable of a block that has no DataAddress.
template <FbId id, typename Instance>
void accessParId(Instance& instance, void* value = nullptr)
{
    if (isIdleInstance(instance))
        return;
    ParIdAccessRec access{.DataAddress = value};
    ParIdAccessMembers<id>::copyIn(access, instance);
    ReadWriteParID(access, id);
    ParIdAccessMembers<id>::copyOut(instance, access);
}

} // namespace vrd7::mc
