// The ".mtc" text, which is a trace configuration as XML. Reader and writer are pure: all they know of the machine is
// its names.
#pragma once

#include "nc_manager/config/xml_reader.h"
#include "shared/multi_ax_trace.h"
#include "shared/text.h"

namespace vrd7::man {

// The manager's are deployed_names.
class object_names {
public:
    // The object's user record; null when none has that name.
    virtual void* NcObject_for_NcObjectName(std::string_view name) const = 0;
    // Of at most 48 characters; nothing when the reference is not that of a real or virtual axis.
    virtual std::optional<std::string_view> name_of_axis(const void* reference) const = 0;

protected:
    ~object_names() = default;
};

// Opens the text and its root element, and gives the reader, which stands behind the root's name.
std::optional<nc_xml> init_xml_mtc(err_rec& err, std::string_view text);

// What the text does not give is 0. After a failure `config` holds a part of it.
bool read_xml_mtc_mutrc(const object_names& names, err_rec& err, std::string_view text, TraceConfiguration& config);

// The text in a data module has a place for the name of a file.
enum class mtc_form : u8 { file, module };

// Room enough for the text of a configuration and its terminator.
std::size_t mtc_text_size(const TraceConfiguration& config);
bool write_mutrc_cfg_to_mtc(const object_names& names, err_rec& err, const TraceConfiguration& config, mtc_form form,
                            TextBuilder& text);

// The trigger event of a text such as "ncABOVE_WINDOW + ncENTRY".
std::optional<u8> ParIDTraceTrigger_EventValue_for_ConditionText(std::string_view text);

} // namespace vrd7::man
