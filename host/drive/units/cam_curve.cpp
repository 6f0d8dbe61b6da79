#include "host/drive/units/cam_curve.h"

namespace vrd7::host {

std::optional<CamCurve> CamCurve::cam(Bytes data, i32 masterFactor, i32 slaveFactor)
{
    constexpr u32 mostPieces = 64;
    ByteReader reader{data};
    CamCurve curve;
    curve.masterScale_ = masterFactor;
    curve.slaveScale_ = slaveFactor;
    curve.length_ = i64{reader.read<u32>()} * masterFactor;
    curve.rise_ = curve.slaveScale_ * reader.read<i32>();
    const auto count = reader.read<u32>();
    if (curve.length_ <= 0 || count == 0 || count > mostPieces)
        return std::nullopt;
    curve.pieces_.resize(count);
    for (Piece& piece : curve.pieces_) {
        for (f64& coefficient : piece.coefficients)
            coefficient = reader.read<f32>();
        piece.end = reader.read<f32>();
        reader.skip(sizeof(u32));
    }
    return reader.ok() ? std::optional{curve} : std::nullopt;
}

std::optional<CamCurve> CamCurve::line(i32 length, i32 rise)
{
    if (length <= 0)
        return std::nullopt;
    const f64 slope = static_cast<f64>(rise) / length;
    return cubic(length, rise, slope, slope);
}

std::optional<CamCurve> CamCurve::cubic(i32 length, i32 rise, f64 firstSlope, f64 lastSlope)
{
    if (length <= 0)
        return std::nullopt;
    CamCurve curve;
    curve.length_ = length;
    curve.rise_ = rise;
    const f64 span = length;
    const f64 firstExcess = firstSlope - rise / span;
    const f64 lastExcess = lastSlope - rise / span;
    const f64 square = -(2 * firstExcess + lastExcess) / span;
    const f64 cube = (firstExcess + lastExcess) / (span * span);
    curve.pieces_.front() = {{0, firstSlope, square, cube}, span};
    return curve;
}

CurvePoint CamCurve::at(i64 distance) const
{
    const f64 place = static_cast<f64>(distance) / masterScale_;
    std::size_t index = 0;
    while (index + 1 < pieces_.size() && place > pieces_[index].end)
        ++index;
    const f64 within = index == 0 ? place : place - pieces_[index - 1].end;
    const auto& coefficients = pieces_[index].coefficients;
    CurvePoint point;
    for (auto term = coefficients.rbegin(); term != coefficients.rend(); ++term)
        point = {point.position * within + *term, point.slope * within + point.position};
    // The end is exact, so that the rounding of a cam's coefficients does not add up over its passes.
    const f64 position = distance == length_ ? rise_ : (point.position - pieces_[0].coefficients[0]) * slaveScale_;
    return {position, point.slope * slaveScale_ / masterScale_};
}

} // namespace vrd7::host
