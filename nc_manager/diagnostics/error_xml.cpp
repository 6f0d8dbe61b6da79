/*
 * Turns an error record into texts and these into an "ErrorRecord" element. The dictionary yields
 * lines, which are sorted into texts for parameter, number and info; the element adds the raw
 * numbers, the time and the acknowledgement. The answer of a failed request goes through the same
 * two steps, but is written to a buffer of its own.
 */
#include "nc_manager/diagnostics/error_xml.h"

#include "nc_manager/dictionary/message_text.h"
#include "shared/message_text.h"
#include "shared/text.h"

namespace vrd7::man {
namespace {

constexpr u32 nanoseconds_per_microsecond = 1000;

std::string_view text_of(acknowledged state)
{
    return state == acknowledged::not_told ? "" : state == acknowledged::yes ? "1" : "0";
}

void write_time(xml_writer& xml, const nc_list& list, const error_fifo_entry& entry)
{
    kx::DateTime time{};
    // Without a usable time the attribute is still written, but empty. Otherwise the fraction is
    // in microseconds with leading zeros: 1500000 ns become 001500.
    if (entry.seconds == 0 || list.os_fn.DT_TO_DTStructure(entry.seconds, &time) != kx::ok) {
        xml.attribute("Time", "");
        return;
    }
    xml.formatted_attribute("Time", "%04u-%02u-%02uT%02u:%02u:%02u.%06u", time.year, time.month, time.day, time.hour,
                            time.minute, time.second, entry.nanoseconds / nanoseconds_per_microsecond);
}

} // namespace

xtv_error_texts XtvMotion_CreateErrorText(const nc_list& list, const err_rec& record)
{
    // Passed on as one flat buffer with rows of xtv_text_size characters, so each terminated line
    // can be read as a row.
    char lines[xtv_texts_per_error][xtv_text_size];
    msg_text_req request{.shown = record,
                         .format = messageText::terminatedLines,
                         .columns = xtv_text_size,
                         .buffer_length = sizeof lines,
                         .buffer = reinterpret_cast<char*>(lines)};
    copyText(request.text_module, built_in_texts_name);
    message_text(list.texts, request);

    u16 next = 0;
    // The parameter's line comes first and only if the record names one; number and info follow.
    // Lines that are lacking give empty texts: with one line and no parameter, number is filled
    // and info stays empty.
    const auto next_line = [&] { return next < request.lines ? textOf(lines[next++]) : std::string_view{}; };
    xtv_error_texts texts{};
    if (record.par_id != ParId::none)
        copyText(texts.par_id, next_line());
    copyText(texts.number, next_line());
    copyText(texts.info, next_line());
    return texts;
}

void XtvMotion_CreateXmlErrorRecord(xml_writer& xml, const nc_list& list, const error_fifo_entry& entry,
                                    const xtv_error_texts& texts, acknowledged state)
{
    xml.markup("<ErrorRecord")
        .attribute("ParID", raw(entry.record.par_id))
        .attribute("Number", raw(entry.record.number))
        .attribute("Text_ParID", textOf(texts.par_id))
        .attribute("Text_Number", textOf(texts.number))
        .attribute("Text_Info", textOf(texts.info))
        .attribute("Acknowledged", text_of(state));
    write_time(xml, list, entry);
    xml.markup(" />");
}

std::string_view XtvMotion_CreateXmlErrorList(nc_list& list, const error_fifo_entry& failure, u32 action_id)
{
    xtv_error_texts texts = XtvMotion_CreateErrorText(list, failure.record);
    // A free info text is used to name the failed request: action 16 gives "actionID: 0x00000010".
    if (texts.info[0] == '\0')
        TextBuilder{texts.info}.format("actionID: 0x%08X", action_id);

    xml_writer xml{list.xtv.error_answer};
    xml.markup("<XTV_Motion_ErrorList Name=\"\"> ");
    XtvMotion_CreateXmlErrorRecord(xml, list, failure, texts);
    return xml.markup(" </XTV_Motion_ErrorList>").text();
}

} // namespace vrd7::man
