#include "nc_manager/hardware/tree.h"

#include "nc_manager/config/text_helpers.h"
#include "nc_manager/hardware/products.h"
#include "nc_manager/powerlink/names.h"
#include "nc_manager/startup/logbook.h"

namespace vrd7::man {
namespace {

// The diagnostics server's class of a plugged component.
constexpr u32 diagnostics_type = 2;

// Texts and numbers that are not known are left out.
class attribute_list {
public:
    void add(const char* name, const char* text)
    {
        if (text[0] != '\0')
            entries_[count_++] = {.name = name, .text = text};
    }

    void add(const char* name, u32 value)
    {
        if (value != 0)
            entries_[count_++] = {.name = name, .value = value};
    }

    const pl::PluggedAttribute* entries() const { return entries_; }

private:
    pl::PluggedAttribute entries_[8]; // the drive has seven, and one ends the list
    std::size_t count_ = 0;
};

bool open_tree(nc_mod& mod)
{
    vrd_hw_info& reading = mod.hardware.reading;
    if (reading.tree == tree_state::not_opened) {
        const plk_name name = station_name(mod);
        pl::IdentQuery query{.name = name.c_str()};
        const plk_functions& fn = *mod.plk.fn;
        const bool opened = fn.action(pl::noIdent, pl::Action::getIdent, query) == pl::result::ok &&
                            fn.plAction(query.ident, pl::Action::openHardwareTree, nullptr, 0) == pl::result::ok;
        reading.tree = opened ? tree_state::open : tree_state::impossible;
        reading.tree_ident = query.ident;
    }
    return reading.tree == tree_state::open;
}

// Where the component sits and what kind it is; nothing when the drive is of no known model.
std::optional<pl::PluggedComponent> place_of(const hardware_component& component, u8 type)
{
    if (component.kind == component_kind::drive)
        return pl::PluggedComponent{};
    const bool is_card = component.kind == component_kind::card;
    const drive_model* model = model_of(type);
    if (model == nullptr) {
        log_error(manager_info, "VrdHwInfo_InsertHwTree(%s): Undefined VORDAN type %u",
                  is_card ? "plug-in card" : "motor", type);
        return std::nullopt;
    }
    return pl::PluggedComponent{.typeValue = is_card ? component.product_code : model->motor_type,
                                .typeName = is_card ? model->name : "VORDANfum",
                                .position = component.index + 1u};
}

// The texts that only the drive itself has.
struct drive_texts {
    char firmware[16]{};
    char mission_end[16]{};
};

drive_texts texts_of_drive(const drive_hardware& hardware)
{
    drive_texts texts;
    TextBuilder firmware{texts.firmware};
    if (hardware.operating_system.version != 0)
        nc_version_to_string(hardware.operating_system.version, firmware);
    if (const u32 date = hardware.reading.mission_end_date; date != 0)
        TextBuilder{texts.mission_end}.format("%04u-%02u-%02u", date / 10000, date / 100 % 100, date % 100);
    return texts;
}

attribute_list attributes_of(const drive_hardware& hardware, const drive_texts& of_drive)
{
    const hardware_component& component = hardware.reading.component;
    const bool is_drive = component.kind == component_kind::drive;
    // In a first-generation drive the first slot holds the network card, which stands for the station itself.
    const bool is_network_card = component.kind == component_kind::card && component.index == 0 &&
                                 hardware.type == hardware_type::first_generation;
    attribute_list attributes;
    attributes.add("BarCode_String", component.texts.serial_number);
    attributes.add("PluggedOrderNumber", component.texts.order_number);
    attributes.add("HardwareRevision_String", component.texts.revision);
    if (is_drive) {
        attributes.add("FirmwareVersion_String", of_drive.firmware);
        attributes.add("MissionTimeEndDate_String", of_drive.mission_end);
    }
    attributes.add("Serial_Number", component.serial_number);
    if (is_drive)
        attributes.add("PlugModuleSuppressWarning", 1);
    else if (!is_network_card)
        attributes.add("XtvType", diagnostics_type);
    return attributes;
}

} // namespace

void VrdHwInfo_InsertHwTree(nc_mod& mod)
{
    const vrd_hw_info& reading = mod.hardware.reading;
    if (!mod.on_powerlink() || !open_tree(mod) || !reading.component.present)
        return;
    std::optional<pl::PluggedComponent> plugged = place_of(reading.component, mod.hardware.type);
    if (!plugged)
        return;
    const drive_texts texts = texts_of_drive(mod.hardware);
    const attribute_list attributes = attributes_of(mod.hardware, texts);
    plugged->attributes = attributes.entries();
    if (const pl::Result result = mod.plk.fn->action(reading.tree_ident, pl::Action::pnpPlugged, *plugged))
        log_error(manager_info, "VrdHwInfo_InsertHwTree(): plAction(PNP_PLUGGED) error=%u", result);
}

void dump_hardware_tree(const char* path)
{
    struct {
        VRD7_BOUND(_hwtreeShowEx);
        VRD7_BOUND(_fopen);
    } os;
    if (!VRD7_BIND_KX(os, _hwtreeShowEx, if_missing::silent) || !VRD7_BIND_KX(os, _fopen, if_missing::silent))
        return;
    if (const kx::Stream file = os._fopen(path, "w"); file != 0)
        os._hwtreeShowEx(file);
}

} // namespace vrd7::man
