// Error records as the diagnostics server gets them: with their texts, in English.
#pragma once

#include "nc_manager/diagnostics/xml_writer.h"
#include "nc_manager/objects/records.h"

namespace vrd7::man {

struct xtv_error_texts {
    char par_id[xtv_text_size];
    char number[xtv_text_size]; // empty when the dictionary cannot explain the record
    char info[xtv_text_size];
};

xtv_error_texts XtvMotion_CreateErrorText(const nc_list& list, const err_rec& record);

enum class acknowledged : u8 { not_told, no, yes };

// Writes an "ErrorRecord" element. An entry whose seconds are 0 has no time.
void XtvMotion_CreateXmlErrorRecord(xml_writer& xml, const nc_list& list, const error_fifo_entry& entry,
                                    const xtv_error_texts& texts, acknowledged state = acknowledged::not_told);

// The error answer of a failed request. It stands in the service's own buffer until the next one is made.
std::string_view XtvMotion_CreateXmlErrorList(nc_list& list, const error_fifo_entry& failure, u32 action_id);

} // namespace vrd7::man
