// A boot parameter list: a few requests that the idle task sends one after the other over the cyclic parameter
// channels of a drive. Each module has one list, so the lists of all drives can run side by side.
#pragma once

#include "nc_manager/channels/request.h"

#include <optional>

namespace vrd7::man {

struct boot_par_entry {
    par_request request;
    u8 channel = 0;
    u8 traced = 0;
    MutableBytes destination{};   // of a read; it must stay until the list has ended
    std::optional<u8> expected{}; // any other answer to the read ends the list, without an error
};

class boot_par_list {
public:
    void clear();

    void add(const boot_par_entry& entry);
    void add(const par_request& request, u8 channel = 0) { add({.request = request, .channel = channel}); }

    template <typename T>
    void add_read(ParId par_id, T& value)
    {
        add({.request = par_read(par_id), .destination = mutableBytesOf(value)});
    }

    // Opens a data block, reads as many segments as `destination` takes, and closes the block.
    void add_block_read(ParId par_id, MutableBytes destination, u8 channel = 0);

    // One step of the transfer. After `failed` the module's network error holds the reason.
    trip BootCycParTransfer(nc_mod& mod);

    // The whole transfer over the acyclic channel instead. False with the reason in the same place.
    bool transfer_acyclically(nc_mod& mod) const;

private:
    boot_par_entry entries_[20];
    u8 count_ = 0;
    u8 next_ = 0;
    bool placed_ = false;
};

} // namespace vrd7::man
