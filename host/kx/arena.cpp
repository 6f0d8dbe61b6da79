#include "host/kx/arena.h"

#include "host/kx/fatal.h"
#include "host/kx/sanitizers.h"
#include "shared/addr32.h"

#include <map>
#include <optional>
#include <sys/mman.h>

namespace vrd7::host::os {
namespace {

// Above the link addresses of the modules, below AddressSanitizer's shadow memory.
constexpr u32 arenaStart = 0x58000000;
constexpr std::size_t arenaSize = 0x7FFF0000 - arenaStart;

// Kept free, and forbidden, on both sides of every block.
constexpr std::size_t margin = 128;

constexpr u8 dirtyByte = 0xA5;

class Arena {
public:
    Arena()
    {
        constexpr int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE;
        if (mmap(base_, arenaSize, PROT_READ | PROT_WRITE, flags, -1, 0) != base_)
            fatal("the addresses from 0x58000000 to 0x7fff0000, which the controller's memory needs, are not free");
    }

    u8* allocate(std::size_t size, std::size_t alignment)
    {
        std::optional<std::size_t> start = findRoom(cursor_, size, alignment);
        if (!start)
            start = findRoom(0, size, alignment);
        if (!start)
            return nullptr;

        cursor_ = *start + size + margin;
        used_[*start] = cursor_;
        u8* block = base_ + *start;
        sanitizer::forbid(block - margin, size + 2 * margin);
        sanitizer::allow(block, size);
        return block;
    }

    void release(MutableBytes block)
    {
        sanitizer::forbid(block.data(), block.size());
        used_.erase(block.data() - base_);
    }

    void rewind() { cursor_ = 0; }

private:
    std::optional<std::size_t> findRoom(std::size_t from, std::size_t size, std::size_t alignment) const
    {
        for (auto next = used_.lower_bound(from);; ++next) {
            const std::size_t start = (from + margin + alignment - 1) / alignment * alignment;
            const std::size_t limit = next == used_.end() ? arenaSize : next->first - margin;
            if (size <= arenaSize && start + size + margin <= limit)
                return start;
            if (next == used_.end())
                return std::nullopt;
            from = next->second;
        }
    }

    u8* base_ = Addr32<u8>::fromBits(arenaStart);
    std::map<std::size_t, std::size_t> used_; // from the start of a block to the end of its margin
    std::size_t cursor_ = 0;                  // never within a block
};

// Never destroyed, since static objects may hold blocks until the very end.
Arena& arena()
{
    static Arena& instance = *new Arena;
    return instance;
}

} // namespace

Block::Block(std::size_t size, std::size_t alignment)
{
    if (u8* start = arena().allocate(size, alignment))
        bytes_ = {start, size};
}

Block::~Block()
{
    if (*this)
        arena().release(bytes_);
}

Block Block::zeroed(std::size_t size)
{
    Block block{size};
    if (!block)
        fatal("the controller's memory is used up");
    std::memset(block.data(), 0, size);
    return block;
}

Block Block::dirty(std::size_t size)
{
    Block block{size};
    if (block)
        std::memset(block.data(), dirtyByte, size);
    return block;
}

void rewindArena()
{
    arena().rewind();
}

} // namespace vrd7::host::os
