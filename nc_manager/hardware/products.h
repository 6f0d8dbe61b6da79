// The drive models, and how the numbers read from a drive, a card or a motor become its texts. Nothing here talks to a
// drive.
#pragma once

#include "nc_manager/hardware/state.h"
#include "shared/text.h"

namespace vrd7::man {

struct drive_model {
    const char* name;          // in the hardware tree, where it is also the type name of the model's cards
    u32 motor_type;            // the type value of its motors there
    const char* order_pattern; // what its order numbers begin with
};

// Null for a hardware type that is no drive model.
const drive_model* model_of(u8 hardware_type);

// Whether a drive of this type can say more of itself than its product type.
bool has_hardware_info(u8 hardware_type);

// The order number of a first-generation drive, which cannot tell it; empty when the product code is not listed.
std::string_view VrdHwInfo_VrdSapInfo(u32 product_code);

// The status of a slot with a readable card.
inline constexpr u8 card_ready = 3;

// Makes the texts of a component that has been read, and decides whether it is present.
void VrdHwInfo_TreatData(hardware_component& component, u8 hardware_type);

void append_product_code(TextBuilder& text, u32 product_code);
void append_revision(TextBuilder& text, u16 revision); // nothing for a revision that is not set

} // namespace vrd7::man
