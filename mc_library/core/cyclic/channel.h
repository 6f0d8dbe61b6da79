// The library's cyclic work on a drive channel: it sets the channel up after every start of its drive, and from then on
// exchanges its frames, in the NC task or in the task of the class that the channel's user input names.
#pragma once

#include "mc_library/core/module/mc_list.h"
#include "mc_library/core/runtime/list_transaction.h"

namespace vrd7::mc {

// Notes in the channel what its real axis' records say, in the NC task before runChannels().
void noteRealAxis(McMod& channel);

// Serves every channel, in the NC task.
void runChannels(McList& list);

// The hook that the NC manager calls in the other task classes. The argument is the McList.
void TcFunctCyclicPlkData(i8 taskClass, void* mcList);

// One step of a channel that is not running. False when it has just failed.
bool setUpChannel(McNode& node, u8 channelIndex);

// The task class that exchanges the channel's frames: that of its input frame, and the NC task class on CAN.
i8 exchangingTaskClass(AxisView axis);
// Its cycle in microseconds; 0 for a class that does not exist.
u32 taskClassCycleUs(i8 taskClass);

// Whoever receives a position from this channel has to set the reception up again.
void ClearMasterInInformation(const McMod& sender);

// Asks the NC manager to link the send entries of the CAN interfaces.
void requestCanSendEntries(McList& list);

// Gives the monitor data, the set-current filter 3 and the speed and position controllers back their own settings:
// the restore of a velocity control, by the block or by the channel's set-up after a lost drive.
void addControllerRestore(ListBuilder& list, const TelegramRequests& requests);

} // namespace vrd7::mc
