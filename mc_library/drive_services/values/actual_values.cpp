#include "mc_library/drive_services/values/cyclic_value.h"

#include <vrd7/actual_values.h>

namespace vrd7::mc {
namespace {

f32& valueOf(MC_ReadActualPosition_typ& fb)
{
    return fb.Position;
}

f32& valueOf(MC_ReadActualVelocity_typ& fb)
{
    return fb.Velocity;
}

void show(MC_ReadActualPosition_typ& fb, const McObj& axis)
{
    fb.Valid = !axis.pos_hold;
    fb.Position = fb.Valid ? axis.modulo.pos_units : 0.0F;
}

void show(MC_ReadActualVelocity_typ& fb, const McObj& axis)
{
    fb.Valid = true;
    fb.Velocity = axis.plcopen.actual_velocity;
}

// The library keeps these values itself, so nothing has to be set up.
enum class ReadValueStructStep : u8 { idle, read, error = errorStep };

template <typename Instance>
struct ReadValueStruct : Block<Instance, ReadValueStructStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::beforeSteps;

    using Base = Block<Instance, ReadValueStructStep>;
    using Base::fb, Base::endCall;
    using typename Base::Step, typename Base::Next;

    void beforeSteps() { valueOf(fb) = 0.0F; }

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Enable && this->start() && this->awaitInit() ? this->accept(Step::read) : endCall;
        case Step::read: return fb.Enable ? read() : Step::idle;
        case Step::error: return this->holdError();
        }
        return endCall;
    }

private:
    Next read()
    {
        if (this->require(Check::sameAxis)) {
            fb.Busy = true;
            show(fb, *this->axis);
        }
        return endCall;
    }
};

struct ReadTorque : CyclicValue<ReadTorque, MC_ReadActualTorque_typ> {
    void beforeSteps() { fb.Torque = 0.0F; }

    Error latchInputs() const { return axis.isReal() ? Error::none : Error::wrongAxisType; }
    CyclicReadItem item() const { return {axis.parIds().actualTorque, sizeof fb.Torque, &fb.buf_off, &fb.group}; }

    void show(const CyclicData& data)
    {
        fb.Valid = true;
        fb.Torque = data.received<f32>(fb.buf_off);
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_ReadActualPosition(MC_ReadActualPosition_typ* instance)
{
    mc::callBlock<mc::ReadValueStruct<MC_ReadActualPosition_typ>>(*instance, FbId::readActualPosition);
}

void vrd7::MC_ReadActualVelocity(MC_ReadActualVelocity_typ* instance)
{
    mc::callBlock<mc::ReadValueStruct<MC_ReadActualVelocity_typ>>(*instance, FbId::readActualVelocity);
}

void vrd7::MC_ReadActualTorque(MC_ReadActualTorque_typ* instance)
{
    mc::callBlock<mc::ReadTorque>(*instance, FbId::readActualTorque);
}
