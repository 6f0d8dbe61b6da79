// The controller's memory: one mapping below 4 GiB, from which heap blocks, modules, variables and stacks are cut.
#pragma once

#include "shared/bytes.h"

#include <utility>

namespace vrd7::host::os {

// Owns a piece of the arena. AddressSanitizer reports an access beside it, or after its end of life.
class Block {
public:
    static constexpr std::size_t defaultAlignment = 16;

    Block() = default;
    // Empty when the arena has no room. The content is whatever was there.
    explicit Block(std::size_t size, std::size_t alignment = defaultAlignment);
    Block(Block&& other) noexcept : bytes_{std::exchange(other.bytes_, {})} {}
    Block& operator=(Block&& other) noexcept
    {
        std::swap(bytes_, other.bytes_);
        return *this;
    }
    ~Block();

    // For the host's own needs: stops the program when there is no room.
    static Block zeroed(std::size_t size);
    // For the modules, which must not count on getting zeros.
    static Block dirty(std::size_t size);

    explicit operator bool() const { return data() != nullptr; }
    u8* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    MutableBytes bytes() const { return bytes_; }

private:
    MutableBytes bytes_;
};

// Freed memory is not used again until the search for room has gone round the arena. This sends the search back to
// the start, so that one controller after another stays within the same pages.
void rewindArena();

} // namespace vrd7::host::os
