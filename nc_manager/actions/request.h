// An NC action on its way through the dispatcher, and the rows of the tables that say what to do with it.
#pragma once

#include "nc_manager/objects/records.h"
#include "nc_manager/tasks/idle_message.h"
#include "shared/actions.h"

#include <initializer_list>

namespace vrd7::man {

struct action_request {
    nc_obj& object;
    u16 subject;
    u16 action;
    u16 flags; // see `actionFlag`
};

// A few subjects, actions or object types.
class code_set {
public:
    constexpr code_set(std::initializer_list<u16> codes)
    {
        for (const u16 code : codes)
            codes_[count_++] = code;
    }

    constexpr bool has(u16 code) const
    {
        for (unsigned i = 0; i < count_; ++i) {
            if (codes_[i] == code)
                return true;
        }
        return false;
    }

private:
    u16 codes_[10]{};
    u16 count_ = 0;
};

inline constexpr code_set on_real_axis{ncAXIS};
inline constexpr code_set on_virtual_axis{ncV_AXIS};
inline constexpr code_set on_axes{ncAXIS, ncV_AXIS};
inline constexpr code_set on_manager{ncNET_GLOBAL_OBJECT};
inline constexpr code_set on_any_object{
    ncAXIS, ncV_AXIS, ncMODULE, ncMULTI_AX_TRACE_OBJECT, ncNET_GLOBAL_OBJECT, ncCAN_INTERFACE};

// An action with and without the option that admits the library's ParIDs.
constexpr code_set any_par_ids(u16 action)
{
    return {action, static_cast<u16>(action | ncRESERVED_PAR_IDS)};
}

struct action_row {
    code_set subjects;
    code_set actions;
    code_set types;

    // For a command this runs under `cs_glvar` with the slot taken, before the first step. It clears the result bytes
    // that the caller polls from now on, and may change the command's state and value. When it answers anything but
    // ncOK, it must have touched nothing.
    Status (*accept)(const action_request& request) = nullptr;

    // The command to queue, if any.
    command_state state = command_state::none;
};

using action_table = std::span<const action_row>;

// Answered inside the call, without a command slot, whether the object is operational or not.
action_table immediate_actions();
// These take the high-priority slot.
action_table stop_actions();
// These take the command slot.
action_table command_actions();
// These too, and the channel object carries them out. A transfer gives the slot of its axis back inside the call.
action_table channel_object_actions();
// These take the command slot of a trace object.
action_table trace_object_actions();

// Turns a trace command that is being accepted into the report of an error.
inline void only_report(nc_command& command, Error number)
{
    command.state = command_state::trace_error;
    command.value = errorNumber(number);
}

// The word that holds the address of the axis record a request works on: the axis' own, or with
// `actionFlag::secondStruct` one that the caller names. Null when the caller has named none.
Addr32<void>* struct_link_of(const action_request& request);

// The answer to a request that the idle task carries out is that of the message FIFO.
inline Status post_request(nc_list& list, const nc_idle_msg& message)
{
    return static_cast<Status>(post_idle_message(list, message));
}

} // namespace vrd7::man
