/*
 * Converts a trace configuration to and from its XML text. Reading checks the root, finds the one
 * active configuration and then walks through its sampling, trigger and channels in that fixed
 * order, with a single cursor that moves on with every element. Writing checks the trigger first
 * and then appends the same elements in the same order. Both directions share one table of window
 * conditions, so a trigger event that is written reads back as the same number. The first error
 * ends either direction and may leave its output half filled.
 */
#include "nc_manager/trace/mtc.h"

#include "nc_manager/config/text_helpers.h"
#include "nc_manager/storage/failure.h"

namespace vrd7::man {
namespace {

// A trigger event is off, or a place relative to the window, which the value may be asked to enter.
constexpr u8 event_off = 0;
// Added to a window event: 20 is ncIN_WINDOW and 24 the same with ncENTRY. The events in the table
// must stay further apart than this, or two conditions would share a number.
constexpr u8 on_entry = 4;
constexpr std::string_view off_word = "ncOFF";
constexpr std::string_view entry_word = "ncENTRY";

struct window_condition {
    u8 event;
    std::string_view word;
};

constexpr window_condition window_conditions[] = {
    {20, "ncIN_WINDOW"}, {30, "ncOUT_WINDOW"}, {40, "ncABOVE_WINDOW"}, {50, "ncBELOW_WINDOW"}};

std::optional<u8> event_of_window_word(std::string_view word)
{
    for (const window_condition& condition : window_conditions) {
        if (condition.word == word)
            return condition.event;
    }
    return std::nullopt;
}

// Finds the condition with or without entry, so 20 and 24 give the same one. Null for event_off
// and for a number that matches no condition.
const window_condition* window_condition_of(u8 event)
{
    for (const window_condition& condition : window_conditions) {
        if (event == condition.event || event == condition.event + on_entry)
            return &condition;
    }
    return nullptr;
}

// Reads through one cursor, which each step leaves where the next one expects it; the methods
// therefore can't be called in another order. A method that opens an element also closes it,
// except for the configuration and the channel and trigger, which their callers close.
class mtc_reader {
public:
    mtc_reader(const object_names& names, err_rec& err, const nc_xml& root, TraceConfiguration& config)
        : names_{names}, err_{err}, xml_{root}, config_{config}
    {
    }

    bool read() { return enter_active_configuration() && read_sampling() && read_channels(); }

private:
    // A missing attribute reads as an empty text, and a long one is cut to 79 characters.
    std::string_view text(std::string_view name) const
    {
        constexpr std::size_t longest_value = 79;
        return find_attribute(xml_, name).value_or("").substr(0, longest_value);
    }

    f32 real(std::string_view name) const { return nc_text_to_REAL(text(name)); }
    ParId par_id() const { return ParId{nc_text_to_UINT(text("ID"))}; }
    bool is_true(std::string_view name) const { return equal_ignoring_case(text(name), "TRUE"); }

    // Gives `in_order` back and fills the error if it is false, so that checks can be chained with
    // &&.
    bool expect(bool in_order) { return in_order || fail(err_, Error::mtcElementsInvalid); }
    bool open(std::string_view element) { return expect(nc_xmlElOpenNext_GetName(xml_) == element); }
    // A text that was cut off must not pass for a configuration with fewer channels.
    bool close() { return expect(nc_xmlElClose(xml_) == xml_status::ok); }

    // Leaves `object` as it is when the element names none.
    bool read_object(Addr32<void>& object, Error unknown)
    {
        const std::string_view name = text("NcObject");
        if (name.empty())
            return true;
        object = names_.NcObject_for_NcObjectName(name);
        return object != nullptr || fail(err_, unknown);
    }

    // Goes through all elements even after a match, because a second active configuration is an
    // error. Elements with other names are passed over, but a Configuration without Type or Active
    // fails even if it isn't the active one.
    bool enter_active_configuration()
    {
        std::optional<nc_xml> active;
        for (; const auto element = nc_xmlElOpenNext_GetName(xml_); nc_xmlElClose(xml_)) {
            if (element != "Configuration")
                continue;
            if (!find_attribute(xml_, "Type") || !find_attribute(xml_, "Active"))
                return fail(err_, Error::mtcConfigInvalid);
            if (text("Type") != "PARID" || !is_true("Active"))
                continue;
            if (active)
                return fail(err_, Error::mtcSeveralConfigs);
            // A copy of the cursor, just inside the element; the search goes on with the original.
            active = xml_;
        }
        if (!active)
            return fail(err_, Error::mtcNoConfig);
        // Back to the start of the configuration that was found, so that the next element opened
        // is its first child.
        xml_ = *active;
        return true;
    }

