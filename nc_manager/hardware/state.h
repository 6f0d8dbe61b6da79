// What the manager knows of a drive's hardware and of the firmware that it holds.
#pragma once

#include "platform/powerlink.h"
#include "shared/err_rec.h"
#include "shared/hardware_info.h"
#include "shared/hardware_type.h"

namespace vrd7::man {

enum class presence : u8 { not_read, none, installed };

// The part of a system module's first section that says which hardware it is for.
struct sysmod_target {
    static constexpr u32 offset = 29;

    u8 hardware_type = 0;
    u8 par_id[2]{};
    u8 nc_hw_version = 0;
    u8 rest[2]{};
};
VRD7_SIZE_IS(sysmod_target, 6);

// The boot loader or the NC operating system, as the drive reports it.
struct drv_sysmod_dat {
    u32 length = 0;
    u16 version = 0;
    u8 date_time[5]{};
    sysmod_target target;
    presence present = presence::not_read;
    err_rec err{}; // why it could not be read
};

enum class component_kind : u8 { drive, card, motor };

// What the drive tells of a motor. The texts need no terminator.
struct motor_data {
    char serial_number[16]{};
    char order_number[18]{};
    u8 reserved[2]{};
};
VRD7_SIZE_IS(motor_data, 36);

// The drive itself, one of its plug-in cards or one of its motors.
struct hardware_component {
    component_kind kind = component_kind::drive;
    u8 index = 0;         // the slot, or the motor's drive channel
    bool present = false; // decided once it has been read

    u32 product_type = 0; // of a card: its ID
    u32 product_code = 0;
    u32 serial_number = 0;
    u16 revision = 0;
    u8 card_status = 0;
    char order_text[18]{};
    motor_data motor;

    ComponentInfo texts{};
};

enum class tree_state : u8 { not_opened, open, impossible };

// The work area of one reading of a drive's hardware information.
struct vrd_hw_info {
    hardware_component component;
    u8 slot_count = 0;
    u8 power_stages = 0;
    u32 mission_end_date = 0;
    tree_state tree = tree_state::not_opened;
    pl::Ident tree_ident = pl::noIdent;
};

struct drive_hardware {
    u8 type = hardware_type::unknown;
    u8 nc_hw_version = 0;
    drv_sysmod_dat boot_loader;
    drv_sysmod_dat operating_system;
    vrd_hw_info reading;

    // By the ParID of the system module.
    drv_sysmod_dat& sysmod(ParId module) { return module == ParId::bootLoaderModule ? boot_loader : operating_system; }
};

} // namespace vrd7::man
