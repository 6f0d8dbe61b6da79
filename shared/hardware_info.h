// What a drive, its plug-in cards and its motors are, as texts. The NC manager reads them during the network
// initialisation, and the MC library hands them to the user program.
#pragma once

#include "shared/types.h"

namespace vrd7 {

// Each text is terminated; one that is not known is empty or "-".
struct ComponentInfo {
    char order_number[20];
    char serial_number[20];
    char revision[4];
};
VRD7_SIZE_IS(ComponentInfo, 44);

struct HardwareInfo {
    ComponentInfo drive;
    u32 mission_end_date;    // of the drive, as the number YYYYMMDD
    ComponentInfo cards[4];  // by slot
    ComponentInfo motors[3]; // by drive channel
};
VRD7_FIELD_AT(HardwareInfo, cards, 48);
VRD7_SIZE_IS(HardwareInfo, 356);

} // namespace vrd7
