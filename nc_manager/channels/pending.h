// What the two parameter channels have in common in following a request: its errors and its trace entries.
#pragma once

#include "nc_manager/channels/records.h"
#include "nc_manager/errors/net_trace.h"

namespace vrd7::man {

// Most errors and trace codes come as a pair.
template <typename T>
struct by_access {
    T read;
    T write;

    constexpr T operator[](par_access access) const { return access == par_access::write ? write : read; }
};

inline pending_request pending_of(const drive_port& port, const par_request& request, u32 now)
{
    return {.par_id = request.par_id,
            .access = request.access,
            .traced = port.traced,
            .quiet = request.quiet,
            .waiting = true,
            .sent_at = now};
}

// A request stands in the frame until the next one, and a drive that was cut off takes it when it is back: it would
// start a movement that has long been reported as failed. So a write that is given up becomes a read, with one store.
inline void withdraw(cyc_frame& request)
{
    request.code &= static_cast<u8>(~raw(par_access::write));
}

// What an error response says. A drive that refuses without a number still refused: the record must not read as none.
template <typename Frame>
err_rec error_in(const Frame& response, ParId asked)
{
    ByteReader data{response.data};
    const Error number = data.read<Error>();
    return {asked, number == Error::none ? Error::responseError : number, data.read<u32>()};
}

// An entry holds the frame's ParID and its first six data bytes.
template <typename Frame>
void trace_frame(const drive_port& port, trace_code code, const Frame& frame, u8 traced)
{
    u8 entry[sizeof frame.par_id + cyc_data_size];
    ByteWriter{entry}.write(frame.par_id).append(Bytes{frame.data}.first(cyc_data_size));
    wr_net_trace(port.mod, code, entry, {frame.code, frame.counter, {traced, port.channel}});
}

} // namespace vrd7::man