    bool read_sampling()
    {
        if (!open("Sampling"))
            return false;
        config_.sampling_time = real("SamplingTime");
        config_.recording_time = real("TracingTime");
        const auto child = nc_xmlElOpenNext_GetName(xml_);
        // The trigger may be left out; it then keeps the empty state that the configuration was
        // given before reading. The first close ends Trigger, the second Sampling.
        return (!child || (expect(child == "Trigger") && read_trigger() && close())) && close();
    }

    bool read_trigger()
    {
        config_.delay = real("Delay");
        config_.trigger_offset = real("NetTriggerDelay");
        TraceTrigger& trigger = config_.trigger;
        trigger.par_id = par_id();
        trigger.threshold = real("Threshold");
        trigger.window = real("Window");
        if (!read_object(trigger.object, Error::mtcTriggerObjectInvalid))
            return false;

        const std::string_view condition = text("Condition");
        // A trigger without a condition is off. An unknown condition is stored as off as well, but
        // fails below.
        const auto event = ParIDTraceTrigger_EventValue_for_ConditionText(condition.empty() ? off_word : condition);
        trigger.event = event.value_or(event_off);
        // Tests whether a number was found and not the number itself, so ncOFF with its 0 passes.
        return event || fail(err_, Error::mtcTriggerConditionInvalid);
    }

    bool read_channels()
    {
        if (!open("Channels"))
            return false;
        // The object carries over from channel to channel. With a trigger on A, a traced channel
        // without a name is for A; after one that names B, the next without a name is for B.
        current_object_ = config_.trigger.object;
        while (const auto element = nc_xmlElOpenNext_GetName(xml_)) {
            if (!expect(element == "Channel") || !read_channel() || !close())
                return false;
        }
        return close();
    }

    bool read_channel()
    {
        // Comes before the object is read, so an untraced channel neither changes the object for
        // those behind it nor fails over an unknown name.
        if (!is_true("Traced"))
            return true;
        if (!read_object(current_object_, Error::mtcChannelObjectInvalid))
            return false;
        // A traced channel with ID 0 takes no point, but the object it names still holds for the
        // next ones.
        if (par_id() == ParId::none)
            return true;
        // Must stand before the store, which would otherwise write behind the last point.
        if (point_count_ == tracePointCount)
            return fail(err_, Error::mtcTooManyPoints, tracePointCount);
        config_.points[point_count_++] = {current_object_, par_id()};
        return true;
    }

    const object_names& names_;
    err_rec& err_;
    nc_xml xml_;
    TraceConfiguration& config_;
    Addr32<void> current_object_ = nullptr; // of a channel that names none
    unsigned point_count_ = 0;
};

// Ends an element with its object and ParID. Names go in as they are: the reader decodes nothing either.
void write_source(TextBuilder& text, std::string_view name, ParId par_id)
{
    text.append(" NcObject=\"").append(name).format("\" ID=\"%u\" />\n", toNumber(par_id));
}

// 24 gives "ncIN_WINDOW+ncENTRY", 20 gives "ncIN_WINDOW", and a number without a condition gives
// "ncOFF".
void write_condition(TextBuilder& text, u8 event)
{
    const window_condition* const condition = window_condition_of(event);
    text.append(condition != nullptr ? condition->word : off_word);
    if (condition != nullptr && event != condition->event)
        text.append('+').append(entry_word);
}

void write_sampling(TextBuilder& text, const TraceConfiguration& config, std::string_view trigger_name)
{
    const TraceTrigger& trigger = config.trigger;
    text.format("<Sampling SamplingTime=\"%g\" TracingTime=\"%g\">\n", f64{config.sampling_time},
                f64{config.recording_time});
    // Ends inside the opening quote of Condition; the format behind write_condition closes it.
    text.format(R"(<Trigger Delay="%g" Threshold="%g" Window="%g" Condition=")", f64{config.delay},
                f64{trigger.threshold}, f64{trigger.window});
    write_condition(text, trigger.isSet() ? trigger.event : event_off);
    text.format(R"(" NetTriggerDelay="%g")", f64{config.trigger_offset});
    // write_source also ends the Trigger element, so the other branch has to end it itself.
    if (trigger.isSet())
        write_source(text, trigger_name, trigger.par_id);
    else
        text.append(" />\n");
    text.append("</Sampling>\n");
}

bool trigger_is_traced(const TraceConfiguration& config)
{
    for (const TracePoint& point : config.points) {
        if (point.object == config.trigger.object && point.par_id == config.trigger.par_id)
            return true;
    }
    return false;
}

// Every channel gets its object's name, so nothing depends on the reader carrying one over. Unset
// points are left out, which closes gaps: points 0 and 3 come back as 0 and 1.
bool write_traced_channels(const object_names& names, err_rec& err, const TraceConfiguration& config, TextBuilder& text)
{
    bool any = false;
    for (u32 index = 0; index < tracePointCount; ++index) {
        const TracePoint& point = config.points[index];
        if (!point.isSet())
            continue;
        const auto name = names.name_of_axis(point.object);
        if (!name)
            return fail(err, Error::tracePointObjectInvalid, index);
        write_source(text.append("<Channel Traced=\"True\""), *name, point.par_id);
        any = true;
    }
    // A configuration without a single point is refused, though the text already holds the lines
    // before the channels.
    return any || fail(err, Error::traceNoPoint);
}

// The name stays empty when there is no trigger object.
bool check_trigger(const object_names& names, err_rec& err, const TraceTrigger& trigger, std::string_view& name)
{
    if (trigger.event != event_off && window_condition_of(trigger.event) == nullptr)
        return fail(err, Error::traceTriggerEventInvalid);
    if (trigger.object == nullptr)
        return true;
    const auto found = names.name_of_axis(trigger.object);
    if (!found)
        return fail(err, Error::traceTriggerObjectInvalid);
    name = *found;
    return trigger.event == event_off || trigger.par_id != ParId::none || fail(err, Error::traceTriggerParIdZero);
}

} // namespace

