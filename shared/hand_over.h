// Flags that hand a record from one task to another. A task can be pre-empted anywhere, so the giver writes the flag
// last, with publish(), and the taker reads it first, with observe().
#pragma once

#include <type_traits>

namespace vrd7 {

template <typename T>
void publish(T& flag, std::type_identity_t<T> value)
{
    __atomic_store(&flag, &value, __ATOMIC_RELEASE);
}

template <typename T>
T observe(const T& flag)
{
    T value;
    __atomic_load(&flag, &value, __ATOMIC_ACQUIRE);
    return value;
}

} // namespace vrd7
