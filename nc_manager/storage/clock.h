// The real-time clock, as module headers and generated names show it.
#pragma once

#include "nc_manager/dictionary/date_time.h"
#include "shared/text.h"

namespace vrd7::man {

calendar_time nc_get_date_time();
date_time_t5 nc_get_date_time_t5();

// Appends the suffix of a file name, such as "_20240131_12345607".
void nc_file_date_time_string(TextBuilder& name, const calendar_time& time);

// Appends a module name made of the day, hour, minute and second of now, and the suffix.
void nc_QvModDefaultNameDateTimeKey(TextBuilder& name, std::string_view suffix);

} // namespace vrd7::man
