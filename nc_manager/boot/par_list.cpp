#include "nc_manager/boot/par_list.h"

#include "nc_manager/channels/acyclic.h"
#include "nc_manager/channels/cyclic.h"
#include "nc_manager/objects/records.h"

namespace vrd7::man {

void boot_par_list::clear()
{
    count_ = 0;
    next_ = 0;
    placed_ = false;
}

void boot_par_list::add(const boot_par_entry& entry)
{
    if (count_ < std::size(entries_))
        entries_[count_++] = entry;
}

void boot_par_list::add_block_read(ParId par_id, MutableBytes destination, u8 channel)
{
    add(par_read(par_id), channel);
    for (std::size_t at = 0; at < destination.size(); at += cyc_data_size)
        add({.request = par_read(ParId::readSegment), .channel = channel, .destination = destination.subspan(at)});
    add(par_write(ParId::abortBlockRead), channel);
}

trip boot_par_list::BootCycParTransfer(nc_mod& mod)
{
    for (; next_ < count_; ++next_) {
        const boot_par_entry& entry = entries_[next_];
        const drive_port port{mod, mod.net_err, entry.channel, entry.traced};
        if (const trip result = cyc_round_trip(port, entry.request, placed_); result != trip::done)
            return result;
        copyBytes(entry.destination, cyc_answer(port));
        if (entry.expected && cyc_answer_as<u8>(port) != *entry.expected)
            break;
    }
    clear();
    return trip::done;
}

bool boot_par_list::transfer_acyclically(nc_mod& mod) const
{
    for (const boot_par_entry& entry : std::span{entries_}.first(count_))
        if (!acyc_requ_wait_resp({mod, mod.net_err, entry.channel, entry.traced}, entry.request, entry.destination))
            return false;
    return true;
}

} // namespace vrd7::man
