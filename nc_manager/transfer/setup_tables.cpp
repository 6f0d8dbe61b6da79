#include "nc_manager/transfer/setup_tables.h"

#include "nc_manager/commands/setup_run.h"
#include "nc_manager/dictionary/par_dictionary.h"
#include "nc_manager/dictionary/value_text.h"
#include "nc_manager/storage/init_par_modules.h"
#include "nc_manager/transfer/par_table_reader.h"
#include "nc_manager/transfer/transfers.h"
#include "shared/actions.h"
#include "shared/hand_over.h"
#include "shared/text.h"

namespace vrd7::man {
namespace {

// The start command needs the last entry.
constexpr u16 most_table_entries = par_init_list::capacity - 1;

constexpr record_window controller_window{offsetof(VRD7AXIS_typ, controller), sizeof VRD7AXIS_typ::controller};
static_assert(controller_window.offset == 428 && controller_window.length == 168);

// What a save lists when no table has its name yet.
#define VRD7_PARAMETER(id, name) "  <Parameter ID=\"" #id "\" Value=\"0\" Name=\"" name "\"/>\r\n"
#define VRD7_TABLE(parameters) "<VordanParameters>\r\n" parameters "</VordanParameters>\r\n"
// clang-format off
#define VRD7_MOTOR_PARAMETERS \
    VRD7_PARAMETER(974, "Line cross section") \
    VRD7_PARAMETER(975, "Motor type") \
    VRD7_PARAMETER(976, "Number of pole pairs") \
    VRD7_PARAMETER(977, "Rated voltage") \
    VRD7_PARAMETER(978, "Voltage constant") \
    VRD7_PARAMETER(979, "Rated speed") \
    VRD7_PARAMETER(980, "Maximum speed") \
    VRD7_PARAMETER(981, "Stall torque") \
    VRD7_PARAMETER(982, "Rated torque") \
    VRD7_PARAMETER(983, "Peak torque") \
    VRD7_PARAMETER(984, "Torque constant") \
    VRD7_PARAMETER(985, "Stall current") \
    VRD7_PARAMETER(986, "Rated current") \
    VRD7_PARAMETER(987, "Peak current") \
    VRD7_PARAMETER(991, "Phase") \
    VRD7_PARAMETER(992, "Inverter amplification factor") \
    VRD7_PARAMETER(993, "Inverter exponent") \
    VRD7_PARAMETER(1283, "Tripping time at thermal overload")

constexpr std::string_view synchronous_motor_table = VRD7_TABLE(VRD7_MOTOR_PARAMETERS);
constexpr std::string_view induction_motor_table = VRD7_TABLE(
    VRD7_MOTOR_PARAMETERS
    VRD7_PARAMETER(988, "Magnetizing current")
    VRD7_PARAMETER(989, "Active power factor")
    VRD7_PARAMETER(990, "Rated frequency"));
constexpr std::string_view ripple_table = VRD7_TABLE(
    VRD7_PARAMETER(878, "Speed")
    VRD7_PARAMETER(1131, "Reference system")
    VRD7_PARAMETER(1134, "Position offset"));
// clang-format on

// Empty for a kind that has none.
std::string_view built_in_table(u16 kind)
{
    switch (kind) {
    case setupKind::inductionMotor: return induction_motor_table;
    case setupKind::synchronMotor: return synchronous_motor_table;
    case setupKind::isqRipple: return ripple_table;
    default: return {};
    }
}

err_rec add_to_list(par_init_list& list, const table_parameter& parameter)
{
    if (const err_rec refusal = parameter.check_access(false); refusal.number != Error::none)
        return refusal;
    if (list.count == most_table_entries)
        return {ParId::none, Error::setupTooManyParameters, most_table_entries};
    const u16 length = len_par_dat(parameter.par_id());
    if (length != unknown_par && length > max_par_value_length)
        return {ParId::none, Error::setupDataTooLong, toNumber(parameter.par_id())};

    table_value value;
    const err_rec conversion = parameter.convert(value, false);
    if (conversion.number == Error::none)
        list.add_write(parameter.par_id(), value.bytes());
    return conversion;
}

err_rec read_start_list(const nc_obj& axis, std::string_view name, par_init_list& list)
{
    if (name.empty())
        return {.number = Error::dataObjectNameMissing};
    const nc_mod_search search = search_data_module(axis.list(), name, nc_module_type::parameter_table);
    if (search.failure)
        return search_error(search, Error::parTableMissing);

    par_table_reader reader{table_text(search.data)};
    while (const auto parameter = reader.rd_next_xml_vrd_par()) {
        if (!parameter->applies_to(axis.mod().hardware.operating_system.version))
            continue;
        if (const err_rec refusal = add_to_list(list, *parameter); refusal.number != Error::none)
            return refusal;
    }
    return reader.error();
}

void save_controller(transfer_job& job, std::string_view name)
{
    if (const auto ident = rzt_cmd_save_init_par(job.axis(), job.err, name, controller_window, if_no_module::fail))
        job.result = transfer_result{.ident = *ident};
}

void save_table(transfer_job& job, std::string_view name, u16 kind)
{
    const nc_mod_search search = search_data_module(job.list(), name, nc_module_type::parameter_table);
    const bool is_new = search.failure == search_reason::not_found && !built_in_table(kind).empty();
    if (search.failure && !is_new) {
        job.err = search_error(search, Error::parTableMissing);
        return;
    }
    const auto saved =
        rzt_cmd_xml_vrd_par_upload_execute(job.port(), is_new ? asBytes(built_in_table(kind)) : search.data, true,
                                           {.name = name}, is_new ? kx::userMemory : search.props.memory_type);
    if (saved && saved->length == 0)
        fail(job.err, Error::parTableNoParameters);
    else
        job.result = saved;
}

} // namespace

void rzt_cmd_setup_ini_apt_par(nc_obj& axis, AxisSetup& setup, par_init_list& list)
{
    axis.cmd.idle_err = read_start_list(axis, textOf(setup.nameField()), list);
    publish(axis.cmd.step, idle_step::finished);
}

void rzt_save_setup_parameters(transfer_job& job)
{
    const std::string_view name = textOf(running_record(job.axis()).setup.nameField());
    const u16 kind = job.axis().cfg().setup.kind;
    if (name.empty())
        fail(job.err, Error::dataObjectNameMissing);
    else if (kind == setupKind::controller)
        save_controller(job, name);
    else
        save_table(job, name, kind);
}

} // namespace vrd7::man
