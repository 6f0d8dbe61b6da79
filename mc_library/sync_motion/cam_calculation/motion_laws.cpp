// Values are in double precision. The peak curvatures of the last three laws are rounded to single precision.
#include "mc_library/sync_motion/cam_calculation/motion_laws.h"

#include <cmath>
#include <numbers>

namespace vrd7::mc {
namespace {

using std::cos;
using std::sin;
using std::numbers::pi;

// The share of the first half over which a change of slope acts on the position, in the two modified-sine laws.
constexpr f64 slopeShare = 0.75 - 1 / pi;

constexpr f32 highestLambda = 1.0F - camTolerance;

constexpr f32 single(f64 value)
{
    return static_cast<f32>(value);
}

// NaN fails both comparisons and infinity one of them, so callers may divide by a curvature of 0
// and still get nothing.
std::optional<f32> ifWithinSection(f32 lambda)
{
    return lambda >= camTolerance && lambda <= highestLambda ? std::optional{lambda} : std::nullopt;
}

// Moves the turning point of a symmetric law, by stretching one half and squeezing the other.
LawValue withTurningPoint(LawValue (&symmetric)(f64), f64 lambda, f64 x)
{
    // Position and x are scaled alike, so the slope is kept and only the curvature changes. With
    // lambda 0.25, the first half is squeezed by 0.5: x = 0.125 reads the symmetric law at 0.25
    // and halves its position, and at x = 0.25 the position is 0.25. Lambda 0.5 leaves the law as
    // it is.
    if (x < lambda) {
        const f64 stretch = 2 * lambda;
        const LawValue value = symmetric(x / stretch);
        return {stretch * value.position, value.slope, value.curvature / stretch};
    }
    const f64 stretch = 2 * (1 - lambda);
    const LawValue value = symmetric(0.5 + (x - lambda) / stretch);
    return {lambda + stretch * (value.position - 0.5), value.slope, value.curvature / stretch};
}

LawValue cycloid(f64 x)
{
    const f64 angle = 2 * pi * x;
    return {x - sin(angle) / (2 * pi), 1 - cos(angle), 2 * pi * sin(angle)};
}

// The acceleration rises as a sine, stays, and falls as a sine.
LawValue trapezoidFirstHalf(f64 x)
{
    // The peak, about 4.89, is chosen so that the half ends at position 0.5 with slope 2.
    constexpr f64 peak = 8 * pi / (pi + 2);
    constexpr f64 scale = 2 / (pi + 2);
    if (x < 0.125) {
        const f64 angle = 4 * pi * x;
        return {scale * (x - sin(angle) / (4 * pi)), scale * (1 - cos(angle)), peak * sin(angle)};
    }
    if (x < 0.375) {
        // The offset makes the parabola take over at x = 0.125 with the position that the sine has
        // reached.
        constexpr f64 offset = pi / 16 - 1 / (2 * pi);
        return {(4 * pi * x * x - (pi - 2) * x + offset) / (pi + 2), (8 * pi * x - pi + 2) / (pi + 2), peak};
    }
    const f64 angle = 4 * pi * (x - 0.25);
    return {scale * ((pi + 1) * x - sin(angle) / (4 * pi) - pi / 4), scale * (pi + 1 - cos(angle)), peak * sin(angle)};
}

LawValue symmetricTrapezoid(f64 x)
{
    if (x < 0.5)
        return trapezoidFirstHalf(x);
    // The second half is the first one turned about the point (0.5, 0.5), which keeps the slope
    // and flips the sign of the curvature.
    const LawValue mirrored = trapezoidFirstHalf(1 - x);
    return {1 - mirrored.position, mirrored.slope, -mirrored.curvature};
}

// The first quarter of a first half whose acceleration rises as a sine to `peak`.
LawValue sineRamp(f64 lambda, f64 startSlope, f64 peak, f64 x)
{
    // With this radius the angle reaches pi / 2 at x = lambda / 4, where the acceleration is at
    // its peak and the callers switch to their next piece.
    const f64 radius = lambda / (2 * pi);
    const f64 gain = peak * radius;
    const f64 angle = x / radius;
    return {startSlope * x + gain * (x - radius * sin(angle)), startSlope + gain * (1 - cos(angle)), peak * sin(angle)};
}

// A first half whose acceleration rises as a sine, and falls as one that is three times as long.
LawValue modifiedSineFirstHalf(f64 lambda, f64 startSlope, f64 peak, f64 x)
{
    if (x < lambda / 4)
        return sineRamp(lambda, startSlope, peak, x);
    const f64 radius = lambda / (2 * pi);
    const f64 gain = peak * radius;
    // The angle runs from 0 at lambda / 4 to pi / 2 at lambda, so the acceleration is 0 at the
    // turning point. The term 4 lambda / pi equals 8 radii; less the 9 of the cosine, it leaves
    // the -1 radius with which sineRamp() ends.
    const f64 angle = (x - lambda / 4) / (3 * radius);
    return {startSlope * x + gain * (x - 9 * radius * cos(angle) + 4 * lambda / pi),
            startSlope + gain * (1 + 3 * sin(angle)), peak * cos(angle)};
}

LawValue oneSidedTrapezoidFirstHalf(f64 lambda, f64 peak, f64 x)
{
    if (x < lambda / 4)
        return sineRamp(lambda, 0.0, peak, x);
    const f64 radius = lambda / (2 * pi);
    if (x < 3 * lambda / 4) {
        const f64 level = x - lambda / 4;
        return {peak * (radius * x + level * level / 2 - radius * radius), peak * (level + radius), peak};
    }
    const f64 gain = peak * radius;
    // Starts at 0 where the level part ends, and reaches pi / 2 at lambda, where the acceleration
    // has gone.
    const f64 angle = x / radius - 3 * pi / 2;
    return {gain * ((pi + 1) * x - pi / 2 * lambda - radius * cos(angle)), gain * (pi + 1 + sin(angle)),
            peak * cos(angle)};
}

// The one-sided trapezoid ends with the curvature -32 pi^2 / (constant - 2 linear lambda + square lambda^2).
struct TrapezoidDivisor {
    // Shared by the law and by trapezoidLambda(), which inverts it; the two have to agree, or a
    // derived turning point would miss the requested curvature.
    static constexpr f64 constant = 8 + 15 * pi * pi;
    static constexpr f64 linear = 9 * pi * pi - 4 * pi + 8;
    static constexpr f64 square = 3 * pi * pi - 8 * pi + 8;
};

} // namespace

// The curvature is constant in each half and jumps at the turning point: lambda 0.25 gives 8 and
// then about -2.67. The slope is 2 on both sides of the jump, whatever lambda is.
LawValue quadraticParabola(const LawParameters& law, f64 x)
{
    const f64 lambda = law.lambda;
    if (x < lambda)
        return {x * x / lambda, 2 * x / lambda, 2 / lambda};
    const f64 rest = 1 - lambda;
    return {1 - (1 - x) * (1 - x) / rest, 2 * (1 - x) / rest, -2 / rest};
}

// Each half is a quarter wave. The curvature is greatest in magnitude at the two ends, pi^2 / (4
// lambda) at the start, and 0 at the turning point; simpleSineLambda() relies on this.
LawValue simpleSine(const LawParameters& law, f64 x)
{
    const f64 lambda = law.lambda;
    if (x < lambda) {
        const f64 angle = pi * x / (2 * lambda);
        return {lambda * (1 - cos(angle)), pi / 2 * sin(angle), pi * pi / (4 * lambda) * cos(angle)};
    }
    const f64 rest = 1 - lambda;
    const f64 angle = pi * (x - lambda) / (2 * rest);
    return {lambda + rest * sin(angle), pi / 2 * cos(angle), -pi * pi / (4 * rest) * sin(angle)};
}

LawValue inclinedSine(const LawParameters& law, f64 x)
{
    return withTurningPoint(cycloid, law.lambda, x);
}

LawValue modifiedAccelerationTrapezoid(const LawParameters& law, f64 x)
{
    return withTurningPoint(symmetricTrapezoid, law.lambda, x);
}

LawValue modifiedSine(const LawParameters& law, f64 x)
{
    const f64 lambda = law.lambda;
    const f64 rest = 1 - lambda;
    const f64 start = law.startSlope;
    const f64 end = law.endSlope;
    // The position by which the difference between the end slopes shifts the second half; it is 0
    // from rest to rest.
    const f64 lead = (start - end) * slopeShare * lambda;
    // The negative peak of the braking half, found from the condition that the position ends at 1.
    // From rest to rest with lambda 0.5 it is about -5.53, and the first half's peak is 5.53.
    const f64 trough = single(-2 * pi * pi * (1 - end - lead) / (rest * (pi + 4)));
    // This peak makes the first half arrive at lambda with the slope end - 2 rest trough / pi,
    // with which the second half begins.
    if (x < lambda)
        return modifiedSineFirstHalf(lambda, start, single((end - start) * pi / (2 * lambda) - rest * trough / lambda),
                                     x);
    const f64 radius = rest / (2 * pi);
    const f64 gain = -radius * trough;
    if (x < lambda + 3 * rest / 4) {
        // Runs from pi at the turning point to 3 pi / 2 at three quarters of the second half, so
        // braking builds up slowly and then dies away in the last quarter.
        const f64 angle = (x + (3 - 5 * lambda) / 2) / (3 * radius);
        return {lead + end * x + gain * (4 * lambda / pi + x - 9 * radius * sin(angle)),
                end + gain * (1 - 3 * cos(angle)), -trough * sin(angle)};
    }
    const f64 angle = (x - lambda) / radius;
    return {1 + gain * (x - radius * sin(angle) - 1) + end * (x - 1), end + gain * (1 - cos(angle)),
            -trough * sin(angle)};
}

LawValue ModAccTrapRUURNorm(const LawParameters& law, f64 x)
{
    using Divisor = TrapezoidDivisor;
    const f64 lambda = law.lambda;
    const f64 rest = 1 - lambda;
    const f64 divisor = Divisor::constant - 2 * Divisor::linear * lambda + Divisor::square * lambda * lambda;
    // With lambda 0.5 the divisor is about 74.9 and the curvature about -4.22.
    const f64 trough = single(-32 * pi * pi / divisor);
    // The factor on the trough makes the slopes of both halves equal at the turning point.
    if (x < lambda)
        return oneSidedTrapezoidFirstHalf(lambda, single(-rest / lambda * (3 * pi + 2) / (2 * pi + 4) * trough), x);
    if (x < lambda + rest / 4) {
        const f64 radius = rest / (2 * pi);
        const f64 angle = (x - lambda) / radius;
        return {trough * radius * ((3 * pi / 2 - 1) / 2 * lambda - 3 * pi / 2 * x - radius * sin(angle)),
                -trough * radius * (cos(angle) + 3 * pi / 2), trough * sin(angle)};
    }
    // Braking stays constant to the end, where position 1 is reached with slope 0 but full
    // curvature, as a reversal needs.
    return {1 + trough * (x - 1) * (x - 1) / 2, trough * (x - 1), trough};
}

LawValue harmonicCombination(const LawParameters& law, f64 x)
{
    const f64 lambda = law.lambda;
    const f64 rest = 1 - lambda;
    const f64 start = law.startSlope;
    // With start slope 0 and lambda 0.5 this is about 5.21, and the law ends with the curvature
    // -5.21.
    const f64 braking = single(2 * pi * pi * (1 - slopeShare * start * lambda) / (rest * (8 - (4 - pi) * lambda)));
    // The first half's peak follows from equal slopes at lambda. It falls as the start slope grows
    // and is 0 at harmonicCombinationSlopeLimit().
    if (x < lambda)
        return modifiedSineFirstHalf(lambda, start, single((rest * braking - start * pi / 2) / lambda), x);
    const f64 angle = pi * (x - lambda) / (2 * rest);
    return {lambda * start * slopeShare + rest * braking / (pi * pi) * ((pi + 4) * lambda / 2 + 4 * rest * sin(angle)),
            2 * rest * braking / pi * cos(angle), -braking * sin(angle)};
}

// Solves curvature = pi^2 / (4 lambda): about 4.93 gives 0.5. Below about 2.47 the turning point
// would lie beyond the section.
std::optional<f32> simpleSineLambda(f32 curvature)
{
    // Slightly more than pi^2 / 4, as profiles have always been calculated with it, so that they stay the same to the
    // bit.
    constexpr f64 quarterPiSquared = 2.4674011998123877;
    return ifWithinSection(single(quarterPiSquared / curvature));
}

std::optional<f32> trapezoidLambda(f32 curvature)
{
    using Divisor = TrapezoidDivisor;
    constexpr f32 vertex = single(Divisor::linear / Divisor::square);
    constexpr f32 vertexSquared = 45.612918853759766F;
    const f32 discriminant = vertexSquared - single(8 + (15 - 32 / f64{curvature}) * pi * pi) / single(Divisor::square);
    if (discriminant < camTolerance)
        return std::nullopt;
    // Setting the divisor to 32 pi^2 / curvature gives a quadratic equation in lambda. Its vertex
    // is at about 6.75, so only the smaller root can lie within the section. A curvature of 4.2165
    // leads back to about 0.5.
    return ifWithinSection(vertex - std::sqrt(discriminant));
}

std::optional<f32> harmonicCombinationLambda(f32 curvature, f32 startSlope)
{
    // Comes from solving the braking curvature of harmonicCombination() for lambda, which gives a
    // quadratic equation again. A positive start slope moves the vertex down from about 5.16, so
    // both roots are tried, the larger one first.
    const f32 vertex = single((12 - pi - pi * (3 * pi - 4) * startSlope / (2.0 * curvature)) / (2 * (4 - pi)));
    const f32 discriminant = single(f64{vertex} * vertex - (8 - 2 * pi * pi / curvature) / (4 - pi));
    if (discriminant < camTolerance)
        return std::nullopt;
    const f32 root = std::sqrt(discriminant);
    for (const f32 lambda : {vertex + root, vertex - root})
        if (lambda > camTolerance && lambda < highestLambda)
            return lambda;
    return std::nullopt;
}

f64 harmonicCombinationSlopeLimit(f32 lambda)
{
    // The start slope at which the first half's peak is just 0; for lambda 0.5 it is about 1.22.
    return pi / (2 + (pi - 2) * lambda);
}

} // namespace vrd7::mc
