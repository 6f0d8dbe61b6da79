// Writing into the network trace. Any task may call these, also while it holds cs_glvar; they never fail, and do
// nothing while the trace is off.
#pragma once

#include "shared/bytes.h"
#include "shared/err_rec.h"
#include "shared/trace_events.h"

namespace vrd7::man {

struct nc_list;
struct nc_mod;
struct nc_obj;

// The event codes of a drive. The trace's directory lists them, so that a reader can tell the entries apart.
enum class trace_code : u8 {
    cyclic_write_request,
    cyclic_write_response,
    cyclic_read_request,
    cyclic_read_response,
    acyclic_write_request,
    acyclic_write_response,
    acyclic_read_request,
    acyclic_read_response,
    drive_status,
    broadcast_request,
    trace_status_response,
    object,
    manager_error,
    module, // shared by all drives of an interface
    global,
};

// Whom an entry concerns: its third and fourth value byte. An object type of 255 suppresses the entry.
struct trace_tag {
    u8 object_type = 0;
    u8 channel = 0;
};

trace_tag tag_of(const nc_obj& object);

// The four value bytes of an entry.
struct trace_values {
    u8 first = 0;
    u8 second = 0;
    trace_tag tag{};
};

// A 16-bit data word: a number, or any named constant (TraceEvent, ParId, Error, FbId, a subject ...).
struct trace_word {
    constexpr trace_word(u16 number = 0) : value{number} {}

    template <typename Enum>
    constexpr trace_word(Enum constant) requires std::is_enum_v<Enum> : value{static_cast<u16>(constant)}
    {
    }

    u16 value;
};

// The data of an entry as four words, the event first: {TraceEvent::ncAction, subject, action}.
struct trace_words {
    trace_word event;
    trace_word a{};
    trace_word b{};
    trace_word c{};
};

constexpr trace_words words_of(const err_rec& record)
{
    return {TraceEvent::errorRecord, record.number, static_cast<u16>(record.info), static_cast<u16>(record.info >> 16)};
}

// The entry holds the first 8 bytes of `data`, filled up with zeros.
void wr_net_trace(const nc_mod& mod, trace_code code, Bytes data, trace_values values);

// Four words, under the object code.
void write_info_net_trace(const nc_mod& mod, trace_tag tag, trace_words words);
void write_info_net_trace(const nc_obj& object, trace_words words);

// Four words, under the module code or under the global code.
void write_global_info_net_trace(const nc_mod& mod, trace_words words);
void write_global_info_net_trace(nc_list& list, trace_words words);

// A ParID or an event with a value of 1, 4 or up to 6 bytes.
void write_info_net_trace_pardat1B(const nc_mod& mod, TraceScope scope, trace_tag tag, trace_word id, u8 value);
void write_info_net_trace_pardat4B(const nc_mod& mod, TraceScope scope, trace_tag tag, trace_word id, u32 value);
void write_info_net_trace_pardat6B(const nc_mod& mod, TraceScope scope, trace_tag tag, trace_word id, Bytes value);

// The same for an object, and under the global code.
void trace_value(const nc_obj& object, trace_word id, u32 value);
void trace_global_value(nc_list& list, trace_word id, u32 value);
void trace_global_bytes(nc_list& list, trace_word id, Bytes value, trace_tag tag = {});

void write_status4B_net_trace(const nc_mod& mod, trace_tag tag, trace_word id, u32 status);

// These two trace only the manager's own numbers (isManagerMessage).
void write_ncman_err_net_trace(const nc_mod& mod, const err_rec& record, trace_tag tag = {});
void write_global_ncman_err_net_trace(nc_list& list, const err_rec& record);

// For every NC cycle: writes an entry when the last one is so old that a reader could lose track of the 32-bit clock.
void guard_net_trace_clock(nc_list& list);

} // namespace vrd7::man
