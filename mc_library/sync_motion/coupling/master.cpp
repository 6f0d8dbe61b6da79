/*
 * Lets a coupling treat its master alike, whether it is an axis or a parameter of the drive. A
 * parameter's value is read in two parts: request() takes the parameter list and sends the read,
 * poll() fetches the answer and gives the list back. The caller keeps ticket and type between
 * them.
 */
#include "mc_library/sync_motion/coupling/master.h"

#include "mc_library/core/runtime/list_transaction.h"
#include "mc_library/core/runtime/nc_action.h"
#include "mc_library/core/runtime/par_type.h"

#include <bit>

namespace vrd7::mc {
namespace {

bool isNumber(u16 type)
{
    return type >= raw(ParType::boolean) && type <= raw(ParType::float32);
}

std::optional<i32> asPosition(u32 bits, u16 type)
{
    // The bits are read by type: 0xFF is 255 as uint8 but -1 as int8. A float beyond the range of
    // i32 gives nothing.
    switch (static_cast<ParType>(type)) {
    case ParType::boolean:
    case ParType::uint8: return static_cast<u8>(bits);
    case ParType::int8: return static_cast<i8>(bits);
    case ParType::int16: return static_cast<i16>(bits);
    case ParType::uint16: return static_cast<u16>(bits);
    case ParType::float32: return truncated<i32>(std::bit_cast<f32>(bits));
    default: return static_cast<i32>(bits);
    }
}

} // namespace

std::optional<i32> MasterView::toDrive(f32 position) const
{
    return isAxis() ? axis->modulo.toDrive(position) : roundedToWhole(position);
}

f32 MasterView::maxSpeedForAutomat(f32 stated) const
{
    if (stated > standstillSpeed)
        return stated;
    // The automat gets at least the standstill speed, even if the program states none and the
    // master stands.
    return speed() > standstillSpeed ? speed() : standstillSpeed;
}

i32 MasterView::startPosition(i32 position) const
{
    if (!isPeriodic())
        return position;
    // Counted from the start of the period, which is added again at the end.
    const i32 periodStart = axis->modulo.period_offset;
    const i32 present = wrappingSub(axis.user().monitor.position, periodStart);
    return wrappingAdd(periodStart, nextGridPoint(position, axis->modulo.period, present));
}

MasterValueRead::Outcome MasterValueRead::request(MasterView master, Ticket& ticket, u16& type, FbId id)
{
    if (!takeParList(master.axis, ticket))
        return pending;
    const std::optional<ParTypeInfo> info = queryParType(master.axis, master.parId);
    type = info ? info->type : raw(ParType::none);
    if (isNumber(type) && requestParameter(master.axis, ncGET_PAR, master.parId, &master.axis->par_value, id))
        return done;
    releaseParList(master.axis, ticket);
    // An unknown type is tried again on a later call; one that is no number is final.
    return isNumber(type) || type == raw(ParType::none) ? pending : failed;
}

MasterValueRead::Outcome MasterValueRead::poll(MasterView master, Ticket& ticket, u16 type, i32& value)
{
    const Answer answer = parameterAnswer(master.axis);
    if (answer == Answer::pending)
        return pending;
    // Read before the list is released, as another user of it could then overwrite the value.
    const std::optional<i32> position = asPosition(master.axis->par_value, type);
    releaseParList(master.axis, ticket);
    if (answer == Answer::failed || !position)
        return failed;
    value = *position;
    return done;
}

} // namespace vrd7::mc
