/*
 * Answers a request for the text of an error record in the buffer that the request brings along.
 * accept_message_request tests the buffer and resets the result; message_text then checks the
 * layout, finds the descriptors of the error and its parameter, and picks a set of texts from the
 * catalog. The answer is laid out in lines, or is a single line with the bare info when no texts
 * are present. Each path ends in set_result, directly or through fail_message_request, and must
 * not touch the request after that.
 */
#include "nc_manager/dictionary/message_text.h"

#include "nc_manager/dictionary/error_dictionary.h"
#include "nc_manager/dictionary/line_writer.h"
#include "nc_manager/dictionary/par_dictionary.h"
#include "shared/message_text.h"
#include "shared/par_table.h"

namespace vrd7::man {
namespace {

constexpr std::size_t max_item_size = 512;
constexpr std::string_view par_id_not_found = " (parameter id not found)";

// An error record with what the dictionaries know of it.
struct message {
    err_rec record;
    const errinf_desc& desc;
    const par_desc* parameter; // null for none or an unknown one

    // The info word is then a value of the parameter itself, so its type has to come from the
    // parameter's descriptor.
    bool info_is_par_value() const { return desc.infoType == InfoType::parValue; }
    bool concerns_parameter() const { return record.par_id != ParId::none || info_is_par_value(); }
};

std::span<char> buffer_of(const msg_text_req& request)
{
    // A request without buffer yields an empty span whatever length it states, so clearing it does
    // nothing.
    return {request.buffer.get(), request.buffer ? request.buffer_length : 0U};
}

void clear_buffer(const msg_text_req& request)
{
    for (char& character : buffer_of(request))
        character = '\0';
}

// The caller takes its request back as soon as it sees lines or a status, so both change in one store.
void set_result(msg_text_req& request, u16 lines, u16 status)
{
    // The two assertions keep the combined store aligned and exactly over both fields.
    static_assert(offsetof(msg_text_req, lines) % sizeof(u32) == 0);
    static_assert(offsetof(msg_text_req, status) == offsetof(msg_text_req, lines) + sizeof(u16));
    using both_words [[gnu::may_alias]] = u32;
    // On a little-endian target the low half lands in lines and the high half in status: 3 lines
    // with status 1 are stored as 0x00010003. The release order makes the text in the buffer
    // visible before the result that announces it.
    __atomic_store_n(reinterpret_cast<both_words*>(&request.lines), lines | u32{status} << 16, __ATOMIC_RELEASE);
}

const char* layout_fault(const msg_text_req& request)
{
    // The buffer must hold at least one full line. The faults are tested in this order and only
    // the first is reported.
    if (buffer_of(request).size() < request.columns)
        return "data_len < columns";
    if (request.columns < messageText::minColumns)
        return "columns < 4";
    if ((request.format & ~(messageText::terminatedLines | messageText::wrapAtBlanks)) != 0)
        return "format is invalid";
    return nullptr;
}

// False when it had to append why there is no value.
bool append_info_value(TextBuilder& text, const message& message, fb_display display)
{
    // This must come before the type is chosen, which reads the parameter's descriptor.
    if (message.info_is_par_value() && message.parameter == nullptr) {
        text.append("??? (parameter type not found)");
        return false;
    }
    // ParType values are taken over as InfoType values, so the two enumerations must agree for the
    // types they share.
    const InfoType type =
        message.info_is_par_value() ? static_cast<InfoType>(message.parameter->type) : message.desc.infoType;
    if (info_value_to_text(message.record, text, type, display))
        return true;
    text.append("??? (invalid data type)");
    return false;
}

void write_parameter_item(line_writer& lines, const etx_ele& element, const message& message)
{
    const ParId id = message.record.par_id;
    // Numbers above the last instance ParID show as a bare number even when a descriptor exists,
    // and without the remark that the id was not found.
    const bool has_no_name = raw(id) > lastInstanceParId;
    if (message.parameter != nullptr && !has_no_name) {
        lines.write(name_of(element, *message.parameter));
        return;
    }
    char field[max_item_size];
    TextBuilder item{field};
    item.format("Request-Parameter: %u", raw(id));
    if (!has_no_name)
        item.append(par_id_not_found);
    lines.write(item.text());
}

bool write_info_item(line_writer& lines, const etx_ele& element, const message& message, std::string_view info_text)
{
    char field[max_item_size];
    TextBuilder item{field};
    item.append(info_text).append(": ");
    // The result is kept rather than acted on: the line is written even without a value, with the
    // reason in the value's place.
    const bool has_value = append_info_value(item, message, fb_display::name);
    if (message.desc.infoType == InfoType::parId) {
        // The info word has 32 bits and a ParID 16, so the upper half is dropped before the
        // lookup. The name follows the number in parentheses.
        if (const par_desc* named = ptr_par_desc(static_cast<ParId>(static_cast<u16>(message.record.info))))
            item.append(" (").append(name_of(element, *named)).append(')');
        else
            item.append(par_id_not_found);
    }
    lines.write(item.text());
    return has_value;
}

void answer_with_texts(msg_text_req& request, const etx_ele& element, const message& message)
{
    line_writer lines{buffer_of(request),
                      {.columns = request.columns,
                       .terminated = (request.format & messageText::terminatedLines) != 0,
                       .wrap_at_blanks = (request.format & messageText::wrapAtBlanks) != 0}};
    const error_texts texts = texts_of(element, message.desc);

    if (message.concerns_parameter())
        write_parameter_item(lines, element, message);
    // The error's text follows the parameter line, if there is one, and precedes the info. Each
    // item begins a new line and may wrap over several.
    lines.write(texts.text);
    // Without an info text the info is not shown, and the answer counts as complete.
    const bool complete = texts.info_text.empty() || write_info_item(lines, element, message, texts.info_text);

    // Lines that did fit are discarded, since the failure clears the buffer for its reason. An
    // info without value is milder: the lines stay and are counted, and only the status tells of
    // it.
    if (lines.ran_out())
        fail_message_request(request, "Data buffer too small");
    else
        set_result(request, lines.lines(), complete ? messageText::ok : messageText::failed);
}

void answer_without_texts(msg_text_req& request, const message& message)
{
    // The line takes the whole buffer, regardless of the requested columns and format.
    TextBuilder line{buffer_of(request)};
    line.append("Info: ");
    if (message.desc.infoType == InfoType::none)
        line.append("Not existing for this number");
    // For an error without info this appends nothing and succeeds, so the status is ok.
    const bool has_value = append_info_value(line, message, fb_display::id);
    set_result(request, 1, has_value ? messageText::ok : messageText::failed);
}

void answer(const text_catalog& catalog, msg_text_req& request, const message& message)
{
    // An empty name asks for the built-in texts. Only when these are absent does the bare info
    // serve as answer; a module asked for by name must exist.
    const std::string_view name = textOf(request.text_module);
    if (name.empty() && !catalog.built_in_present)
        return answer_without_texts(request, message);

    const etx_ele* element = ptr_etx_ele(catalog, name.empty() ? built_in_texts_name : name);
    if (element == nullptr)
        return fail_message_request(request, "The Error Text table does not exist");
    // Refused modules stay in the catalog so that the reason can be told here. Their tables must
    // not be read, as they may be only partly filled in.
    if (element->init_error != Error::none)
        return fail_message_request(request, "Error Text init error: %u (Info: %u)", raw(element->init_error),
                                    element->init_info);
    answer_with_texts(request, *element, message);
}

} // namespace

void message_text(const text_catalog& catalog, msg_text_req& request)
{
    // Only the text is cleared here; lines and status keep their values until the answer is
    // finished, because a change in them hands the request back.
    clear_buffer(request);
    if (const char* fault = layout_fault(request))
        return fail_message_request(request, "%s", fault);

    // The record is copied, so the message does not depend on the request's record while the text
    // is being built.
    const err_rec record = request.record ? *request.record : request.shown;
    const errinf_desc* desc = ptr_errinf_desc(record.number);
    if (desc == nullptr)
        return fail_message_request(request, "Message number %u not found", raw(record.number));
    // An unknown ParID is no failure here: the null descriptor is dealt with item by item.
    answer(catalog, request, {record, *desc, ptr_par_desc(record.par_id)});
}

bool accept_message_request(msg_text_req& request)
{
    u16 status = messageText::ok;
    if (!request.buffer)
        status = messageText::noBuffer;
    else if (request.buffer_length < messageText::minBufferLength)
        status = messageText::bufferTooShort;
    // Zero lines with status ok mark a request that is still waiting for its answer.
    set_result(request, 0, status);
    return status == messageText::ok;
}

void fail_message_request(msg_text_req& request, const char* reason, ...)
{
    // Clearing first removes whatever lines were already laid out, so nothing of them remains
    // behind a shorter reason.
    clear_buffer(request);
    std::va_list arguments;
    va_start(arguments, reason);
    TextBuilder{buffer_of(request)}.formatList(reason, arguments);
    va_end(arguments);
    set_result(request, 0, messageText::failed);
}

} // namespace vrd7::man
