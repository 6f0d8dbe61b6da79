/*
 * Shows one digital input or output as a bit of a cyclically read word, and switches an output
 * with a parameter list. Both begin by turning slot and number into a unit and a bit mask, which
 * stay latched in the instance for the run. Reading follows the steps of CyclicValue, and show()
 * picks the bit out of the word; one struct serves inputs and outputs and tells them apart by the
 * block's id. Writing waits for a free list, sends it and polls for the drive's answer.
 */
#include "mc_library/drive_services/values/cyclic_value.h"
#include "mc_library/drive_services/values/digital_address.h"
#include "shared/hardware_type.h"

#include <vrd7/digital_io.h>

namespace vrd7::mc {
namespace {

// Where the digital I/O of a drive is.
enum class IoKind : u8 {
    onEncoderPins, // unit 1, in part on the connector of encoder 1
    fixed,         // unit 2, which needs no configuration
    onCards,       // the unit of each plug-in card
};

IoKind ioKindOf(AxisView axis)
{
    const u8 type = axis.user().hardware.type;
    if (isAnyOf(type, hardware_type::first_with_two_channels, hardware_type::second_with_two_channels))
        return IoKind::onEncoderPins;
    // Every type not named here counts as a drive with cards, a newly added one too.
    return type == hardware_type::three_channels ? IoKind::fixed : IoKind::onCards;
}

} // namespace

std::optional<u8> digitalUnit(AxisView axis, bool input, u8 group, u8 number)
{
    const IoKind kind = ioKindOf(axis);
    const auto within = [](u8 value, int first, int last) { return value >= first && value <= last; };
    // Of the inputs this unit has only 7 and 8, of the outputs 1 to 8: number 6 is found as an
    // output but not as an input.
    if (kind == IoKind::onEncoderPins && group == 1 && within(number, input ? 7 : 1, 8))
        return 1;
    if (kind == IoKind::fixed && group == 1 && within(number, 1, 10))
        return 2;
    // On cards the slot number is the unit number. The lower limit of 1 matters in all three
    // cases, since the callers shift by number - 1.
    if (kind == IoKind::onCards && within(group, 2, 4) && within(number, 1, input ? 8 : 10))
        return group;
    return std::nullopt;
}

// Pins become outputs in pairs.
void addOutputConfiguration(ListBuilder& list, AxisView axis, u8 unit, u8 number, bool always)
{
    constexpr u8 lastEncoderPin = 4;
    constexpr u8 encoderTypeForOutputs = 2;
    const IoKind kind = ioKindOf(axis);
    if (kind == IoKind::onEncoderPins && number <= lastEncoderPin)
        list.add(ParId::encoder1Type, encoderTypeForOutputs);
    // The integer division brings both outputs of a pair to the same shift: 3 and 4 both give 2
    // and so the mask 0b1100, while 5 gives 0b110000.
    if (kind != IoKind::fixed || always)
        list.add(offsetParId(ParId::dioConfigureOutputs, unit), u32{0b11} << ((number - 1) / 2 * 2));
}

namespace {

template <typename Instance>
Error latchAddress(Instance& fb, AxisView axis, bool input)
{
    const std::optional<u8> unit = digitalUnit(axis, input, fb.IOSlot, fb.IONumber);
    if (!unit)
        return Error::invalidInput;
    fb.unit_latched = *unit;
    fb.number_latched = fb.IONumber;
    // Output 10, the highest number that digitalUnit() lets through, gives 0x200, so 16 bits are
    // enough.
    fb.bit_mask = static_cast<u16>(1U << (fb.IONumber - 1));
    return Error::none;
}

struct ReadDigital : CyclicValue<ReadDigital, MC_ReadDigitalInput_typ> {
    void beforeSteps() { fb.Value = false; }

    bool readsInput() const { return id == FbId::readDigitalInput; }
    Error latchInputs() const { return latchAddress(fb, axis, readsInput()); }

    CyclicReadItem item() const
    {
        const ParId word = offsetParId(readsInput() ? ParId::dioInputs : ParId::dioOutputs, fb.unit_latched);
        return {word, sizeof fb.word, &fb.buf_off, &fb.group};
    }

    void show(const CyclicData& data)
    {
        // The bit counts only while the axis is initialised; otherwise Value stays false whatever
        // the word says. With the word 0x0005, number 3 (mask 0x0004) reads true and number 2
        // (mask 0x0002) false.
        fb.Valid = plcopenState(axis->state_word) != AxisState::notInitialised;
        fb.word = data.received<u16>(fb.buf_off);
        fb.Value = fb.Valid && (fb.word & fb.bit_mask) != 0;
    }
};

enum class WriteDigitalStep : u8 { idle, send, awaitList, done = 200, error = errorStep };

struct WriteDigital : Block<MC_WriteDigitalOutput_typ, WriteDigitalStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute && start() ? begin() : endCall;
        case Step::send: return send();
        case Step::awaitList: return require(Check::sameAxis) ? awaitList() : endCall;
        case Step::done: return require(Check::sameAxis) ? holdResult() : endCall;
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    Next begin()
    {
        fb.value_latched = fb.Value;
        return require(CheckResult{latchAddress(fb, axis, false)}) ? Step::send : endCall;
    }

    Next send()
    {
        fb.Busy = true;
        if (!require(Check::sameAxis | Check::initialised))
            return endCall;
        // Nothing has been sent yet, so a new edge can still start over and latch the present
        // Value and address.
        if (newEdge())
            return Step::idle;
        // When no list is to be had, the step stays and the next call asks again.
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        addOutputConfiguration(list, axis, fb.unit_latched, fb.number_latched);
        // The state lies in the choice of parameter and the mask names the one output, so the
        // states of the others need not be known. Output 3 is switched on or off with the same
        // mask, 0x0004.
        const ParId command = fb.value_latched ? ParId::dioSetOutputs : ParId::dioClearOutputs;
        list.add(offsetParId(command, fb.unit_latched), fb.bit_mask);
        return list.send(id) ? Step::awaitList : endCall;
    }

    Next awaitList()
    {
        fb.Busy = true;
        const ListOutcome outcome = pollList(axis, fb.list_ticket);
        if (outcome == ListOutcome::pending)
            return endCall;
        // Any end of the list other than done is reported as driveError.
        return outcome == ListOutcome::done ? finish(Step::done) : fail(Error::driveError);
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_ReadDigitalInput(MC_ReadDigitalInput_typ* instance)
{
    mc::callBlock<mc::ReadDigital>(*instance, FbId::readDigitalInput);
}

void vrd7::MC_ReadDigitalOutput(MC_ReadDigitalOutput_typ* instance)
{
    // The same struct as for inputs; this id is what makes readsInput() false and so selects the
    // word of the outputs.
    mc::callBlock<mc::ReadDigital>(*instance, FbId::readDigitalOutput);
}

void vrd7::MC_WriteDigitalOutput(MC_WriteDigitalOutput_typ* instance)
{
    mc::callBlock<mc::WriteDigital>(*instance, FbId::writeDigitalOutput);
}
