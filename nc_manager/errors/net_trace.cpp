/*
 * Builds trace entries from an event code, eight data bytes and four value bytes, and appends them
 * to the ring. Entries of a drive go through wr_net_trace, which derives the code from the
 * module's trace source; global entries go straight to write_entry with the fixed global code. The
 * data is either four 16-bit words or one word followed by up to six value bytes.
 * guard_net_trace_clock adds an entry of its own after a long silence.
 */
#include "nc_manager/errors/net_trace.h"

#include "nc_manager/errors/trace_codes.h"
#include "nc_manager/errors/trace_ring.h"
#include "nc_manager/objects/records.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

constexpr u8 untraced_object_type = 255;

// A little less than half the range of the clock, in microseconds.
constexpr u32 longest_silence = 0x7F00'0000;

// bytesOf turns the struct directly into the data of an entry, so the four words must fill it
// exactly.
VRD7_SIZE_IS(trace_words, sizeof(net_trace_rec::data));

// The data of an entry that tells one value.
struct named_value {
    // A shorter value leaves zeros behind it: the one-byte value 5 gives the two bytes of the
    // name, then 5 and five zeros.
    named_value(trace_word name, Bytes bytes) : id{name} { copyBytes(value, bytes); }

    trace_word id;
    u8 value[6]{};
};
VRD7_SIZE_IS(named_value, sizeof(net_trace_rec::data));

void write_entry(nc_list& list, u32 code, Bytes data, trace_values values = {})
{
    // All writers here end in this function, so they can pass on an object's tag without testing
    // it.
    if (values.tag.object_type == untraced_object_type)
        return;
    net_trace_rec entry{};
    entry.code = code;
    copyBytes(entry.data, data);
    store(entry.values, values);
    append_to_ring(list, entry);
}

trace_code code_of(TraceScope scope)
{
    switch (scope) {
    case TraceScope::module: return trace_code::module;
    case TraceScope::global: return trace_code::global;
    // A number outside the enumeration is traced as an object entry.
    default: return trace_code::object;
    }
}

} // namespace

trace_tag tag_of(const nc_obj& object)
{
    return {static_cast<u8>(object.obj_type), static_cast<u8>(object.channel)};
}

void wr_net_trace(const nc_mod& mod, trace_code code, Bytes data, trace_values values)
{
    // Until net_trace_init has filled mod.trace, its offset is 0 and event_code gives the global
    // code.
    write_entry(*mod.list, event_code(mod.trace, code), data, values);
}

void write_info_net_trace(const nc_mod& mod, trace_tag tag, trace_words words)
{
    wr_net_trace(mod, trace_code::object, bytesOf(words), {.tag = tag});
}

void write_info_net_trace(const nc_obj& object, trace_words words)
{
    write_info_net_trace(object.mod(), tag_of(object), words);
}

void write_global_info_net_trace(const nc_mod& mod, trace_words words)
{
    wr_net_trace(mod, trace_code::module, bytesOf(words), {});
}

void write_global_info_net_trace(nc_list& list, trace_words words)
{
    write_entry(list, global_event_code, bytesOf(words));
}

void write_info_net_trace_pardat1B(const nc_mod& mod, TraceScope scope, trace_tag tag, trace_word id, u8 value)
{
    write_info_net_trace_pardat6B(mod, scope, tag, id, bytesOf(value));
}

void write_info_net_trace_pardat4B(const nc_mod& mod, TraceScope scope, trace_tag tag, trace_word id, u32 value)
{
    write_info_net_trace_pardat6B(mod, scope, tag, id, bytesOf(value));
}

void write_info_net_trace_pardat6B(const nc_mod& mod, TraceScope scope, trace_tag tag, trace_word id, Bytes value)
{
    wr_net_trace(mod, code_of(scope), bytesOf(named_value{id, value}), {.tag = tag});
}

void trace_value(const nc_obj& object, trace_word id, u32 value)
{
    write_info_net_trace_pardat4B(object.mod(), TraceScope::object, tag_of(object), id, value);
}

void trace_global_value(nc_list& list, trace_word id, u32 value)
{
    trace_global_bytes(list, id, bytesOf(value));
}

void trace_global_bytes(nc_list& list, trace_word id, Bytes value, trace_tag tag)
{
    write_entry(list, global_event_code, bytesOf(named_value{id, value}), {.tag = tag});
}

void write_status4B_net_trace(const nc_mod& mod, trace_tag tag, trace_word id, u32 status)
{
    wr_net_trace(mod, trace_code::drive_status, bytesOf(named_value{id, bytesOf(status)}), {.tag = tag});
}

void write_ncman_err_net_trace(const nc_mod& mod, const err_rec& record, trace_tag tag)
{
    // The 32-bit info travels as two words, low half first: 0x00012345 becomes 0x2345 and 0x0001.
    if (isManagerMessage(record.number))
        wr_net_trace(mod, trace_code::manager_error, bytesOf(words_of(record)), {.tag = tag});
}

void write_global_ncman_err_net_trace(nc_list& list, const err_rec& record)
{
    if (isManagerMessage(record.number))
        write_global_info_net_trace(list, words_of(record));
}

void guard_net_trace_clock(nc_list& list)
{
    // The stamp is read before the clock: another task may write an entry in between.
    const u32 last = observe(list.net_trace.last_time_stamp);
    // Unsigned subtraction gives the right age across a wrap: a stamp of 0xFFFFFF00 and a clock of
    // 0x100 are 0x200 apart. If the clock were read first, a newer stamp would make the difference
    // almost 2^32 and cause a needless entry. The limit is about 2130 seconds.
    if (net_trace_time(list) - last > longest_silence)
        write_global_info_net_trace(list, {TraceEvent::clockWrapGuard});
}

} // namespace vrd7::man
