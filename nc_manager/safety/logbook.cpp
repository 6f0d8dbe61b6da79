/*
 * Carries errors of the safe motion controller from the logbook into the error records of the
 * axes. Polling compares the newest index with the last one read and, when they differ, posts a
 * message that has the idle task read the entries in between. For each entry of the right family,
 * the source text is resolved to a drive and perhaps one axis, and the error word is turned into
 * an error number. The flag `pending` hands the shared state back and forth: polling changes it
 * only while the flag is clear, reading clears the flag when done.
 */
#include "nc_manager/safety/logbook.h"

#include "nc_manager/errors/error_records.h"
#include "nc_manager/errors/net_trace.h"
#include "nc_manager/objects/records.h"
#include "nc_manager/startup/logbook.h"
#include "nc_manager/tasks/profiler.h"
#include "shared/hand_over.h"
#include "shared/text.h"

#include <algorithm>

namespace vrd7::man {
namespace {

constexpr const char* logbook_name = "$safety";
// Marks a failed search, so the table cannot use this value as a new number.
constexpr u16 no_translation = 0xFFFF;

// How the data of an error entry begin.
struct [[gnu::packed]] safe_motion_error {
    u8 reserved[13];
    u16 error_word;
    u16 channel; // from 1; counts only when the source is the drive's common safety channel
    u32 info;
};
// 13 + 2 + 2 bytes come before it. Without the packing, alignment would move `error_word` to 14
// and `info` to 20.
VRD7_FIELD_AT(safe_motion_error, info, 17);

// The low byte is free within a family: 0x1C4A7 belongs to 0x1C400.
bool is_safe_motion_error(u32 event_id)
{
    const u32 family = event_id & ~0xFFu;
    return family == 0x1C400 || family == 0x1C800;
}

// These two take what they find off the front of the text.
bool take_word(std::string_view& text, std::string_view word)
{
    if (!text.starts_with(word))
        return false;
    text.remove_prefix(word.size());
    return true;
}

// Empty when there is no digit, which differs from the number 0. A fourth digit stays in the text,
// where it makes the next comparison fail.
std::optional<unsigned> take_number(std::string_view& text)
{
    constexpr unsigned most_digits = 3;
    std::optional<unsigned> number;
    for (unsigned n = 0; n < most_digits && !text.empty() && text.front() >= '0' && text.front() <= '9'; ++n) {
        number = number.value_or(0) * 10 + static_cast<unsigned>(text.front() - '0');
        text.remove_prefix(1);
    }
    return number;
}

// "<interface>.ST<node>"
nc_mod* take_station(const nc_list& list, std::string_view& text)
{
    for (unsigned if_idx = 0; if_idx < list.cfg.plk.size(); ++if_idx) {
        // Each interface is tried on a copy, so a partial match leaves the text whole for the next
        // one. As ".ST" has to follow, a name that is merely the beginning of another does not
        // match in its place.
        std::string_view rest = text;
        if (!take_word(rest, textOf(list.cfg.plk[if_idx].name)) || !take_word(rest, ".ST"))
            continue;
        const std::optional<unsigned> node = take_number(rest);
        text = rest;
        return node ? list.find_module(ModuleKind::powerlink, if_idx, *node) : nullptr;
    }
    return nullptr;
}

// ".SS<channel>" or ".SEKVOMOT1"
std::optional<unsigned> take_channel(std::string_view& text, const safe_motion_error& error)
{
    // The name of the common channel does not tell the axis, so the number comes from the entry's
    // data; otherwise it stands in the text.
    if (take_word(text, ".SEKVOMOT1"))
        return unsigned{error.channel};
    return take_word(text, ".SS") ? take_number(text) : std::nullopt;
}

struct error_source {
    nc_mod* mod = nullptr;    // null when the text names nothing of ours
    nc_obj* object = nullptr; // null for the whole drive
};

error_source get_NcObjects_for_KxLogEntry(const nc_list& list, std::string_view text, const safe_motion_error& error)
{
    nc_mod* const mod = take_station(list, text);
    if (mod == nullptr || mod->mod_kind != ModuleKind::powerlink)
        return {};
    const std::optional<unsigned> channel = take_channel(text, error);
    // The number comes from the entry and becomes an index, so it is checked against the channels
    // of a drive first. The colon makes sure that the name ends here.
    if (!channel || *channel > channelsPerDrive || !text.starts_with(':'))
        return {};
    // With ".ST12.SS2:" behind the interface name this is node 12 and `real_axis(1)`. Channel 0
    // stands for the whole drive.
    return {mod, *channel != 0 ? &mod->real_axis(*channel - 1) : nullptr};
}

u16 Sekvo_error_new_from_table(const nc_list& list, u8 error_byte, u32 info)
{
    const std::span<const skv_error_translation> table = list.skv_log.translations;
    // Error byte 0x12 with info 0xABCD0034 gives the key 0x120034; the upper half of the info
    // plays no part. The binary search relies on the table being in ascending order.
    const u32 key = u32{error_byte} << 16 | (info & 0xFFFF);
    const auto row = std::partition_point(table.begin(), table.end(),
                                          [key](const skv_error_translation& other) { return other.key < key; });
    return row != table.end() && row->key == key ? row->new_number : no_translation;
}

Error number_of(const nc_list& list, const safe_motion_error& error)
{
    constexpr u16 first_word_of_upper_range = 0xC500;
    constexpr u16 upper_range = 256;
    const auto error_byte = static_cast<u8>(error.error_word);
    // Word 0xC503 gives 256 + 3 = 259 without a look at the table; word 0x0003 gives 3, unless the
    // table has a number for it and its info.
    if (error.error_word >= first_word_of_upper_range)
        return errorAfter(Error::safeMotionError, upper_range + error_byte);
    const u16 translated = Sekvo_error_new_from_table(list, error_byte, error.info);
    return errorAfter(Error::safeMotionError, translated != no_translation ? translated : error_byte);
}

// Whether or not the manager can listen in on them.
bool has_safe_motion_data(const nc_obj& axis)
{
    const safe_motion_area& area = axis.mod().cyc[axis.channel].safe_motion;
    // Goes by the length, which stays set when the direction was wrong or the object could not be
    // created, so such an axis still gets its errors.
    return axis.chan().enabled && (area.output.object.length != 0 || area.input.object.length != 0);
}

void write_safe_mc_logger_error(nc_mod& mod, const nc_obj* object, const safe_motion_error& error)
{
    const err_rec record{ParId::none, number_of(*mod.list, error), error.info};
    for (nc_obj& axis : mod.real_axes()) {
        // A named axis gets the record whatever its state; the test for safety data only selects
        // the axes when the whole drive is meant. The trace below gets one line per entry either
        // way.
        if (object != nullptr ? &axis == object : has_safe_motion_data(axis))
            write_err_rec(axis, record);
    }
    write_info_net_trace(mod, object != nullptr ? tag_of(*object) : trace_tag{}, words_of(record));
}

void transfer_safe_mc_logger_error_to_axis(const nc_list& list, const kx::LogbookEntryHeader& header, Bytes data)
{
    ByteReader reader{data};
    reader.seek(header.sourceOffset);
    const std::string_view text = asText(reader.take(header.sourceLength)); // empty when it lies outside
    const auto error = load<safe_motion_error>(data);
    if (const error_source source = get_NcObjects_for_KxLogEntry(list, text, error); source.mod != nullptr)
        write_safe_mc_logger_error(*source.mod, source.object, error);
}

void read_entry(nc_list& list, u32 index)
{
    safety_log_state& log = list.skv_log;
    // Keeps the remains of a longer entry from being taken for part of a shorter one.
    std::memset(log.entry, 0, sizeof log.entry);
    u32 length = 0;
    // The caller has already moved on `last_read`, so an entry that cannot be read is passed over,
    // not tried again.
    if (list.os_fn._KxLogRead(log.handle, index, log.entry, sizeof log.entry, kx::readWholeEntry, &length) != kx::ok)
        return;
    ByteReader entry{log.entry};
    const auto header = entry.read<kx::LogbookEntryHeader>();
    if (is_safe_motion_error(header.eventId))
        transfer_safe_mc_logger_error_to_axis(list, header, entry.rest());
}

// Each one that is missing gets its entry in the logbook.
bool bind_logbook_functions(os_fn& os)
{
    // Kept in variables, because a chain of && would stop at the first missing function and leave
    // the others without their entries.
    const bool get_info = VRD7_BIND_KX(os, _KxLogGetInfo, if_missing::warning);
    const bool read = VRD7_BIND_KX(os, _KxLogRead, if_missing::warning);
    const bool write = VRD7_BIND_KX(os, _KxLogWrite, if_missing::warning);
    return get_info && read && write;
}

} // namespace

void set_up_safety_logger(nc_list& list)
{
    if (list.cfg.header->read_safety_logbook == 0 || !list.skv_found)
        return;
    if (!bind_logbook_functions(list.os_fn)) {
        log_error(manager_info, "KxLog function not available");
        return;
    }
    kx::LogbookInfo info{};
    if (const kx::Status status = list.os_fn._KxLogGetInfo(logbook_name, &info); status != kx::ok) {
        log_error(status, "Error KxLogInfo(\"%s\",...)", logbook_name);
        return;
    }
    safety_log_state& log = list.skv_log;
    log.handle = info.handle;
    // Starting both at the newest index makes the present entries count as read.
    log.last_read = log.newest_index = info.newestIndex;
    // Comes last, since polling starts with this flag and needs the handle and the indexes.
    publish(log.on, true);
    log_information(info.newestIndex, "Sekvo Logger StartIndex");
    log_information(manager_info, "Sekvo Logger errors into axis structure = Yes");
}

void poll_safety_logger(nc_list& list)
{
    mark(list, profiler_mark::safety_logbook);
    safety_log_state& log = list.skv_log;
    kx::LogbookInfo info{};
    // While a request is pending, the logbook is not even queried. Testing for a difference, not
    // for a larger index, also notices a logbook that has begun anew.
    if (observe(log.pending) || list.os_fn._KxLogGetInfo(logbook_name, &info) != kx::ok ||
        info.newestIndex == log.last_read)
        return;
    log.newest_index = info.newestIndex;
    publish(log.pending, true);
    // If the message was not posted, nobody would clear the flag and polling would stop for good.
    // As `last_read` has not changed, the next poll tries again.
    if (post_idle_message(list, {idle_code::read_safety_logbook}) != kx::ok)
        publish(log.pending, false);
}

void read_safety_logger(nc_list& list)
{
    safety_log_state& log = list.skv_log;
    // With `last_read` at 500 and a newest index of 3, entries 1, 2 and 3 are read.
    if (log.newest_index < log.last_read) // the logbook has begun anew
        log.last_read = 0;
    // The end is the index noted by the poll; entries that arrive during the loop wait for the
    // next one.
    while (log.last_read < log.newest_index)
        read_entry(list, ++log.last_read);
    publish(log.pending, false);
}

} // namespace vrd7::man
