// The curves along which the cam automat leads a slave: a downloaded cam, a line or a compensation. Each begins at 0
// for master and slave, and is in their drive units.
#pragma once

#include "shared/bytes.h"

#include <array>
#include <optional>
#include <vector>

namespace vrd7::host {

struct CurvePoint {
    f64 position = 0;
    f64 slope = 0;
};

class CamCurve {
public:
    // Of length 0.
    CamCurve() = default;

    // These give nothing for a curve without a length, and for bytes that are no cam.
    static std::optional<CamCurve> cam(Bytes data, i32 masterFactor, i32 slaveFactor);
    static std::optional<CamCurve> line(i32 length, i32 rise);
    static std::optional<CamCurve> cubic(i32 length, i32 rise, f64 firstSlope, f64 lastSlope);

    i64 length() const { return length_; }
    f64 rise() const { return rise_; }
    // For a distance from 0 to the length.
    CurvePoint at(i64 distance) const;

private:
    // A polynomial in the distance from the end of the piece before.
    struct Piece {
        std::array<f64, 7> coefficients;
        f64 end;
    };

    i64 length_ = 0;
    f64 rise_ = 0;
    f64 masterScale_ = 1;
    f64 slaveScale_ = 1;
    std::vector<Piece> pieces_{Piece{}};
};

} // namespace vrd7::host
