// Tells the sanitizers what they cannot see: which parts of the arena are in use, and switches of stack.
#pragma once

#include <cstddef>

#if defined(__has_feature)
#define VRD7_HAS_FEATURE(feature) __has_feature(feature)
#else
#define VRD7_HAS_FEATURE(feature) 0
#endif

#if defined(__SANITIZE_ADDRESS__) || VRD7_HAS_FEATURE(address_sanitizer)
#define VRD7_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

#if defined(__SANITIZE_THREAD__) || VRD7_HAS_FEATURE(thread_sanitizer)
#define VRD7_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace vrd7::host::sanitizer {

struct StackExtent {
    const void* bottom = nullptr;
    std::size_t size = 0;
};

#ifdef VRD7_ADDRESS_SANITIZER
inline void forbid(const void* start, std::size_t size)
{
    __asan_poison_memory_region(start, size);
}

inline void allow(const void* start, std::size_t size)
{
    __asan_unpoison_memory_region(start, size);
}

// `frames` keeps the state of the stack that is left; null says that it is left for good.
inline void leaveStack(void** frames, StackExtent to)
{
    __sanitizer_start_switch_fiber(frames, to.bottom, to.size);
}

inline void arriveOnStack(void* frames, StackExtent& from)
{
    __sanitizer_finish_switch_fiber(frames, &from.bottom, &from.size);
}
#else
inline void forbid(const void*, std::size_t) {}
inline void allow(const void*, std::size_t) {}
inline void leaveStack(void**, StackExtent) {}
inline void arriveOnStack(void*, StackExtent&) {}
#endif

// ThreadSanitizer takes each fiber for a thread. The switch is inlined, since it must not return through a frame
// that was entered as another thread.
#ifdef VRD7_THREAD_SANITIZER
inline void* createThread()
{
    return __tsan_create_fiber(0);
}

inline void destroyThread(void* thread)
{
    __tsan_destroy_fiber(thread);
}

inline void* currentThread()
{
    return __tsan_get_current_fiber();
}

[[gnu::always_inline]] inline void switchToThread(void* thread)
{
    __tsan_switch_to_fiber(thread, 0);
}
#else
inline void* createThread()
{
    return nullptr;
}

inline void destroyThread(void*) {}

inline void* currentThread()
{
    return nullptr;
}

inline void switchToThread(void*) {}
#endif

} // namespace vrd7::host::sanitizer
