#include "platform/memory.h"

#include "host/kx/system.h"

namespace vrd7::host::os {
namespace {

kx::Status allocate(std::string_view function, u32 size, void** address)
{
    noteHeapCall();
    *address = nullptr;
    if (const kx::Status failure = injectedFailure(function))
        return failure;
    Block block = Block::dirty(size);
    if (!block)
        return kx::outOfMemory;
    *address = block.data();
    theSystem().heap[*address] = std::move(block);
    return kx::ok;
}

kx::Status release(std::string_view function, u32 size, void* address)
{
    noteHeapCall();
    if (const kx::Status failure = injectedFailure(function))
        return failure;
    const Block* block = lookUp(theSystem().heap, address);
    if (block == nullptr || block->size() != size)
        return kx::invalidArgument;
    theSystem().heap.erase(address);
    return kx::ok;
}

} // namespace

extern "C" {

kx::Status SM_malloc(u32, u32 size, void** block)
{
    return allocate(__func__, size, block);
}

kx::Status SM_free(u32, u32 size, void* block)
{
    return release(__func__, size, block);
}

kx::Status TMP_alloc(u32 size, void** block)
{
    return allocate(__func__, size, block);
}

kx::Status TMP_free(u32 size, void* block)
{
    return release(__func__, size, block);
}

} // extern "C"
} // namespace vrd7::host::os
