// The one list record of a drive channel. It belongs to the normal command that runs there, which starts it anew.
#pragma once

#include "shared/bytes.h"
#include "shared/par_list.h"

namespace vrd7::man {

struct par_init_entry {
    ParId par_id = ParId::none;
    u8 length = 0;
    u8 value[6] = {};          // what a write sends
    u8* destination = nullptr; // where a read stores
};

struct par_init_list {
    static constexpr u16 capacity = 50;

    // A list that the manager builds.
    u16 count = 0;
    par_init_entry entries[capacity];

    // A caller's list, as its header described it when the command began.
    ParListFormat format = ParListFormat::address;
    u8* user_entries = nullptr;
    u32 user_count = 0;
    u32 stream_end = 0; // NetCyc may stream the entries before this one
    bool reserved_allowed = false;

    u32 index = 0;           // the entry under way
    bool result = true;      // nothing has failed so far
    bool unanswered = false; // an entry went out, and its answer did not come: the drive may have taken it

    void start()
    {
        count = 0;
        index = 0;
        result = true;
        unanswered = false;
    }

    // A list that overflows fails, and none of it is sent.
    void add_write(ParId par_id, Bytes value);
    void add_read(ParId par_id, MutableBytes destination);

    template <typename T>
    void write(ParId par_id, const T& value)
    {
        static_assert(sizeof value <= sizeof par_init_entry::value);
        add_write(par_id, bytesOf(value));
    }

    template <typename T>
    void read(ParId par_id, T& destination)
    {
        static_assert(sizeof destination <= sizeof par_init_entry::value);
        add_read(par_id, mutableBytesOf(destination));
    }
};

} // namespace vrd7::man
