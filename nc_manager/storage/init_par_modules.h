// Loading an object's parameters from an init-parameter module and saving them into one, in the idle task.
#pragma once

#include "shared/err_rec.h"

#include <optional>
#include <string_view>

namespace vrd7::man {

struct nc_obj;

// Loads the module that the axis' `init_par` names, and shows its ident there.
bool rzt_cmd_load_init_par(nc_obj& axis, err_rec& err);

// A range of a user record.
struct record_window {
    u32 offset = 0;
    u32 length = 0;
};

// Where a save gets its pattern when no module has the name.
enum class if_no_module : u8 { use_template, fail };

// Installs a copy of the named module in which the chunks hold the object's present values, as far as they lie in the
// window. Gives the new ident; after a failure the old module stays.
std::optional<u32> rzt_cmd_save_init_par(const nc_obj& object, err_rec& err, std::string_view name,
                                         record_window window, if_no_module missing);

} // namespace vrd7::man
