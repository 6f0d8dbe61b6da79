// The memory in which the engineering tool finds the manager's objects and its network trace.
#pragma once

#include "shared/addr32.h"

namespace vrd7::man {

// The area is aligned to two bytes only, so an address stands in it as two halves.
struct split_address {
    u16 low = 0;
    u16 high = 0;

    void set(const void* address)
    {
        const u32 bits = Addr32<const void>{address}.bits();
        low = static_cast<u16>(bits);
        high = static_cast<u16>(bits >> 16);
    }

    template <typename T>
    T* as() const
    {
        return Addr32<T>::fromBits(u32{high} << 16 | low).get();
    }

    bool is_set() const { return low != 0 || high != 0; }
};

struct nc_link_area {
    u8 reserved0 = 0;
    u8 started = 0; // set in phase 1
    u16 reserved1 = 0;
    u16 init_request = 0; // 1 asks for the table
    u16 error = 0;
    u16 error_status = 0; // of the allocation or the posting that failed
    split_address table;
    u16 table_marks[2]{};
    u8 reserved2[8]{};
    split_address short_trace; // the network-trace area, when its ring has 16-bit indexes
    u8 reserved3[8]{};
    split_address long_trace; // the same, when they have 32 bits
    u8 reserved4[74]{};
    u8 published = 0;
    u8 reserved5[3]{};
};
VRD7_FIELD_AT(nc_link_area, table, 10);
VRD7_FIELD_AT(nc_link_area, short_trace, 26);
VRD7_FIELD_AT(nc_link_area, long_trace, 38);
VRD7_FIELD_AT(nc_link_area, published, 116);

} // namespace vrd7::man
