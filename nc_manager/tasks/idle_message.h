// The messages that hand slow work to the NC idle task.
#pragma once

#include "platform/status.h"
#include "shared/addr32.h"

namespace vrd7::man {

struct nc_list;

// Each with its arguments.
enum class idle_code : u32 {
    nc_link_init = 1,
    nc_link_command = 2,
    channel_object_command = 3,       // nc_mod, channel object, its user record
    message_text = 4,                 // msg_text_req; optionally a second one, which is answered in its place
    basis_init = 5,                   // the requesting manager_state
    hprio_fifo = 6,                   // none that count: works off the high-priority FIFO
    load_init_par = 7,                // nc_obj, request
    network_init = 8,                 // nc_mod, the step to start from
    read_boot_state = 9,              // nc_mod
    save_init_par = 10,               // nc_obj, request
    multi_axis_trace_command = 11,    // trace object
    save_network_trace = 12,          // nc_mod, nc_obj or none, NetTraceSave
    create_data_module = 13,          // request, nc_obj or none
    reset_network_trace = 14,         // none
    hprio_command = 15,               // nc_mod, channel object, its user record: an upload
    install_task_class_function = 16, // TaskClassFunctionRequest, err_rec
    setup_init_par = 17,              // nc_obj, request, value
    read_safety_logbook = 251,
    read_hardware_info = 253,
    reserve_object = 254, // nc_obj, the action that reserves it against the MC library or releases it
};

// An address or a number.
class idle_argument {
public:
    constexpr idle_argument() = default;
    idle_argument(const void* address) : bits_{Addr32<const void>{address}.bits()} {}
    constexpr explicit idle_argument(u32 number) : bits_{number} {}

    constexpr u32 number() const { return bits_; }

    template <typename T>
    T* as() const
    {
        return Addr32<T>::fromBits(bits_).get();
    }

private:
    u32 bits_ = 0;
};

struct nc_idle_msg {
    idle_code code{};
    idle_argument first;
    idle_argument second;
    idle_argument third;
};
VRD7_SIZE_IS(nc_idle_msg, 16);

// Never waits: a full FIFO answers with the kernel's status. What the arguments point at must outlive the work.
//     post_idle_message(list, {idle_code::network_init, &mod, idle_argument{step}});
kx::Status post_idle_message(nc_list& list, const nc_idle_msg& message);

} // namespace vrd7::man
