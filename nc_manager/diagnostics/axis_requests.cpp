/*
 * Answers the diagnostics requests about axes in XML. Creating the list makes one entry for each
 * deployed axis that passes XtvMotion_Axis, and the other requests work on these entries. The
 * address of an entry is its ident, and the entry also holds the answers given for that axis
 * alone, so these are freed before the list is replaced. The list is swapped, and an axis' error
 * history copied, under cs_glvar.
 */
#include "nc_manager/diagnostics/axis_requests.h"

#include "nc_manager/config/text_helpers.h"
#include "nc_manager/diagnostics/answer_slot.h"
#include "nc_manager/diagnostics/error_xml.h"
#include "nc_manager/objects/critical_section.h"
#include "shared/axis.h"

#include <algorithm>
#include <new>

namespace vrd7::man {
namespace {

// The only package whose axes are listed.
constexpr std::string_view software_id = "VRD7";

// The 32-bit address of the entry: unique within the list, and valid only while the entries stay
// where they are.
u32 ident_of(const xtv_nc_obj_entry& entry)
{
    return Addr32<const xtv_nc_obj_entry>{&entry}.bits();
}

// The span is a pointer and a length, so it is swapped under the lock; a task that searches the
// list under the same lock never meets half of a change.
void set_entries(nc_list& list, std::span<xtv_nc_obj_entry> entries)
{
    const critical_section guard{list.cs_glvar};
    list.xtv.entries = entries;
}

bool release_entries(nc_list& list, err_rec& err)
{
    const std::span<xtv_nc_obj_entry> entries = list.xtv.entries;
    for (xtv_nc_obj_entry& entry : entries) {
        // If this fails, the list stays in use. Slots freed so far are empty, and freeing them
        // again on the next attempt is no error.
        if (!XtvMotionAction_free_nc_xml_txt_mem(err, entry.axis_info) ||
            !XtvMotionAction_free_nc_xml_txt_mem(err, entry.error_list))
            return false;
    }
    // Emptied before the block is freed, so that a search under the lock cannot reach entries
    // whose memory is going away.
    set_entries(list, {});
    if (free_pool_block(entries))
        return true;
    // The block was not freed, so the entries are put back and a later request can try again.
    set_entries(list, entries);
    return fail(err, Error::xtvFreeFailed);
}

bool make_entries(nc_list& list, err_rec& err)
{
    const std::span<const nc_depl_rec> deployment = list.cfg.deployment;
    // The same test counts here and selects below, so the entries fill the block exactly.
    const auto count = static_cast<u64>(std::count_if(deployment.begin(), deployment.end(), XtvMotion_Axis));
    pool_memory memory;
    if (!memory.allocate(err, count * sizeof(xtv_nc_obj_entry)))
        return fail(err, Error::xtvAllocFailed);

    const std::span<xtv_nc_obj_entry> entries = memory.release<xtv_nc_obj_entry>();
    std::size_t next = 0;
    for (const nc_depl_rec& record : deployment) {
        // The pool gives raw memory, so each entry is constructed in place. It keeps a pointer
        // into the deployment table, which must outlive the list.
        if (XtvMotion_Axis(record))
            new (&entries[next++]) xtv_nc_obj_entry{.deployed = &record};
    }
    // Made known only now that each entry is complete.
    set_entries(list, entries);
    return true;
}

std::string_view drive_name(const nc_mod& mod)
{
    switch (mod.on_zwi) {
    case zwi_kind::simulated: return "VORDAN Simulation";
    case zwi_kind::zwi: return "VORDAN ZWI";
    case zwi_kind::none: break;
    }
    // A real drive is named by its order number, or by "-" while that is empty.
    const std::string_view order_number = textOf(mod.hardware_info.drive.order_number);
    return order_number.empty() ? "-" : order_number;
}

// A listed axis has a drive, and the manager does not start with a CAN interface.
void write_object(xml_writer& xml, const xtv_nc_obj_entry& entry)
{
    const nc_depl_rec& record = *entry.deployed;
    // The record counts channels from 0, the answer from 1: channel 0 is written as 1.
    xml.markup("<NcObject")
        .attribute("Name", record.name)
        .attribute("InterfaceName", record.if_name)
        .attribute("InterfaceType", record.if_kind == InterfaceKind::zwi ? "ZWI" : "POWERLINK")
        .attribute("Type", record.obj_type == ncV_AXIS ? "ncV_AXIS" : "ncAXIS")
        .attribute("NodeNumber", record.node_nr)
        .attribute("Channel", record.channel + 1U)
        .attribute("NcSwId", software_id)
        .formatted_attribute("Ident", "0x%08X", ident_of(entry))
        .attribute("HwNameDrive", drive_name(record.object->mod()))
        .markup(" />");
}

void write_axis_info(xml_writer& xml, const nc_obj& object)
{
    const VRD7AXIS_typ& axis = object.axis();
    // Move mode and shown message are reduced to flags: any mode but none counts as an active
    // movement, and any shown error number as an alarm.
    xml.markup("<XTV_Motion_AxisInfo")
        .attribute("Name", textOf(axis.header.name))
        .attribute("Drive", drive_name(object.mod()))
        .markup("> <Status")
        .attribute("HomingOK", axis.homing.homed)
        .attribute("ControllerON", axis.controller.on)
        .attribute("SimulationON", axis.simulation.on)
        .attribute("MovementActive", axis.move.move_mode != MoveMode::none ? 1U : 0U)
        .formatted_attribute("Position", "%d", axis.monitor.position)
        .formatted_attribute("Speed", "%.8g", f64{axis.monitor.speed})
        .attribute("DigInEnable", axis.dig_in.enable)
        .attribute("DigInTrigger1", axis.dig_in.trigger1)
        .attribute("DigInTrigger2", axis.dig_in.trigger2)
        .attribute("DigInPosHwLimit", axis.dig_in.pos_hw_limit)
        .attribute("DigInNegHwLimit", axis.dig_in.neg_hw_limit)
        .attribute("DigInRefSwitch", axis.dig_in.ref_switch)
        .attribute("Alarm", axis.message.shown.number != Error::none ? 1U : 0U)
        .markup(" /> </XTV_Motion_AxisInfo>");
}

// The last errors of an object, acknowledged or not, newest first. Places that were never used have no number.
struct error_history {
    error_fifo_entry entries[error_fifo_capacity];
    // How many of the newest entries count as not acknowledged. It is compared with an entry's age
    // and never used as an index, so it may exceed the number of places.
    u32 unacknowledged;
};

error_history history_of(const nc_obj& object)
{
    // Counters and entries are copied under one lock so that they fit together; the slow work of
    // making texts is done later on the copy.
    const critical_section guard{object.list().cs_glvar};
    const msg_text_req& message = *object.p_msg;
    error_history history{.unacknowledged = u32{message.error_count} + message.warning_count + message.library_count};
    std::size_t slot = object.error_fifo.write_index;
    for (error_fifo_entry& entry : history.entries) {
        // Steps back from the place to be written next, which leads to the newest entry first.
        // Adding the capacity keeps the unsigned value from falling below 0: a write index of 0
        // leads to the last slot, then to the one before it.
        slot = (slot + error_fifo_capacity - 1) % error_fifo_capacity;
        entry = object.error_fifo.slots[slot];
    }
    return history;
}

void write_error_list(xml_writer& xml, const nc_list& list, const nc_depl_rec& axis)
{
    const error_history history = history_of(*axis.object);
    xml.markup("<XTV_Motion_ErrorList").attribute("Name", axis.name).markup(">");
    bool any = false;
    // Entries are ordered by age, so the first one without a number ends the list. With 2
    // unacknowledged, ages 0 and 1 are marked "0" and older ones "1".
    for (u32 age = 0; age < error_fifo_capacity && history.entries[age].record.number != Error::none; ++age) {
        const xtv_error_texts texts = XtvMotion_CreateErrorText(list, history.entries[age].record);
        // Left out of the answer, but its age still counts, so the marks of older entries stay
        // right.
        if (texts.number[0] == '\0')
            continue;
        XtvMotion_CreateXmlErrorRecord(xml, list, history.entries[age], texts,
                                       age < history.unacknowledged ? acknowledged::no : acknowledged::yes);
        any = true;
    }
    xml.markup(any ? "" : " ").markup("</XTV_Motion_ErrorList>");
}

} // namespace

bool XtvMotion_Axis(const nc_depl_rec& record)
{
    // Listed entries are used later without another check of the object pointer, so an axis
    // without an object must not get in.
    return record.is_axis() && record.hw_id == HardwareId::vrd7 && record.object != nullptr;
}

xtv_nc_obj_entry* find_listed_axis(const xtv_nc_list& service, u32 ident)
{
    for (xtv_nc_obj_entry& entry : service.entries) {
        if (ident_of(entry) == ident)
            return &entry;
    }
    return nullptr;
}

bool XtvMotionAction_CreateNcObjList(const xtv_request& request)
{
    // The order matters: the old list goes first. If the new one cannot be made, there is none,
    // and requests that need it report so.
    return release_entries(request.list, request.err) && make_entries(request.list, request.err) &&
           XtvMotionAction_GetNcObjList(request);
}

bool XtvMotionAction_GetNcObjList(const xtv_request& request)
{
    const std::span<const xtv_nc_obj_entry> entries = request.list.xtv.entries;
    // An empty span stands for a list that was never made as well as for one that found no axis.
    if (entries.empty())
        return fail(request.err, Error::xtvObjectListMissing);

    // Holds the characters of the version text, so it must last until the attribute is written.
    char field[16];
    TextBuilder version{field};
    request.answer.markup("<XTV_Motion_NcObjList")
        .attribute("NcSwId", software_id)
        .attribute("NcSwVersionString", nc_version_to_string(request.list.nc_sw_version, version).text())
        .attribute("NcObjNum", static_cast<u32>(entries.size()))
        .attribute("NcObjErrorListLen", error_fifo_capacity)
        .markup(">");
    for (const xtv_nc_obj_entry& entry : entries)
        write_object(request.answer, entry);
    request.answer.markup("</XTV_Motion_NcObjList>");
    return true;
}

bool XtvMotionAction_GetAxisInfo(const xtv_request& request)
{
    // The axes were chosen before the call: all entries for ident 0, otherwise the one that was
    // named.
    for (const xtv_nc_obj_entry& entry : request.axes)
        write_axis_info(request.answer, *entry.deployed->object);
    return true;
}

bool XtvMotionAction_GetErrorList(const xtv_request& request)
{
    for (const xtv_nc_obj_entry& entry : request.axes)
        write_error_list(request.answer, request.list, *entry.deployed);
    return true;
}

} // namespace vrd7::man
