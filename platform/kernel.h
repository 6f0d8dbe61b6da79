// The real-time kernel: tasks, FIFOs, semaphores and critical sections. All four kinds of object
// share one name space, in which RtkGetIdent finds them.
#pragma once

#include "platform/status.h"

namespace vrd7::kx {

// Names a kernel object. 0 names none, and the ident of a deleted object is not given out again.
using Ident = u32;

// A higher number is a higher priority. Task classes run above `highestUserPriority`.
using Priority = u32;
inline constexpr Priority highestUserPriority = 220;

// The body of a task or of a cyclic program.
using TaskBody = void (*)(void* argument);

// Time limits of the calls that wait; any other value is a time in microseconds.
inline constexpr u32 noWait = 0;
inline constexpr u32 waitForever = 0xFFFFFFFF;

} // namespace vrd7::kx

extern "C" {

vrd7::kx::Status RtkGetIdent(const char* name, vrd7::kx::Ident* ident);

// The task is ready at once and ends when its body returns. `options` is 0.
vrd7::kx::Status RtkCreateTask(const char* name, vrd7::kx::Priority priority, vrd7::u32 systemStackSize,
                               vrd7::u32 userStackSize, vrd7::u32 options, vrd7::kx::TaskBody body, void* argument,
                               vrd7::kx::Ident* task);
// Ends the task wherever it stands; its stack is not unwound.
vrd7::kx::Status RtkDeleteTask(vrd7::kx::Ident task);
vrd7::kx::Status RtkSetTaskPriority(vrd7::kx::Ident task, vrd7::kx::Priority priority);
// A time of 0 gives the processor up, also to tasks of lower priority.
vrd7::kx::Status RtkSleepTaskUsec(vrd7::u32 microseconds);
// Waits for one of the events in `mask` and takes it. `task` is the caller, `options` is 0.
vrd7::kx::Status RtkReceiveTaskEvent(vrd7::kx::Ident task, vrd7::u32 mask, vrd7::u32 options, vrd7::u32 timeLimit);

// A FIFO holds `size` bytes; writer and reader agree on the length of a message. `options` is 0.
vrd7::kx::Status RtkCreateFifo(const char* name, vrd7::u32 size, vrd7::u32 options, vrd7::kx::Ident* fifo);
vrd7::kx::Status RtkDeleteFifo(vrd7::kx::Ident fifo);
// Never waits: a message that does not fit is refused whole, with `full`.
vrd7::kx::Status RtkWriteFifo(vrd7::kx::Ident fifo, const void* message, vrd7::u32 length);
vrd7::kx::Status RtkReadFifo(vrd7::kx::Ident fifo, void* message, vrd7::u32 length, vrd7::u32 timeLimit);

// A semaphore has two states: releasing one that is available changes nothing.
vrd7::kx::Status RtkCreateSemaphoreEx(const char* name, bool available, vrd7::kx::Ident* semaphore);
vrd7::kx::Status RtkAcquireSemaphore(vrd7::kx::Ident semaphore, vrd7::u32 timeLimit);
vrd7::kx::Status RtkReleaseSemaphore(vrd7::kx::Ident semaphore);

// The task inside a critical section may enter it again, and leaves it as often as it entered.
vrd7::kx::Status RtkCreateCriticalSection(const char* name, vrd7::kx::Ident* section);
vrd7::kx::Status RtkEnterCriticalSection(vrd7::kx::Ident section);
vrd7::kx::Status RtkLeaveCriticalSection(vrd7::kx::Ident section);
}
