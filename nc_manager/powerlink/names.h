// The names under which the POWERLINK library knows things, and the logbook entries that quote them.
#pragma once

#include "nc_manager/objects/records.h"

namespace vrd7::man {

class plk_name {
public:
    // As printf.
    [[gnu::format(printf, 2, 3)]] explicit plk_name(const char* pattern, ...);

    const char* c_str() const { return text_; }

private:
    char text_[64]{};
};

plk_name device_name(const nc_list& list, u8 if_idx);
plk_name station_name(const nc_mod& mod); // "<device name>.ST<node>"
plk_name exchange_name(const nc_mod& mod, char kind, u8 node, frame_area area);

// Two entries: the name that a call was given, then the message with the library's answer as its info.
void log_failed_call(const plk_name& name, pl::Result result, const char* message);

// Tells the user that the library is too old for a feature. `where` leads to the bus or node number in the info.
void log_library_gap(const char* feature, const char* where, u32 number);

} // namespace vrd7::man
