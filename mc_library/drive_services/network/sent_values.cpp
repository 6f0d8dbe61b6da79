#include "mc_library/drive_services/network/sent_values.h"

#include "mc_library/core/module/records.h"
#include "shared/bytes.h"

#include <cmath>

namespace vrd7::mc {
namespace {

constexpr std::size_t sentValueBytes = 8;

// Single precision, as the drive's fraction: one correction a cycle follows any speed below a period a cycle.
f32 withinOwnPeriod(const ModuloRec& modulo, SentValue sent, i32& offset)
{
    const auto period = static_cast<i32>(modulo.period);
    const auto periodLength = static_cast<f32>(modulo.period);
    f32 position = static_cast<f32>(wrappingSub(sent.integer, offset)) + sent.fraction;
    if (position >= periodLength) {
        offset = wrappingAdd(offset, period);
        position -= periodLength;
    } else if (position < 0.0F) {
        offset = wrappingSub(offset, period);
        position += periodLength;
    }
    return position;
}

} // namespace

const CycDataArea& driveToDriveArea(AxisView axis)
{
    return axis->nc_obj->p_mod->cyc_data[axis->nc_obj->channel].drive_to_drive;
}

std::optional<SentValue> readSentValue(AxisView axis, u8 sendIdx)
{
    const CycDataArea& area = driveToDriveArea(axis);
    const std::size_t begin = sentValueBytes * sendIdx;
    if (area.active == 0 || area.data == nullptr || area.length < begin + sentValueBytes)
        return std::nullopt;
    ByteReader reader{Bytes{area.data.get() + begin, sentValueBytes}};
    const auto integer = reader.read<i32>();
    return SentValue{integer, reader.read<f32>()};
}

void beginPeriodView(AxisView axis, PeriodView view)
{
    view.offset = axis->modulo.period_offset;
    view.restartMark = axis->pos_restarts;
}

std::optional<UserPosition> toUserPosition(AxisView axis, SentValue sent, PeriodView view)
{
    if (!std::isfinite(sent.fraction))
        return std::nullopt;
    if (view.restartMark != axis->pos_restarts)
        beginPeriodView(axis, view);
    const ModuloRec& modulo = axis->modulo;
    // Without a period, single precision would lose drive units above 2^24.
    const f64 position = modulo.isPeriodic() ? withinOwnPeriod(modulo, sent, view.offset)
                                             : static_cast<f64>(sent.integer) + static_cast<f64>(sent.fraction);
    const f64 user = position * modulo.inv_units_d;
    const std::optional<i32> integer = truncated<i32>(user);
    if (!integer)
        return std::nullopt;
    return UserPosition{*integer, static_cast<f32>(user - *integer)};
}

} // namespace vrd7::mc
