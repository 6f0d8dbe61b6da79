// A parameter request, and the place at a drive that it goes to. Both parameter channels take the same requests.
#pragma once

#include "nc_manager/channels/frames.h"
#include "shared/bytes.h"
#include "shared/err_rec.h"

namespace vrd7::man {

struct nc_mod;
struct nc_obj;

// Who talks to which drive channel. A failure is left in `err`; writing it into an object is up to the caller.
struct drive_port {
    nc_mod& mod;
    err_rec& err;
    u8 channel = 0;
    u8 traced = 0; // the requester's NC object type, shown in the network trace
};

// The port of an object's commands: its own drive channel, with that channel's command error record.
drive_port port_of(nc_obj& obj);

// How a request stands. After `failed` the port's error record holds the reason, which may be a drive's warning.
enum class trip : u8 { waiting, done, failed };

inline constexpr u8 usual_resends = 3;

struct par_request {
    ParId par_id{};
    par_access access = par_access::read;
    u8 length = 0;              // data bytes to send; those that `value` or `segment` do not supply are 0
    u8 value[cyc_data_size]{};  // the data, unless there is a segment
    Bytes segment{};            // the caller's bytes, read when the request is sent
    bool quiet = false;         // traced only when the drive answers with an error
    u8 resends = usual_resends; // after a time-out; only the blocking acyclic wait sends again

    Bytes data() const { return segment.empty() ? Bytes{value} : segment; }

    par_request quietly(bool on = true) const
    {
        par_request changed = *this;
        changed.quiet = on;
        return changed;
    }

    par_request with_resends(u8 count) const
    {
        par_request changed = *this;
        changed.resends = count;
        return changed;
    }
};

inline par_request par_read(ParId par_id)
{
    return {.par_id = par_id};
}

// A write of at most six bytes; without any it is a command.
inline par_request par_write_bytes(ParId par_id, Bytes data)
{
    par_request request{.par_id = par_id, .access = par_access::write};
    request.length = static_cast<u8>(copyBytes(request.value, data));
    return request;
}

inline par_request par_write(ParId par_id)
{
    return par_write_bytes(par_id, {});
}

// The type of the value gives the width on the wire, so spell it out: par_write(id, u16{24}).
template <typename T>
par_request par_write(ParId par_id, const T& value)
{
    static_assert(sizeof(T) <= cyc_data_size, "longer values travel in segments");
    return par_write_bytes(par_id, bytesOf(value));
}

} // namespace vrd7::man
