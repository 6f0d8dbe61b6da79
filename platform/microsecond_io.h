// The microsecond I/O system, which lets a task exchange the I/O images in every system tick. Not
// every controller has it: all of it is bound with sysSymFindByName.
#pragma once

#include "platform/status.h"

namespace vrd7::kx {

// Names a consumer of the I/O images; 0 names none.
using ImageConsumer = u32;
// Names a subscription to the system tick; 0 names none.
using NotificationHandle = u32;

// Called by the I/O system itself, so it must not wait. Nonzero means yes, or done.
using NotificationCallback = i32 (*)(void* argument);

// The mode of a subscription that is notified in every system tick.
inline constexpr u32 notifyEveryTick = 2;

} // namespace vrd7::kx

extern "C" {

// In each tick `start` says that the inputs are there, `releaseOutputs` that the outputs may be
// written, and `ready` asks whether they have been.
vrd7::kx::Status _siosSubscribeNotification(const char* name, vrd7::u32 mode, vrd7::kx::NotificationCallback start,
                                            vrd7::kx::NotificationCallback ready,
                                            vrd7::kx::NotificationCallback releaseOutputs, void* argument,
                                            vrd7::kx::NotificationHandle* handle);
vrd7::kx::Status _siosActivateNotification(vrd7::kx::NotificationHandle handle);
vrd7::kx::Status _siosUnsubscribeNotification(vrd7::kx::NotificationHandle handle);

// Held while the output image is written.
void _siosTakeDataTypeMutex();
void _siosReleaseDataTypeMutex();

// Whether the system watches for overruns of its tick.
bool _siosCheckCycleTimeOn();

vrd7::kx::ImageConsumer _imgConsumerAlloc(const char* name);
// Gives the consumer the newest inputs: the addresses of the input images, by their index.
const vrd7::u8* const* _imgConsumerAct(vrd7::kx::ImageConsumer consumer);
}
