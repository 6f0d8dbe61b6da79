// Task classes: the fixed cycles in which the controller runs cyclic programs. Class 1 has the
// highest priority. The functions whose names begin with "_" are bound with sysSymFindByName.
#pragma once

#include "platform/kernel.h"

namespace vrd7::kx {

inline constexpr u32 taskClassCount = 8;

// Names a cyclic program; 0 names none.
using ProgramId = u32;
// Names a subscription to the events of a task class; 0 names none.
using EventHandle = u32;
// Names a task class; 0 names none.
using TaskClassHandle = u32;

// The event of a task class that can be subscribed to.
inline constexpr u32 cycleStartEvent = 1;

// The size of a buffer that holds the name of any task class.
inline constexpr u32 taskClassNameSize = 32;

} // namespace vrd7::kx

extern "C" {

vrd7::kx::Status GetTaskclassCycleTime(vrd7::u32 taskClass, vrd7::u32* microseconds);
// The tolerance: by how much a cycle may overrun.
vrd7::kx::Status GetTaskclassMaxCycleTime(vrd7::u32 taskClass, vrd7::u32* microseconds);

// Sends the task the events in `mask` (see RtkReceiveTaskEvent) at the start of every cycle. At
// the priority that the call hands back, the task runs before the programs of the class.
vrd7::kx::EventHandle SubscribeTaskclassKxEvent(vrd7::u32 taskClass, vrd7::u32 event, vrd7::kx::Ident task,
                                                vrd7::u32 mask, vrd7::kx::Priority* priority);
vrd7::kx::Status UnsubscribeKxEvent(vrd7::kx::EventHandle handle);

// A dynamic program runs once a cycle, before the user's programs. `options` is 0.
vrd7::kx::ProgramId _cypCreateDynamicProg(vrd7::kx::TaskBody body, void* argument, vrd7::u32 taskClass,
                                          vrd7::u32 options);
vrd7::kx::ProgramId _cypCreateDynamicProgEx(vrd7::kx::TaskBody body, void* argument, vrd7::u32 taskClass,
                                            vrd7::u32 options, const char* name);
vrd7::kx::Status _cypDeleteDynamicProg(vrd7::kx::ProgramId program);

// Fails with `notCyclic` when the caller is no cyclic program.
vrd7::kx::Status _TcGetCurrentProgramId(vrd7::kx::ProgramId* program);
// The task class of a program; 0 for an unknown one.
vrd7::u32 _cypGetTcNo(vrd7::kx::ProgramId program);

// Returns `name`, or null when the class does not exist or its name does not fit.
char* _TcNo2Name(vrd7::u32 taskClass, char* name, vrd7::u32 size);
vrd7::kx::TaskClassHandle _TcGetHandle(const char* name);
vrd7::kx::Priority _TcInfoGetCyclicPriority(vrd7::kx::TaskClassHandle handle);
// Microseconds from the start of a cycle to the release of its outputs.
vrd7::u32 _TcInfoGetCycleOutputReleaseDisplacement(vrd7::kx::TaskClassHandle handle);
}
