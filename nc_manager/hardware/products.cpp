#include "nc_manager/hardware/products.h"

namespace vrd7::man {
namespace {

constexpr drive_model vordan{"VORDAN", 0, "VD1"};
constexpr drive_model vordan_tix{"VORDANtix", 1, "VDT"};
constexpr drive_model vordan_zel{"VORDANzel", 2, "VDZ"};
constexpr drive_model vordan_k9{"VORDANk9", 3, "VDK"};

struct product {
    u32 code;
    std::string_view order_number;
};

constexpr product VRD_SAP_INFO_BIN_DAT[] = {
    {1010, "VD1.010-0"},
    {1020, "VD1.020-0"},
    {1040, "VD1.040-0"},
    {1080, "VD1.080-0"},
};

constexpr u8 card_plugged = 0x02; // a bit of the card status
constexpr std::string_view not_known = "-";

void write_numbers(hardware_component& component)
{
    TextBuilder serial{component.texts.serial_number};
    if (component.product_code == 0) {
        serial.append(not_known);
    } else {
        append_product_code(serial, component.product_code);
        serial.format("%07u", component.serial_number);
    }
    TextBuilder revision{component.texts.revision};
    append_revision(revision, component.revision);
}

void append_drive_placeholder(TextBuilder& order, u8 type)
{
    if (const drive_model* model = model_of(type))
        order.append(model->order_pattern).append(".xxx-x");
    else if (type == hardware_type::zwi)
        order.append("VORDAN ZWI");
    else if (type == hardware_type::simulated)
        order.append("VORDAN Simulation");
    else
        order.format("Unknown VORDAN %d", type);
}

void treat_drive(hardware_component& drive, u8 type)
{
    drive.present = true;
    write_numbers(drive);
    TextBuilder order{drive.texts.order_number};
    order.append(type == hardware_type::first_generation ? VrdHwInfo_VrdSapInfo(drive.product_code)
                                                         : textOf(drive.order_text));
    if (order.size() == 0)
        append_drive_placeholder(order, type);
}

void treat_card(hardware_component& card, u8 type)
{
    if ((card.card_status & card_plugged) == 0)
        return;
    write_numbers(card);
    // A card without product data is known by its ID alone.
    if (card.product_code == 0 && card.product_type != 0) {
        card.product_code = card.product_type;
        card.card_status = card_ready;
    }
    card.present = card.card_status == card_ready;

    TextBuilder order{card.texts.order_number};
    order.append(textOf(card.order_text));
    if (const drive_model* model = model_of(type); order.size() == 0 && model != nullptr)
        order.format("%sC.%03u-x", model->order_pattern, card.product_type);
}

bool is_letter(char character)
{
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z');
}

// A motor's serial text has four characters of product code and the number, and may end in a revision such as "C0".
void split_motor_serial(hardware_component& motor, std::string_view text)
{
    constexpr std::size_t product_code_length = 4;
    const bool has_revision = text.size() >= 13 && text.size() <= 15 && is_letter(text[text.size() - 2]);
    copyText(motor.texts.serial_number, has_revision ? text.substr(0, text.size() - 2) : text);
    if (has_revision) {
        copyText(motor.texts.revision, text.substr(text.size() - 2));
        motor.serial_number = strtoul32(&motor.texts.serial_number[product_code_length], nullptr, 10);
    }
}

void treat_motor(hardware_component& motor)
{
    constexpr char erased = '\xFF';
    const std::string_view order = textOf(motor.motor.order_number);
    const std::string_view serial = textOf(motor.motor.serial_number);
    const bool has_serial = !serial.empty() && serial.front() != erased;
    motor.present = has_serial || !order.empty();
    copyText(motor.texts.order_number, order.empty() ? not_known : order);
    split_motor_serial(motor, has_serial ? serial : not_known);
}

} // namespace

const drive_model* model_of(u8 hardware_type)
{
    constexpr const drive_model* by_type[] = {nullptr,     &vordan,     nullptr,     nullptr,     &vordan_tix,
                                              &vordan_tix, &vordan_tix, &vordan_zel, &vordan_tix, &vordan_tix,
                                              nullptr,     nullptr,     &vordan_k9};
    return hardware_type < std::size(by_type) ? by_type[hardware_type] : nullptr;
}

bool has_hardware_info(u8 type)
{
    return model_of(type) != nullptr || type == hardware_type::zwi || type == hardware_type::simulated;
}

std::string_view VrdHwInfo_VrdSapInfo(u32 product_code)
{
    for (const product& listed : VRD_SAP_INFO_BIN_DAT)
        if (listed.code == product_code)
            return listed.order_number;
    return {};
}

void VrdHwInfo_TreatData(hardware_component& component, u8 hardware_type)
{
    switch (component.kind) {
    case component_kind::drive: return treat_drive(component, hardware_type);
    case component_kind::card: return treat_card(component, hardware_type);
    case component_kind::motor: return treat_motor(component);
    }
}

void append_product_code(TextBuilder& text, u32 product_code)
{
    // Either way it takes four characters.
    text.format(product_code >= 10000 ? "%04X" : "%04u", product_code);
}

void append_revision(TextBuilder& text, u16 revision)
{
    if (revision != 0 && revision != 0xFFFF)
        text.append(static_cast<char>(revision >> 8)).append(static_cast<char>(revision & 0xFF));
}

} // namespace vrd7::man
