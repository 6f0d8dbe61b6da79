// The NC-global library: the way to an NC manager that one does not link against, and to NC data
// modules. The first three calls answer with the statuses of the NC interface.
#pragma once

#include "platform/status.h"
#include "shared/status.h"

namespace vrd7 {
// Records of the manager, which this library only passes on.
struct nc_list_head;
struct nc_obj_head;
} // namespace vrd7

namespace vrd7::kx {

// What a manager publishes in its NC list element; `ncList` is the element's own word.
using NcAllocFunction = vrd7::Status (*)(u16 net, u16 node, u16 type, u16 sub, void** out, nc_list_head* ncList);
using NcAccessFunction = vrd7::Status (*)(u16 mode, const char* name, void** out, nc_list_head* ncList);
// The first entry of an NC object's action record. It gets the NC object, not its user record.
using NcActionFunction = vrd7::Status (*)(nc_obj_head* ncObject, u16 subject, u16 action);

} // namespace vrd7::kx

extern "C" {

// Both answer 10690 when no manager is loaded and 10530 when it has not started.
vrd7::Status ncalloc(vrd7::u16 net, vrd7::u16 node, vrd7::u16 type, vrd7::u16 sub, void** out);
vrd7::Status ncaccess(vrd7::u16 mode, const char* name, void** out);

// Submits an NC action on the object whose user record ncalloc or ncaccess handed out.
vrd7::Status ncaction(void* userRecord, vrd7::u16 subject, vrd7::u16 action);

// Finds an NC data module by its NC module type and name.
vrd7::kx::Status ncda_id(vrd7::u16 ncType, const char* name, vrd7::u32* ident);
// The module's data (section 2), its length and the memory type. Unwanted outputs may be null.
vrd7::kx::Status ncda_inf(vrd7::u32 ident, const vrd7::u8** data, vrd7::u32* length, vrd7::u8* memoryType);
// Writes into the module's data, or not at all when it does not fit. Bound with SystemGotSearch.
vrd7::kx::Status ncda_wr(vrd7::u32 ident, const void* data, vrd7::u32 length, vrd7::u32 offset);
}
