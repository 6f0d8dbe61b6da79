// The cyclic exchange objects, through which the POWERLINK library copies between the frames and the manager's
// records. Each is created once: while its handle is not 0 it is left alone, so every function may be called again.
#pragma once

#include "nc_manager/powerlink/records.h"
#include "shared/err_rec.h"
#include "shared/status.h"

namespace vrd7::man {

struct nc_list;

// All objects of a module; before network phase 50 only the parameter objects of its first enabled channel.
bool nc_net_CECreate_NcMod(nc_list& list, nc_mod& mod, err_rec& err);

inline constexpr char exchange_output = 'Q';
inline constexpr char exchange_input = 'I';

struct exchange_object {
    char kind;
    u8 node; // whose frame carries the data, on the module's bus
    frame_area area;
    void* data;
    i8 task_class;
};

// These answer as the library does; a failure is also in the logbook and in `err`.
pl::Result nc_CECreate(nc_mod& mod, err_rec& err, const exchange_object& object, pl::Handle& handle);
pl::Result nc_CECreate_NETTIME(nc_mod& mod, err_rec& err, i8 task_class, u32& time, pl::Handle& handle);
pl::Result nc_CECreate_Drv2Drv(nc_mod& mod, err_rec& err, unsigned channel, i8 task_class, send_data& data,
                               pl::Handle& handle);

// The `ncalloc` requests for a cyclic user area. `sub` holds channel, task class and length; `area` is filled also
// when the request is refused.
enum class user_area_request : u16 {
    create_output = 0x100,
    create_input = 0x101,
    reserve_output = 0x102, // created when the drive starts its cyclic operation
    reserve_input = 0x103,
};
Status alloc_cyclic_user_area(nc_mod& mod, user_area_request request, u16 sub, void*& area);

} // namespace vrd7::man