// Gives a cursor that stands inside the Trace element. A text without any element gets another
// error than one with a different root.
std::optional<nc_xml> init_xml_mtc(err_rec& err, std::string_view text)
{
    nc_xml xml = nc_xmlMemOpen(text);
    const auto root = nc_xmlElOpenNext_GetName(xml);
    if (root == "Trace")
        return xml;
    fail(err, root ? Error::mtcElementsInvalid : Error::mtcNoElements);
    return std::nullopt;
}

// Clears `config` before anything else, so nothing of its old content is mixed in. After a failure
// it holds what was read up to then, so a caller that needs the old one must pass a separate
// object.
bool read_xml_mtc_mutrc(const object_names& names, err_rec& err, std::string_view text, TraceConfiguration& config)
{
    config = {};
    const auto root = init_xml_mtc(err, text);
    return root && mtc_reader{names, err, *root, config}.read();
}

// An estimate for the buffer that takes the text: three points with an object give 600 + 3 * 100 =
// 900. The untraced channel for the trigger isn't counted and has to fit into the frame, so both
// constants must grow with what the writing functions append.
std::size_t mtc_text_size(const TraceConfiguration& config)
{
    constexpr std::size_t longest_frame = 600;
    constexpr std::size_t longest_channel = 100;
    std::size_t size = longest_frame;
    for (const TracePoint& point : config.points)
        size += point.object != nullptr ? longest_channel : 0;
    return size;
}

bool write_mutrc_cfg_to_mtc(const object_names& names, err_rec& err, const TraceConfiguration& config, mtc_form form,
                            TextBuilder& text)
{
    std::string_view trigger_name;
    // Checked before the first append, so a bad trigger leaves the text untouched.
    if (!check_trigger(names, err, config.trigger, trigger_name))
        return false;

    text.append("<Trace>\n");
    // The reader passes over this element, since it looks only for Configuration.
    if (form == mtc_form::module)
        text.append("<FileDescription Name=\"\" />\n");
    text.append("<Configuration Type=\"PARID\" Active=\"true\">\n");
    write_sampling(text, config, trigger_name);
    text.append("<Channels>\n");
    // Names the trigger's source among the channels even if it isn't recorded. The reader skips it
    // because of the "False", so it doesn't become a point.
    if (config.trigger.isSet() && !trigger_is_traced(config))
        write_source(text.append("<Channel Traced=\"False\""), trigger_name, config.trigger.par_id);
    if (!write_traced_channels(names, err, config, text))
        return false;
    text.append("</Channels>\n</Configuration>\n</Trace>");
    return true;
}

// Takes the words in either order: "ncENTRY+ncIN_WINDOW" and "ncIN_WINDOW+ncENTRY" both give 24.
// ncENTRY alone, or together with ncOFF, gives nothing.
std::optional<u8> ParIDTraceTrigger_EventValue_for_ConditionText(std::string_view text)
{
    const list_item first = string_copy_until_separator(text, '+');
    if (!first.separated)
        return first.text == off_word ? event_off : event_of_window_word(first.text);

    const list_item second = string_copy_until_separator(first.rest, '+');
    // Refuses a third word, and two words of which neither is ncENTRY.
    if (second.separated || (first.text != entry_word && second.text != entry_word))
        return std::nullopt;
    // Looks up the word that isn't ncENTRY. If both are, the lookup finds no window and the result
    // is empty.
    const auto event = event_of_window_word(first.text == entry_word ? second.text : first.text);
    return event ? std::optional<u8>{*event + on_entry} : std::nullopt;
}

} // namespace vrd7::man
