/*
 * Builds the texts by which a device, a station or a cyclic exchange is named to the library, each
 * formatted into the buffer of a plk_name that is returned by value.
 */
#include "nc_manager/powerlink/names.h"

#include "nc_manager/startup/logbook.h"
#include "shared/text.h"

namespace vrd7::man {

plk_name::plk_name(const char* pattern, ...)
{
    std::va_list arguments;
    va_start(arguments, pattern);
    TextBuilder{text_}.formatList(pattern, arguments);
    va_end(arguments);
}

plk_name device_name(const nc_list& list, u8 if_idx)
{
    const std::string_view name = textOf(list.cfg.plk[if_idx].name);
    // The precision limits the read to the view's own length, so no closing zero is needed after
    // it.
    return plk_name{"%.*s", static_cast<int>(name.size()), name.data()};
}

plk_name station_name(const nc_mod& mod)
{
    return plk_name{"%s.ST%u", device_name(*mod.list, mod.if_idx).c_str(), mod.node_nr};
}

plk_name exchange_name(const nc_mod& mod, char kind, u8 node, frame_area area)
{
    // Kind 'Q' on bus 3 with node 5, offset 32 and length 8 gives "%QBPL3.5.32:SINT[8]".
    return plk_name{"%%%cBPL%u.%u.%u:SINT[%u]", kind, mod.plk.bus_nr, node, area.offset, area.length};
}

void log_failed_call(const plk_name& name, pl::Result result, const char* message)
{
    log_error(0, "%s", name.c_str());
    log_error(result, "%s", message);
}

void log_library_gap(const char* feature, const char* where, u32 number)
{
    log_warning(0, "Upgrade library if required");
    log_warning(0, "'%s' not implemented", feature);
    log_warning(number, "%s", where);
}

} // namespace vrd7::man
