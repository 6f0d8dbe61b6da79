// The one request by which the library has the NC manager write a data module. Its users take it in turns: a block
// takes it under a ticket, fills and submits it, and releases it once the manager has marked it done or failed.
//
//     ParStructReq* request = takeDataModuleRequest(fb.request_ticket);
//     if (request == nullptr)
//         return endCall;
//     *request = {... what the module is ...};
//     if (!submitDataModule(*request, id)) {
//         releaseDataModuleRequest(fb.request_ticket);
//         return endCall;
//     }
#pragma once

#include "mc_library/core/runtime/nc_action.h"

namespace vrd7::mc {

// The NC module types of the data modules that the library writes.
enum class DataModuleType : u16 { camData = 27 };

// A module of the controller's own hardware.
inline constexpr u16 ownHardware = 0x8000;

// Whether the manager takes such requests at all.
bool isDataModuleRequestAvailable();

// Null while another user has it.
ParStructReq* takeDataModuleRequest(Ticket& ticket);

void releaseDataModuleRequest(Ticket& ticket);

// The request, for its holder to read the answer.
const ParStructReq& dataModuleRequest();

// False: not accepted now; submit again in a later call.
bool submitDataModule(ParStructReq& request, FbId id);

// After a failure, the manager's reason is in the request's error record.
Answer dataModuleAnswer(const ParStructReq& request);

} // namespace vrd7::mc
