#include "mc_library/sync_motion/cam_calculation/section.h"

#include "mc_library/sync_motion/cam_calculation/motion_laws.h"

#include <cmath>

namespace vrd7::mc {
namespace {

using Polynomials = std::span<CamPolynom>;

// The boundary code: a bit for each derivative that is given.
u32 boundaryCodeOf(const CamSectionCalc& section)
{
    u32 code = 0;
    for (const CamMotion<f32>& at : {section.start.slave, section.end.slave})
        code = code << 2 | (at.curvature != 0.0F ? 2U : 0U) | (at.slope != 0.0F ? 1U : 0U);
    return code;
}

// By boundary code and law.
constexpr i16 NumPolyArray[16][9] = {
    {0, 1, 2, 4, 1, 4, 10, 6, 0}, // from rest to rest
    {0, 0, 0, 0, 1, 0, 0, 8, 0},  // from rest to a slope
    {0, 0, 0, 0, 1, 0, 8, 0, 6},  // from rest to a reversal
    {0, 0, 0, 0, 1, 0, 0, 0, 0},  // from rest to both
    {0, 0, 0, 0, 1, 0, 0, 8, 0},  // from a slope to rest
    {0, 1, 0, 0, 1, 0, 0, 8, 0},  // from a slope to a slope
    {0, 0, 0, 0, 1, 0, 0, 0, 6},  // from a slope to a reversal
    {0, 0, 0, 0, 1, 0, 0, 0, 0},  // from a slope to both
    {0, 0, 0, 0, 1, 0, 8, 0, 6},  // from a reversal to rest
    {0, 0, 0, 0, 1, 0, 0, 0, 6},  // from a reversal to a slope
    {0, 0, 0, 4, 1, 0, 0, 0, 0},  // from a reversal to a reversal
    {0, 0, 0, 0, 1, 0, 0, 0, 0},  // from a reversal to both
    {0, 0, 0, 0, 1, 0, 0, 0, 0},  // from both to rest
    {0, 0, 0, 0, 1, 0, 0, 0, 0},  // from both to a slope
    {0, 0, 0, 0, 1, 0, 0, 0, 0},  // from both to a reversal
    {0, 0, 0, 0, 1, 0, 0, 0, 0},  // from both to both
};

// Where the laws are sampled, counted in halves: 0 is the start, 1 the turning point and 2 the end.
namespace supports {
constexpr f32 halves[] = {0, 1, 2};
constexpr f32 quarters[] = {0, 0.5, 1, 1.5, 2};
constexpr f32 trapezoid[] = {0, 0.125, 0.25, 0.75, 0.875, 1, 1.125, 1.25, 1.75, 1.875, 2};
constexpr f32 oneSidedTrapezoid[] = {0, 0.125, 0.25, 0.75, 0.875, 1, 1.125, 1.25, 2};
constexpr f32 modifiedSine[] = {0, 0.125, 0.25, 1, 1.75, 1.875, 2};
constexpr f32 slopedModifiedSine[] = {0, 0.125, 0.25, 0.625, 1, 1.375, 1.75, 1.875, 2};
constexpr f32 harmonicCombination[] = {0, 0.125, 0.25, 0.625, 1, 1.5, 2};
} // namespace supports

f32 riseOf(const CamSectionCalc& section)
{
    return section.isDwell() ? 1.0F : section.end.slave.position - section.start.slave.position;
}

// The derivatives at one end, for a section of length 1 that rises by 1.
f32 normalisedSlope(const CamSectionCalc& section, const SupportPoint& at)
{
    return at.slave.slope * section.length() / riseOf(section);
}

f32 normalisedCurvature(const CamSectionCalc& section, const SupportPoint& at)
{
    return at.slave.curvature * (section.length() * section.length()) / riseOf(section);
}

// The quintic that has the position, slope and curvature of both points.
CamPolynom CalcPoly(const SupportPoint& from, const SupportPoint& to)
{
    const f64 h = to.master - from.master;
    const f64 h2 = h * h;
    const f64 h3 = h2 * h;
    const f64 slope = from.slave.slope;
    const f64 curvature = from.slave.curvature;
    // What is missing at the end when the start simply carries on.
    const f64 d0 = f64{to.slave.position - from.slave.position} - slope * h - curvature / 2 * h2;
    const f64 d1 = f64{to.slave.slope - from.slave.slope} - curvature * h;
    const f64 d2 = to.slave.curvature - from.slave.curvature;
    return {.coefficients = {narrowed(from.slave.position), narrowed(slope), narrowed(curvature / 2),
                             narrowed(10 * d0 / h3 - 4 * d1 / h2 + d2 / (2 * h)),
                             narrowed(-15 * d0 / (h3 * h) + 7 * d1 / h3 - d2 / h2),
                             narrowed(6 * d0 / (h3 * h2) - 3 * d1 / (h3 * h) + d2 / (2 * h3))},
            .master_end = to.master,
            .reserved = 0};
}

CamPolynom parabola(const SupportPoint& from, const SupportPoint& to)
{
    return {{from.slave.position, from.slave.slope, from.slave.curvature / 2}, to.master, 0};
}

struct Lambda {
    Error error = Error::none;
    f32 value = 0.0F;
};

// Single precision can swallow the tolerance, and leave a turning point on the section's very start or end.
Lambda checkedLambda(f32 value)
{
    return {value > 0.0F && value < 1.0F ? Error::none : Error::turningPointOutsideSection, value};
}

// The turning point that the program gave, as a share of the section.
Lambda GetLambda(const CamSectionCalc& section)
{
    const f32 point = section.turningPoint;
    if (point == 0.0F)
        return {.value = 0.5F};
    const f32 start = section.start.master;
    const bool relative = section.turningPointIsRelative;
    if (relative ? point < camTolerance || section.length() < point + camTolerance
                 : point < start + camTolerance || point > section.end.master - camTolerance)
        return {Error::turningPointOutsideSection};
    return checkedLambda((relative ? point : point - start) / section.length());
}

// A normalised law, laid over a section.
struct SampledLaw {
    NormalisedLaw& law;
    std::span<const f32> supports;
    Lambda lambda;
    f32 startSlope = 0.0F;
    f32 endSlope = 0.0F;
    bool mirrored = false; // the law runs from the section's end to its start
    CamPolynom (*join)(const SupportPoint&, const SupportPoint&) = CalcPoly;

