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

// The restore of a velocity control, by the block or by the channel's set-up after a lost drive, in two parts whose
// order is the caller's. The monitor data get their standard sources back: the set position and the set speed.
void addMonitorRestore(ListBuilder& list);
// The set-current filter 3 is switched off, and the speed and position controllers get their own settings back.
void addControllerRestore(ListBuilder& list, const TelegramRequests& requests);

} // namespace vrd7::mc
