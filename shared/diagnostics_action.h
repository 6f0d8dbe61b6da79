// What the controller's web diagnostics server and the NC manager agree on: the requests, the response record and the
// entry that `ncalloc` hands out for alloc::diagnosticsAction.
#pragma once

#include "shared/addr32.h"
#include "shared/status.h"

namespace vrd7 {

// The action IDs. Only axisInfo and errorList take the ident of an axis; 0 stands for all axes.
enum class XtvAction : u32 {
    defineExitFunction = 1,
    createObjectList = 2,
    axisInfo = 3,
    errorList = 4,
    saveNetTrace = 5,
    createParTraceConfig = 6, // the configuration must lie within the request text, behind the request's element
    loadParTraceConfig = 7,
    startParTrace = 8,
    stopParTrace = 9,
    parTraceInfo = 10,
    objectList = 11,
    basicInfo = 12,
};

// Added to an action ID, it releases the answer of that request.
inline constexpr u32 xtvRelease = 0x80000000;

enum class XtvStatus : i32 { failed = -1, done = 0, inWork = 1 };

struct XtvText {
    Addr32<const char> address;
    u32 length; // without a terminator
};

// The server owns the record, and leaves it and its request text alone while the status is inWork.
struct xtv_action_rec {
    XtvStatus status;
    u8 reserved[16];
    XtvText request;
    XtvText answer; // valid until it is released, or replaced by the next answer of its kind
    XtvText error;  // valid until another request fails
};
VRD7_FIELD_AT(xtv_action_rec, request, 20);
VRD7_FIELD_AT(xtv_action_rec, error, 36);
VRD7_SIZE_IS(xtv_action_rec, 44);

// With ncOK the record tells the outcome. Any other result means that the request was not taken.
using XtvActionFunction = Status(u32 objectIdent, u32 actionId, xtv_action_rec* record);

using XtvExitFunction = void(void* argument);

} // namespace vrd7

// Exported by the NC manager for code inside the controller: names the one function that its exit calls.
extern "C" [[gnu::visibility("default")]] void XtvMotion_RegisterExitFunction(vrd7::XtvExitFunction* function,
                                                                              void* argument);
