// Loading the error-text modules at start-up.
#pragma once

namespace vrd7::man {

struct nc_list;

// Appends an element for every error-text module; one that does not fit this manager keeps the reason. False when
// there was no memory for an element, which has then become the start-up error.
bool read_nc_etx(nc_list& list);

} // namespace vrd7::man