    Error fill(const CamSectionCalc& section, Polynomials polynomials) const
    {
        if (lambda.error != Error::none)
            return lambda.error;
        SupportPoint from = supportPoint(section, 0);
        for (std::size_t index = 0; index < polynomials.size(); ++index) {
            const SupportPoint to = supportPoint(section, index + 1);
            if (to.master <= from.master)
                return Error::masterNotMonotonic;
            polynomials[index] = join(from, to);
            from = to;
        }
        return Error::none;
    }

private:
    f32 shareOfSection(std::size_t index) const
    {
        const f32 first = lambda.value;
        const f32 second = 1.0F - first;
        if (mirrored) {
            const f32 halves = supports[supports.size() - 1 - index];
            return halves <= 1.0F ? 1.0F - halves * first : (2.0F - halves) * second;
        }
        const f32 halves = supports[index];
        return halves <= 1.0F ? halves * first : first + (halves - 1.0F) * second;
    }

    LawValue valueAt(f32 share) const
    {
        const LawValue value = law({lambda.value, startSlope, endSlope}, mirrored ? 1.0 - share : share);
        return mirrored ? LawValue{1 - value.position, value.slope, -value.curvature} : value;
    }

    SupportPoint supportPoint(const CamSectionCalc& section, std::size_t index) const
    {
        // Start plus length can miss the end by a rounding step, and a profile must end exactly at its period.
        const bool isLast = index == supports.size() - 1;
        const f32 share = isLast ? 1.0F : shareOfSection(index);
        const LawValue value = valueAt(share);
        const f32 length = section.length();
        const f32 rise = riseOf(section);
        return {isLast ? section.end.master : section.start.master + length * share,
                {section.start.slave.position + rise * static_cast<f32>(value.position),
                 rise / length * static_cast<f32>(value.slope),
                 rise / length / length * static_cast<f32>(value.curvature)}};
    }
};

// A section with a reversal, as a law sees it that leads into one.
struct Reversal {
    bool atStart;
    f32 curvature; // positive when it bends the way a reversal does
    f32 otherSlope;

    static Reversal of(const CamSectionCalc& section)
    {
        if (section.start.slave.curvature != 0.0F)
            return {true, normalisedCurvature(section, section.start), normalisedSlope(section, section.end)};
        return {false, -normalisedCurvature(section, section.end), normalisedSlope(section, section.start)};
    }

