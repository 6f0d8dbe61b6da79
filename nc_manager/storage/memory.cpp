/*
 * Both guards get their blocks through one helper, which checks the size, calls the allocator it
 * was given and clears the memory.
 */
#include "nc_manager/storage/memory.h"

namespace vrd7::man {
namespace {

template <typename Allocator>
bool take_cleared(err_rec& err, u64 size, MutableBytes& block, Allocator allocator)
{
    // Without this check the cast below would turn a size of 0x100000010 into 0x10, and the caller
    // would write past the block.
    if (size > UINT32_MAX)
        return fail(err, Error::dataModuleNoMemory, UINT32_MAX);
    const auto length = static_cast<u32>(size);
    void* address = nullptr;
    if (allocator(length, &address) != kx::ok)
        return fail(err, Error::dataModuleNoMemory, length);
    std::memset(address, 0, length);
    block = {static_cast<u8*>(address), length};
    return true;
}

} // namespace

bool module_memory::allocate(err_rec& err, u64 size, u8 memory_type)
{
    // The old block goes first, so after a failure the guard is empty.
    reset();
    const u8 type = memory_type == kx::unknownMemory ? kx::userMemory : memory_type;
    return take_cleared(err, size, block_,
                        [type](u32 length, void** address) { return QvmAllocModuleMemory(type, length, address); });
}

void module_memory::reset()
{
    if (block_.data() != nullptr)
        QvmFreeModuleMemory(block_.data());
    // Emptied so that the destructor does not free the same block again.
    block_ = {};
}

bool pool_memory::allocate(err_rec& err, u64 size)
{
    reset();
    return take_cleared(err, size, block_,
                        [](u32 length, void** address) { return SM_malloc(kx::systemPool, length, address); });
}

void pool_memory::reset()
{
    free_pool_block(block_);
    block_ = {};
}

} // namespace vrd7::man
