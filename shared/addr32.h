// Addresses as records hold them: four bytes wide. This is the only place that casts between integers and pointers.
#pragma once

#include "shared/types.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace vrd7 {

[[noreturn, gnu::cold, gnu::noinline]] inline void stopAtHighAddress(std::uintptr_t address)
{
    std::fprintf(stderr,
                 "VRD7: the address 0x%" PRIxPTR " does not fit into 32 bits.\n"
                 "Axes, block instances and the data they point at must lie below 4 GiB: make them static or global\n"
                 "variables of a program linked with -no-pie, or take them from the controller's memory. The main\n"
                 "thread's stack and the C++ heap will not do.\n",
                 address);
    std::abort();
}

// The address of a T (an object, void or a function). It converts from and to T* and is used like one.
template <typename T>
class Addr32 {
public:
    Addr32() = default;
    constexpr Addr32(std::nullptr_t) : bits_{0} {}
    Addr32(T* pointer) : bits_{narrow(reinterpret_cast<std::uintptr_t>(pointer))} {}

    template <typename U>
    constexpr Addr32(Addr32<U> other) requires(std::is_convertible_v<U*, T*>) : bits_{other.bits()}
    {
    }

    // For addresses that travel as numbers: in messages, as idents, or as marks such as 0xFFFFFFFF.
    static constexpr Addr32 fromBits(u32 bits)
    {
        Addr32 address{nullptr};
        address.bits_ = bits;
        return address;
    }
    constexpr u32 bits() const { return bits_; }

    T* get() const { return reinterpret_cast<T*>(std::uintptr_t{bits_}); }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }

    // The same address, taken for another type.
    template <typename U>
    U* as() const
    {
        return Addr32<U>::fromBits(bits_).get();
    }

private:
    static u32 narrow(std::uintptr_t address)
    {
        if (address > UINT32_MAX) [[unlikely]]
            stopAtHighAddress(address);
        return static_cast<u32>(address);
    }

    u32 bits_;
};

static_assert(sizeof(Addr32<void>) == 4 && std::is_trivial_v<Addr32<void>>);

} // namespace vrd7
