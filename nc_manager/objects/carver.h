// Cuts one block of memory into regions. A layout is run twice: without a block to learn its length, then with one.
#pragma once

#include "shared/types.h"

#include <cstddef>
#include <new>
#include <span>

namespace vrd7::man {

class carver {
public:
    explicit carver(u8* block = nullptr) : block_{block} {}

    template <typename T>
    std::span<T> take(u64 count)
    {
        constexpr u64 alignment = alignof(std::max_align_t);
        const u64 start = (length_ + alignment - 1) / alignment * alignment;
        length_ = start + count * sizeof(T);
        if (block_ == nullptr)
            return {};
        for (u64 i = 0; i < count; ++i)
            new (block_ + start + i * sizeof(T)) T{};
        return {reinterpret_cast<T*>(block_ + start), count};
    }

    template <typename T>
    T* take_one()
    {
        return take<T>(1).data();
    }

    u64 length() const { return length_; }

private:
    u8* block_;
    u64 length_ = 0;
};

} // namespace vrd7::man
