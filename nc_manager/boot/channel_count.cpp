#include "nc_manager/boot/channel_count.h"

#include "nc_manager/errors/error_records.h"
#include "nc_manager/objects/critical_section.h"
#include "nc_manager/objects/records.h"

namespace vrd7::man {
namespace {

u8 channels_of_hardware(u8 type)
{
    if (type < hardware_type::first_with_two_channels)
        return 1;
    return type < hardware_type::three_channels ? 2 : 3;
}

// The highest enabled channel + 1.
u8 enabled_count(const nc_mod& mod)
{
    u8 count = 0;
    for (const nc_chan_blk& chan : mod.channels)
        if (chan.enabled)
            count = static_cast<u8>(chan.channel + 1);
    return count;
}

u8 channels_of_drive(nc_mod& mod)
{
    switch (mod.on_zwi) {
    case zwi_kind::none: return channels_of_hardware(mod.hardware.type);
    case zwi_kind::zwi: return 1;
    case zwi_kind::simulated: break;
    }
    for (nc_chan_blk& chan : mod.channels)
        chan.enabled = chan.simulation != 0;
    return enabled_count(mod);
}

} // namespace

void init_ncmod_max_channel(nc_mod& mod)
{
    const critical_section guard{mod.list->cs_glvar};
    const u8 count = channels_of_drive(mod);
    for (nc_obj& object : mod.objects()) {
        if (object.channel >= count) {
            object.chan().enabled = false;
            write_err_rec_if_nc_object_in_ZK_Project(object, {ParId::none, Error::channelNotOnDrive, count});
        }
        object.cyc_active = object.chan().enabled;
        object.fb_blocked = !object.chan().enabled;
    }
    mod.net.channel_count = mod.on_powerlink() ? enabled_count(mod) : count;
}

} // namespace vrd7::man
