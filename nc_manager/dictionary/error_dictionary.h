// What the manager knows of an error number and of a block id, and the text of an error record's info word. Everything
// here is pure and may run in any task.
#pragma once

#include "shared/err_rec.h"
#include "shared/error_table.h"
#include "shared/text.h"

namespace vrd7::man {

using errinf_desc = ErrorRow;

// Null for an unknown number. All errors of the safe motion controller share one descriptor.
const errinf_desc* ptr_errinf_desc(Error number);

struct mc_fb_info_rec {
    u32 fb_id;
    const char* name;
};

// Null for an unknown id.
const mc_fb_info_rec* ptr_mc_fb_info_rec(u32 fb_id);

// Whether the info of a library message shows as the block's name or as its id.
enum class fb_display : u8 { id, name };

// Appends the record's info. False, and nothing appended, for a type that has no text form.
bool info_value_to_text(const err_rec& record, TextBuilder& text, InfoType type, fb_display display);

} // namespace vrd7::man
