// The controller's heap. Blocks are aligned for any type, are not cleared, fit an Addr32 and are
// gone after a restart. Cyclic code takes none.
#pragma once

#include "platform/status.h"

namespace vrd7::kx {

// The pool of SM_malloc that system modules use.
inline constexpr u32 systemPool = 1;

} // namespace vrd7::kx

extern "C" {

vrd7::kx::Status SM_malloc(vrd7::u32 pool, vrd7::u32 size, void** block);
// `size` is the size that was asked for.
vrd7::kx::Status SM_free(vrd7::u32 pool, vrd7::u32 size, void* block);

vrd7::kx::Status TMP_alloc(vrd7::u32 size, void** block);
// `size` is the size that was asked for.
vrd7::kx::Status TMP_free(vrd7::u32 size, void* block);
}
