// Blocks of memory that the idle and diagnostics tasks take for one piece of work. Each is given back at the end of
// its guard's scope.
#pragma once

#include "nc_manager/storage/failure.h"
#include "platform/memory.h"
#include "platform/modules.h"
#include "shared/bytes.h"

#include <utility>

namespace vrd7::man {

// Memory that can become a module.
class module_memory {
public:
    module_memory() = default;
    ~module_memory() { reset(); }
    module_memory(const module_memory&) = delete;
    module_memory& operator=(const module_memory&) = delete;

    // The block is cleared. Fails with Error::dataModuleNoMemory, also for a size beyond 32 bits.
    [[nodiscard]] bool allocate(err_rec& err, u64 size, u8 memory_type = kx::userMemory);
    void reset();
    // The operating system has taken the block over.
    void disown() { block_ = {}; }

    MutableBytes bytes() const { return block_; }

private:
    MutableBytes block_;
};

// Memory of the system pool.
class pool_memory {
public:
    pool_memory() = default;
    ~pool_memory() { reset(); }
    pool_memory(const pool_memory&) = delete;
    pool_memory& operator=(const pool_memory&) = delete;

    // As module_memory::allocate.
    [[nodiscard]] bool allocate(err_rec& err, u64 size);
    void reset();
    void swap(pool_memory& other) noexcept { std::swap(block_, other.block_); }

    MutableBytes bytes() const { return block_; }

    template <typename T>
    std::span<T> as() const
    {
        return {reinterpret_cast<T*>(block_.data()), block_.size() / sizeof(T)};
    }

    // Hands a block of whole elements over to the caller, who gives it back with free_pool_block().
    template <typename T>
    std::span<T> release()
    {
        const std::span<T> elements = as<T>();
        block_ = {};
        return elements;
    }

private:
    MutableBytes block_;
};

// False when the pool refuses the block. Without a block there is nothing to do.
template <typename T>
bool free_pool_block(std::span<T> block)
{
    return block.data() == nullptr ||
           SM_free(kx::systemPool, static_cast<u32>(block.size_bytes()), block.data()) == kx::ok;
}

} // namespace vrd7::man
