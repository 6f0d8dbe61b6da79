// The manager's element in the operating system's chain, through which every other module finds it.
#pragma once

#include "platform/anchor.h"
#include "shared/nc_records.h"

namespace vrd7::man {

struct nc_list;

kx::Anchor& anchor_record();

struct element_search {
    Status status = Status::ok;     // not ok when the chain has a layout that the manager does not know
    nc_list_ele* element = nullptr; // the manager's, if it has one
    nc_list_ele* last = nullptr;    // the last one passed over
};

element_search get_p_nc_list_ele();

struct list_search {
    Status status = Status::ok;
    nc_list* list = nullptr;
};

// The list of the manager that has started, or why there is none.
list_search get_p_nc_list();

// The element that an earlier load has left, or a new one at the end of the chain. Null after a logged error.
nc_list_ele* find_or_append_element();

// From here on clients reach the manager.
void publish_element(nc_list_ele& element, nc_list& list);

// Clients now get Status::managerNotStarted. The element keeps its owner and its place in the chain.
void reset_nc_list_ele();

} // namespace vrd7::man
