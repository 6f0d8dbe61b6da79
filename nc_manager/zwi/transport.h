// The acyclic channel of a ZWI or simulated drive: two mailboxes for each drive channel. Callers hold the drive's
// acyclic lock. The results are those of the POWERLINK library, so that the channel's code serves both.
#pragma once

#include "nc_manager/channels/frames.h"
#include "platform/powerlink.h"

namespace vrd7::man {

struct nc_mod;

// The interface module takes a request with the counter of the one before for no new request. Such a counter is
// therefore raised, in `frame` and in the module.
pl::Result ZWI_AcycWrite(nc_mod& mod, u8 channel, acyc_frame& frame, u32 length);

// Takes the first `length` bytes of a response.
pl::Result ZWI_AcycRead(nc_mod& mod, u8 channel, acyc_frame& frame, u32 length);

} // namespace vrd7::man
