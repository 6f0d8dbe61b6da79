#include "nc_manager/hardware/hardware_info.h"

#include "nc_manager/boot/drives.h"
#include "nc_manager/channels/acyclic.h"
#include "nc_manager/errors/error_records.h"
#include "nc_manager/hardware/products.h"
#include "nc_manager/hardware/tree.h"

namespace vrd7::man {
namespace {

// The values of ParId::epromSelect.
constexpr u16 drive_eprom = 0;

constexpr u16 card_eprom(u8 slot)
{
    return static_cast<u16>(slot + 2);
}

void show_identity(nc_mod& mod, const AxisHardware& identity)
{
    for (nc_obj& axis : mod.axes())
        axis.axis().hardware = identity;
    for (nc_obj& object : mod.channel_objects())
        object.channel_record().hardware = identity;
}

void add_product_reads(boot_par_list& list, hardware_component& component, bool with_order_text)
{
    list.add_read(ParId::epromProductCode, component.product_code);
    list.add_read(ParId::epromSerialNumber, component.serial_number);
    list.add_read(ParId::epromRevision, component.revision);
    if (with_order_text)
        list.add_block_read(ParId::orderText, mutableBytesOf(component.order_text));
}

void add_drive_reads(boot_par_list& list, vrd_hw_info& reading, u8 type)
{
    list.add(par_write(ParId::epromSelect, drive_eprom));
    list.add_read(ParId::epromProductType, reading.component.product_type);
    if (!has_hardware_info(type))
        return;
    list.add_read(ParId::powerStageCount, reading.power_stages);
    list.add_read(ParId::cardSlotCount, reading.slot_count);
    list.add_read(ParId::epromMissionEndDate, reading.mission_end_date);
    add_product_reads(list, reading.component, type != hardware_type::first_generation);
}

void add_card_reads(boot_par_list& list, hardware_component& card)
{
    list.add(par_write(ParId::epromSelect, card_eprom(card.index)));
    list.add_read(ParId::epromProductType, card.product_type);
    list.add({.request = par_read(ParId::epromCardStatus),
              .destination = mutableBytesOf(card.card_status),
              .expected = card_ready});
    add_product_reads(list, card, true);
}

// Turns to a component, and prepares the list that reads it.
void VrdHwInfo_InitPar(nc_mod& mod, component_kind kind, u8 index)
{
    vrd_hw_info& reading = mod.hardware.reading;
    hardware_component& component = reading.component;
    component = {};
    component.kind = kind;
    component.index = index;

    boot_par_list& list = mod.net.work.list;
    list.clear();
    if (!mod.on_powerlink()) {
        component.product_type = mod.hardware.type;
        reading.power_stages = 1;
    } else if (kind == component_kind::drive) {
        add_drive_reads(list, reading, mod.hardware.type);
    } else if (kind == component_kind::card) {
        trace_drive_value(mod, TraceEvent::hardwareSlot, index + 1u);
        add_card_reads(list, component);
    } else if (mod.channels[index].enabled) {
        list.add_block_read(ParId::motorHardwareInfo, mutableBytesOf(component.motor), index);
    }
}

void show_drive(nc_mod& mod)
{
    const vrd_hw_info& reading = mod.hardware.reading;
    AxisHardware identity{};
    identity.valid = 1;
    identity.type = mod.hardware.type;
    identity.nc_hw_version = mod.hardware.nc_hw_version;
    identity.product_type = static_cast<u8>(reading.component.product_type);
    identity.power_stages = reading.power_stages;
    identity.product_code = reading.component.product_code;
    identity.serial_number = reading.component.serial_number;
    show_identity(mod, identity);
}

void keep_texts(nc_mod& mod)
{
    const hardware_component& component = mod.hardware.reading.component;
    HardwareInfo& info = mod.hardware_info;
    if (component.kind == component_kind::drive) {
        info.drive = component.texts;
        info.mission_end_date = mod.hardware.reading.mission_end_date;
    } else if (component.kind == component_kind::motor) {
        info.motors[component.index] = component.texts;
    } else if (component.index < std::size(info.cards)) {
        info.cards[component.index] = component.texts;
    }
}

void trace_hardware_type(const nc_mod& mod)
{
    trace_drive_value(mod, TraceEvent::hardwareType, mod.hardware.type);
    if (mod.on_powerlink())
        trace_drive_value(mod, TraceEvent::ncHardwareVersion, mod.hardware.nc_hw_version);
}

// The first four characters of a text that is known.
void trace_text(const nc_mod& mod, TraceEvent event, std::string_view text, u8 channel = 0)
{
    if (!text.empty() && text != "-")
        trace_drive_bytes(mod, event, asBytes(text.substr(0, 4)), channel);
}

void VrdHwInfo_WriteToNetTrc(const nc_mod& mod)
{
    const hardware_component& component = mod.hardware.reading.component;
    const bool is_motor = component.kind == component_kind::motor;
    const u8 channel = is_motor ? component.index : u8{0};
    if (component.kind == component_kind::drive) {
        trace_hardware_type(mod);
        if (mod.on_powerlink())
            trace_drive_value(mod, TraceEvent::productType, static_cast<u8>(component.product_type));
    }
    trace_text(mod, TraceEvent::hardwareSerialText, textOf(component.texts.serial_number), channel);
    if (is_motor)
        trace_drive_value(mod, ParId::epromSerialNumber, component.serial_number, channel);
    trace_text(mod, TraceEvent::hardwareRevisionText, textOf(component.texts.revision), channel);
}

// The drive, then its slots, then its motors. False after the last.
bool VrdHwInfo_SwitchToNextHwComponent(nc_mod& mod)
{
    const vrd_hw_info& reading = mod.hardware.reading;
    const component_kind kind = reading.component.kind;
    const unsigned next = kind == component_kind::drive ? 0u : reading.component.index + 1u;
    if (kind != component_kind::motor && next < reading.slot_count) {
        VrdHwInfo_InitPar(mod, component_kind::card, static_cast<u8>(next));
        return true;
    }
    const unsigned motor = kind == component_kind::motor ? next : 0u;
    if (!mod.on_powerlink() || motor >= reading.power_stages || motor >= mod.net.channel_count)
        return false;
    VrdHwInfo_InitPar(mod, component_kind::motor, static_cast<u8>(motor));
    return true;
}

void begin_reading(nc_mod& mod)
{
    mod.hardware.reading = {};
    mod.hardware_info = {};
    VrdHwInfo_InitPar(mod, component_kind::drive, 0);
}

bool step_reading(nc_mod& mod)
{
    const trip result = mod.net.work.list.BootCycParTransfer(mod);
    if (result == trip::waiting)
        return true;
    if (result == trip::failed) {
        write_err_rec_all(mod, mod.net_err);
        mod.net_err = {};
        return false;
    }

    hardware_component& component = mod.hardware.reading.component;
    if (component.kind == component_kind::drive)
        show_drive(mod);
    if (!has_hardware_info(mod.hardware.type))
        return false;
    VrdHwInfo_TreatData(component, mod.hardware.type);
    keep_texts(mod);
    VrdHwInfo_WriteToNetTrc(mod);
    VrdHwInfo_InsertHwTree(mod);
    return VrdHwInfo_SwitchToNextHwComponent(mod);
}

// The acyclic channel traces every request and answer, so for most values it is enough to read them.
class traced_reader {
public:
    explicit traced_reader(nc_mod& mod) : mod_{mod} {}

