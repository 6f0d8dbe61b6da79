// The manager's records for two drives, without its tasks, so that a test decides on every entry and on the time.
#pragma once

#include "nc_manager/errors/net_trace_control.h"
#include "nc_manager/objects/records.h"

#include <gmock/gmock.h>

namespace vrd7::man {

// Node 3 on the second of two POWERLINK interfaces, and node 1 on a ZWI interface.
class TwoDrives : public testing::Test {
protected:
    struct user_record {
        UserRecordHeader header;
        msg_text_req message;
    };

    struct manager_records {
        nc_list list{};
        nc_mod modules[2]{};
        nc_obj objects[2 * objects_per_module]{};
        user_record users[2 * objects_per_module]{};
        ncNET_GLOBAL global{};
    };

    TwoDrives()
    {
        list.nc_sw_version = 0x5012;
        list.mod_cnt = 2;
        list.p_mod = records.modules;
        list.manager_mod.list = &list;
        list.os_fn._siosGetTimeStamp = [] { return now; };
        add_drive(0, zwi_kind::none, 1, 3);
        add_drive(1, zwi_kind::zwi, 0, 1);
        start_trace(50);
    }

    void start_trace(u32 entries)
    {
        const net_trace_size size{.powerlink_interfaces = 2, .zwi_interfaces = 1, .nodes = 2, .entries = entries};
        area = std::span{trace_memory}.first(net_trace_length(size));
        std::fill(area.begin(), area.end(), 0);
        list.net_trace = {};
        net_trace_init(list, area, size, global);
    }

    // As a reader of the file format finds it.
    template <typename T>
    T at(std::size_t offset) const
    {
        return load<T>(area.subspan(offset));
    }

    // Code, four data words, and the third and fourth value of an entry in a ring with 16-bit indexes.
    std::vector<u32> entry(std::size_t index) const
    {
        const std::size_t start = ring_header + 16 + 20 * index;
        return {at<u32>(start + 4),  at<u16>(start + 8), at<u16>(start + 10), at<u16>(start + 12),
                at<u16>(start + 14), at<u8>(start + 18), at<u8>(start + 19)};
    }

    u16 write_index() const { return at<u16>(ring_header); }

    static constexpr std::size_t directory_records = 1 + 2 * 3 + 18 * 2;
    static constexpr std::size_t ring_header = 24 + 12 * directory_records;

    static inline u32 now = 0;
    static inline std::optional<manager_records> low_memory;
    alignas(4) static inline u8 trace_memory[1'400'000];

    manager_records& records = low_memory.emplace(manager_records{});
    nc_list& list = records.list;
    nc_mod& drive = records.modules[0];
    ncNET_GLOBAL& global = records.global;
    MutableBytes area;

private:
    void add_drive(unsigned index, zwi_kind kind, u8 if_idx, u8 node_nr)
    {
        nc_mod& mod = records.modules[index];
        mod.list = &list;
        mod.on_zwi = kind;
        mod.if_idx = if_idx;
        mod.node_nr = node_nr;
        mod.p_first_obj = &records.objects[index * objects_per_module];
        for (unsigned place = 0; place < objects_per_module; ++place) {
            nc_obj& object = mod.objects()[place];
            user_record& user = records.users[index * objects_per_module + place];
            user.header.nc_obj = object.self = &object;
            object.p_user = &user;
            object.p_msg = &user.message;
            object.p_mod = &mod;
            object.hw_id = HardwareId::vrd7;
            object.obj_type = std::array{ncAXIS, ncV_AXIS, ncMODULE}[place / channelsPerDrive];
            object.channel = place % channelsPerDrive;
        }
    }
};

} // namespace vrd7::man
