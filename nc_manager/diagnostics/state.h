// What the diagnostics service keeps in nc_list. Once its task exists, all of it belongs to that task.
#pragma once

#include "nc_manager/tasks/state.h"
#include "shared/diagnostics_action.h"
#include "shared/errors.h"

#include <span>

namespace vrd7 {
struct ncMULTI_AX_TRACE;
}

namespace vrd7::man {

struct nc_depl_rec;
struct nc_obj;

// The place of an answer, from its request until its release. Empty, or a block of the system pool.
struct nc_xml_txt_mem {
    std::span<char> block;
};

// A listed axis. Its address is the ident by which the server names it.
struct xtv_nc_obj_entry {
    const nc_depl_rec* deployed = nullptr;
    nc_xml_txt_mem axis_info;
    nc_xml_txt_mem error_list;
};

// Every built-in text fits, so none is broken into two lines.
inline constexpr std::size_t xtv_text_size = 128;
inline constexpr std::size_t xtv_texts_per_error = 3;
// "&quot;" and "&#255;"
inline constexpr std::size_t longest_xml_escape = 6;

struct xtv_nc_list {
    bool initialised = false;
    Error init_error = Error::none; // once set, it is the answer to every request
    char init_error_texts[2][32]{}; // for the logbook; emptied when they have been written

    nc_task_rec task; // installed by the first request
    kx::Ident fifo = 0;
    XtvExitFunction* exit_function = nullptr;
    void* exit_argument = nullptr;

    // A block of the system pool. Replaced under `cs_glvar`, because the server's task looks idents up in it.
    std::span<xtv_nc_obj_entry> entries;

    nc_xml_txt_mem object_list;
    nc_xml_txt_mem axis_info; // this and the next: of all axes
    nc_xml_txt_mem error_lists;
    nc_xml_txt_mem trace_info;
    nc_xml_txt_mem basic_info;

    // The service's own multi-axis trace. Both lie in the manager's allocation.
    nc_obj* trace_object = nullptr;
    ncMULTI_AX_TRACE* trace_record = nullptr;
    char trace_configuration[12]{}; // the module that was loaded last

    char work_buffer[10240]{}; // longer answers move on into the system pool
    // Holds any error answer, since a lack of memory must be told as well.
    char error_answer[256 + xtv_texts_per_error * xtv_text_size * longest_xml_escape]{};
};

} // namespace vrd7::man