    void read_all()
    {
        trace_hardware_type(mod_);
        u8 product_type = 0;
        if (!select(drive_eprom) || !read(ParId::epromProductType, product_type))
            return;
        trace_drive_value(mod_, TraceEvent::productType, product_type);
        u8 slot_count = 0;
        if (!read(ParId::epromProductCode) || !read(ParId::epromSerialNumber) || !read(ParId::powerStageCount) ||
            !read(ParId::cardSlotCount, slot_count))
            return;
        for (u8 slot = 0; slot < slot_count; ++slot)
            if (!read_card(slot))
                return;
    }

private:
    bool read_card(u8 slot)
    {
        if (!select(card_eprom(slot)))
            return false;
        trace_drive_value(mod_, TraceEvent::hardwareSlot, slot + 1u);
        u32 card_id = 0;
        u32 product_code = 0;
        if (!read(ParId::epromProductType, card_id) || card_id == 0 || !read(ParId::epromProductCode, product_code))
            return false;
        char field[12];
        TextBuilder code_text{field};
        append_product_code(code_text, product_code);
        trace_text(mod_, TraceEvent::hardwareSerialText, code_text.text());

        u16 revision = 0;
        if (!read(ParId::epromSerialNumber) || !read(ParId::epromRevision, revision))
            return false;
        TextBuilder revision_text{field};
        append_revision(revision_text, revision);
        trace_text(mod_, TraceEvent::hardwareRevisionText, revision_text.text());
        return true;
    }

    bool exchange(const par_request& request, MutableBytes answer = {})
    {
        return acyc_requ_wait_resp({mod_, err_}, request.with_resends(0), answer);
    }

    bool select(u16 eprom) { return exchange(par_write(ParId::epromSelect, eprom)); }

    template <typename T>
    bool read(ParId par_id, T& value)
    {
        return exchange(par_read(par_id), mutableBytesOf(value));
    }

    bool read(ParId par_id)
    {
        u32 value = 0;
        return read(par_id, value);
    }

    nc_mod& mod_;
    err_rec err_{};
};

} // namespace

void VrdHwInfo_NcMod(nc_mod& mod)
{
    begin_reading(mod);
    WaitForState_NcMod(mod, step_reading, 0);
}

void VrdHwInfo_AllNcMod(nc_list& list)
{
    const bool dump = list.man_flags.has(man_flag::dump_hardware_tree);
    if (dump)
        dump_hardware_tree("C:\\KxHwTree00.txt");
    for (nc_mod& mod : good_drives{list})
        begin_reading(mod);
    WaitForState_AllNcMod(list, step_reading, 0);
    if (dump)
        dump_hardware_tree("C:\\KxHwTree01.txt");
}

void delete_vrd_hw_inf_nc_mod(nc_mod& mod)
{
    show_identity(mod, {});
}

void rzt_read_drive_hw_info_all_ncmod(nc_list& list)
{
    for (nc_mod& mod : list.modules())
        if (mod.on_powerlink() && mod.net.boot_state >= boot_state::operating_system)
            traced_reader{mod}.read_all();
}

} // namespace vrd7::man