    // `derived` is the turning point that would give the curvature.
    Lambda lambdaOr(const CamSectionCalc& section, std::optional<f32> derived) const
    {
        if (section.turningPoint != 0.0F) {
            const Lambda given = GetLambda(section);
            return atStart && given.error == Error::none ? checkedLambda(1.0F - given.value) : given;
        }
        return curvature > camTolerance && derived ? Lambda{.value = *derived} : Lambda{Error::invalidBoundary};
    }
};

bool isRestToRest(const CamSectionCalc& section)
{
    return boundaryCodeOf(section) == 0;
}

Error CalcStraightLine(const CamSectionCalc& section, Polynomials polynomials)
{
    const auto fits = [&](const SupportPoint& at) {
        return std::abs(normalisedSlope(section, at) - 1) <= camTolerance;
    };
    if (!isRestToRest(section) && (section.isDwell() || !fits(section.start) || !fits(section.end)))
        return Error::invalidBoundary;
    const f32 start = section.start.slave.position;
    polynomials[0] = {{start, (section.end.slave.position - start) / section.length()}, section.end.master, 0};
    return Error::none;
}

Error CalcQuadraticParabola(const CamSectionCalc& section, Polynomials polynomials)
{
    const SampledLaw law{
        .law = quadraticParabola, .supports = supports::halves, .lambda = GetLambda(section), .join = parabola};
    return law.fill(section, polynomials);
}

Error CalcSimpleSineCurve(const CamSectionCalc& section, Polynomials polynomials)
{
    Lambda lambda = GetLambda(section);
    if (section.turningPoint == 0.0F && !isRestToRest(section)) {
        const Reversal reversal = Reversal::of(section);
        lambda = reversal.lambdaOr(section, simpleSineLambda(reversal.curvature));
    }
    return SampledLaw{simpleSine, supports::quarters, lambda}.fill(section, polynomials);
}

Error Calc5thOrderPolynomial(const CamSectionCalc& section, Polynomials polynomials)
{
    polynomials[0] = CalcPoly(section.start, section.end);
    return Error::none;
}

Error CalcInclinedSineCurve(const CamSectionCalc& section, Polynomials polynomials)
{
    return SampledLaw{inclinedSine, supports::quarters, GetLambda(section)}.fill(section, polynomials);
}

Error CalcModAccTrap(const CamSectionCalc& section, Polynomials polynomials)
{
    if (isRestToRest(section))
        return SampledLaw{modifiedAccelerationTrapezoid, supports::trapezoid, GetLambda(section)}.fill(section,
                                                                                                       polynomials);
    const Reversal reversal = Reversal::of(section);
    const SampledLaw law{.law = ModAccTrapRUURNorm,
                         .supports = supports::oneSidedTrapezoid,
                         .lambda = reversal.lambdaOr(section, trapezoidLambda(reversal.curvature)),
                         .mirrored = reversal.atStart};
    return law.fill(section, polynomials);
}

Error CalcModSineCurve(const CamSectionCalc& section, Polynomials polynomials)
{
    using Supports = std::span<const f32>;
    const SampledLaw law{.law = modifiedSine,
                         .supports = isRestToRest(section) ? Supports{supports::modifiedSine}
                                                           : Supports{supports::slopedModifiedSine},
                         .lambda = GetLambda(section),
                         .startSlope = normalisedSlope(section, section.start),
                         .endSlope = normalisedSlope(section, section.end)};
    return law.fill(section, polynomials);
}

Error CalcHarmComb(const CamSectionCalc& section, Polynomials polynomials)
{
    const Reversal reversal = Reversal::of(section);
    const f32 slope = reversal.otherSlope;
    const Lambda lambda = reversal.lambdaOr(section, harmonicCombinationLambda(reversal.curvature, slope));
    if (lambda.error == Error::none && slope > harmonicCombinationSlopeLimit(lambda.value))
        return Error::invalidBoundary;
    const SampledLaw law{.law = harmonicCombination,
                         .supports = supports::harmonicCombination,
                         .lambda = lambda,
                         .startSlope = slope,
                         .mirrored = reversal.atStart};
    return law.fill(section, polynomials);
}

// In the order of CamLaw.
constexpr Error (*generators[])(const CamSectionCalc&, Polynomials) = {
    nullptr,
    CalcStraightLine,
    CalcQuadraticParabola,
    CalcSimpleSineCurve,
    Calc5thOrderPolynomial,
    CalcInclinedSineCurve,
    CalcModAccTrap,
    CalcModSineCurve,
    CalcHarmComb,
};

} // namespace

bool CamSectionCalc::isDwell() const
{
    return std::abs(end.slave.position - start.slave.position) < camTolerance;
}

u32 polynomialCountOf(const CamSectionCalc& section)
{
    return static_cast<u32>(NumPolyArray[boundaryCodeOf(section)][raw(section.law)]);
}

Error calculateSection(const CamSectionCalc& section, std::span<CamPolynom> polynomials)
{
    if (const Error error = generators[raw(section.law)](section, polynomials); error != Error::none)
        return error;
    for (const CamPolynom& polynomial : polynomials)
        if (!allFinite(polynomial.coefficients))
            return Error::invalidBoundary;
    return Error::none;
}

} // namespace vrd7::mc
