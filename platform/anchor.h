// What a module starts from: the operating system's anchor record and the lookup of functions by name.
#pragma once

#include "platform/status.h"
#include "shared/addr32.h"

namespace vrd7::kx {

inline constexpr u32 tickMicroseconds = 10000;

// Target kinds.
inline constexpr u16 hardwareTarget = 1;
inline constexpr u16 simulationTarget = 3;

struct Anchor {
    char version[4]; // a letter and three digits, not terminated
    volatile u32 ticks;
    u8 reserved1[6];
    u16 targetKind;
    Addr32<u8> firstNcElement; // the chain of NC list elements, which are not aligned
    u8 reserved2;
    u8 passive; // nonzero: NC managers must not start
};
VRD7_FIELD_AT(Anchor, ticks, 4);
VRD7_FIELD_AT(Anchor, targetKind, 14);
VRD7_FIELD_AT(Anchor, firstNcElement, 16);
VRD7_FIELD_AT(Anchor, passive, 21);

} // namespace vrd7::kx

extern "C" {

// The cell that holds the address of the anchor record. `index` is 0.
vrd7::Addr32<vrd7::kx::Anchor>* GetRpsAnchorAddress(vrd7::u32 index);

// Finds a function that a library exports: files, POWERLINK, date conversion, ncda_wr.
vrd7::kx::Status SystemGotSearch(const char* name, void** function);
// Finds an internal function of the operating system; null when there is none.
void* sysSymFindByName(const char* name);
}
