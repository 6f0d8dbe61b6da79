// The library's cyclic work on a drive channel: it sets the channel up after every start of its drive, and from then on
// exchanges its frames, in the NC task or in the task of the class that the channel's user input names.
#pragma once

#include "mc_library/core/module/mc_list.h"

namespace vrd7::mc {

// Serves every channel, in the NC task.
void runChannels(McList& list);

// The hook that the NC manager calls in the other task classes. The argument is the McList.
void TcFunctCyclicPlkData(i8 taskClass, void* mcList);

// One step of a channel that is not running. False when it has just failed.
bool setUpChannel(McNode& node, u8 channelIndex);

// Whoever receives a position from this channel has to set the reception up again.
void ClearMasterInInformation(const McMod& sender);

// Asks the NC manager to link the send entries of the CAN interfaces.
void requestCanSendEntries(McList& list);

} // namespace vrd7::mc
