/*
 * Splits a drive position into an offset and a remainder, so that period_offset plus pos_in_period
 * gives the position back, wrapping at 32 bits. ModuloInit or one of the two restarts sets the
 * split, and Modulo() then carries it along by at most one period per call.
 */
#include "mc_library/core/axis/modulo.h"

namespace vrd7::mc {

void ModuloRec::setUnits(u32 factor)
{
    units = factor != 0 ? factor : 1;
    inv_units_d = 1.0 / units;
    inv_units = static_cast<f32>(inv_units_d);
    half_inv_units = inv_units / 2.0F;
}

void ModuloInit(ModuloRec& modulo, i32 position)
{
    modulo.period_offset = 0;
    modulo.cmd_offset = 0;
    modulo.cmd_pos = 0;
    if (!modulo.isPeriodic())
        return;
    // A negative multiple of the period comes out as the period itself, until the next Modulo().
    const auto period = static_cast<i32>(modulo.period);
    modulo.pos_in_period = position % period + (position < 0 ? period : 0);
    modulo.period_offset = wrappingSub(position, modulo.pos_in_period);
}

void ModuloSetOffset(ModuloRec& modulo, i32 actual, i32 target)
{
    modulo.pos_in_period = modulo.cmd_pos = target;
    modulo.period_offset = modulo.cmd_offset = wrappingSub(actual, target);
}

void restartAtHomedPosition(ModuloRec& modulo, i32 position)
{
    const bool periodic = modulo.isPeriodic();
    modulo.cmd_offset = periodic ? position - position % static_cast<i32>(modulo.period) : 0;
    modulo.cmd_pos = position;
    // The remainder is already in range, so Modulo() corrects nothing: with a period of 1000,
    // position -300 gives offset -1000 and 700 within the period.
    modulo.period_offset = periodic ? wrappingSub(position, withinPeriod(position, modulo.period)) : 0;
    Modulo(modulo, position);
}

} // namespace vrd7::mc
