// Parameter lists: many drive parameters written or read with one NC action. The caller puts the header's address into
// `service.data_address` of the axis and leaves header and entries alone until done, error or refused is set.
#pragma once

#include "shared/addr32.h"
#include "shared/par_ids.h"

namespace vrd7 {

enum class ParListFormat : u16 {
    address = 0,    // ParAddressEntry
    shortText = 1,  // ParTextEntry<10>
    value = 2,      // ParValueEntry
    longText = 3,   // ParTextEntry<14>
    plain = 254,    // ParListEntry; the shadows are left alone
    shadowed = 255, // ParListEntry; a value that the drive has taken is copied to its shadow
};

struct ParListHeader {
    static constexpr u16 movement = 0x4000; // the list starts a movement, so it takes the axis' movement slot
    static constexpr u16 holdBack = 0x8000; // the last `held_back` entries go only after all others are answered

    u32 sent_cnt; // 0 from acceptance until the list has been transferred to its end
    u8 done;
    u8 unanswered; // with `error`: an entry went out and no answer came, so the drive may have taken it all the same
    u8 error;      // the error record is in the axis
    u8 refused;    // a stop took the movement before the list had started it
    u32 reserved1;
    u32 length; // of all entries, in bytes
    Addr32<void> entries;
    u8 reserved2[12];
    u16 held_back;
    u16 flags;
    ParListFormat format;
    u16 reserved3;
};
VRD7_FIELD_AT(ParListHeader, unanswered, 5);
VRD7_FIELD_AT(ParListHeader, refused, 7);
VRD7_FIELD_AT(ParListHeader, entries, 16);
VRD7_FIELD_AT(ParListHeader, held_back, 32);
VRD7_SIZE_IS(ParListHeader, 40);

struct ParListEntry {
    ParId par_id;
    u16 reserved0;
    u8 value[8];
    Addr32<void> shadow;
    u8 length; // of the shadow; how much goes to the drive depends on the ParID alone
    u8 reserved1[3];
};
VRD7_FIELD_AT(ParListEntry, shadow, 12);
VRD7_SIZE_IS(ParListEntry, 20);

struct ParAddressEntry {
    ParId par_id;
    u16 reserved;
    Addr32<void> address; // of the value
};
VRD7_SIZE_IS(ParAddressEntry, 8);

struct ParValueEntry {
    ParId par_id;
    u16 reserved;
    u8 value[8];
};
VRD7_SIZE_IS(ParValueEntry, 12);

template <std::size_t size>
struct ParTextEntry {
    ParId par_id;
    char text[size]; // terminated
};

using ParReadList = ParAddressEntry[10];

// The list of an axis in the MC library.
struct ParList {
    static constexpr u16 capacity = 130;

    ParListHeader header;
    ParListEntry entries[capacity];
    ParReadList read_entries;
};

} // namespace vrd7
