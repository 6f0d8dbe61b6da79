/*
 * Changes the derivatives of interpolated polynomials at their ends. Each correction first states
 * an Excess, what is too much at the start and at the end; createPolynom() builds the polynomial
 * that has just these derivatives, and takeOff() subtracts its coefficients. The equation system
 * in the work area is used for this, so a solution left there by an earlier step is lost.
 */
#include "mc_library/sync_motion/cam_calculation/corrections.h"

#include <array>
#include <cmath>

namespace vrd7::mc {
namespace {

// Position, slope and curvature.
constexpr u32 continuityOrder = 3;

// By how much the first `count` derivatives of a polynomial, its value included, are too high.
struct Excess {
    u32 count;
    // An entry left at 0 asks for that derivative to be kept.
    f64 atStart[continuityOrder]{};
    f64 atEnd[continuityOrder]{};
};

using Correction = std::array<f32, std::size_t{2} * continuityOrder>;

// The derivative, at the end, of the terms that the start alone decides.
f64 carriedFromStart(const Excess& excess, f64 length, u32 derivative)
{
    // A Taylor series, where fallingFactorial(power, power) is the factorial of the power. With a
    // count of 2, a start excess of {0, 1} and a length of 10, the value carried to the end is 10
    // and the slope 1.
    f64 sum = 0.0;
    for (u32 power = 0; derivative + power < excess.count; ++power)
        sum += excess.atStart[derivative + power] * std::pow(length, power) / fallingFactorial(power, power);
    return sum;
}

// The polynomial with 2 * count coefficients that has the excess as its derivatives.
std::optional<Correction> createPolynom(McEquSys& system, const Excess& excess, f64 length)
{
    // The start fixes the lower half of the coefficients directly, and the end gives one equation
    // for each of the upper half. With a count of 1, no excess at the start, 2 at the end and a
    // length of 10, the equation is 10 c = 2, so the correction is 0.2 x. A length of 0 makes the
    // system singular.
    const u32 count = excess.count;
    system.CMmaLinearEquationsInit(count);
    for (u32 derivative = 0; derivative < count; ++derivative) {
        for (u32 power = count; power < 2 * count; ++power)
            system.CMmaSetCoefficient(derivative, power - count,
                                      fallingFactorial(power, derivative) * std::pow(length, power - derivative));
        system.CMmaSetRightHandSide(derivative,
                                    excess.atEnd[derivative] - carriedFromStart(excess, length, derivative));
    }
    if (!system.CMmaCalculate())
        return std::nullopt;
    Correction correction{};
    for (u32 power = 0; power < count; ++power) {
        correction[power] = static_cast<f32>(excess.atStart[power]) / static_cast<f32>(fallingFactorial(power, power));
        correction[count + power] = static_cast<f32>(system.CMmaGetSolution(power));
    }
    return correction;
}

Error takeOff(TAip& work, u32 polynomial, const Excess& excess)
{
    const auto correction = createPolynom(work.equ_sys, excess, work.lengthOf(polynomial));
    if (!correction)
        return Error::calculationFailed;
    for (u32 power = 0; power < 2 * excess.count; ++power)
        work.setCoeff(polynomial, power, work.coefficients[polynomial][power] - (*correction)[power]);
    return Error::none;
}

// Correcting derivative d takes powers up to 2d + 1, which must not exceed the order: slope needs
// order 3, curvature order 5. Without polynomials there is no end to correct.
bool canCorrect(const TAip& work, u32 derivative)
{
    return work.polynomial_count != 0 && 2 * derivative < work.order;
}

// The next polynomial has already come half the way, so this one goes all the way at its end and half at its start.
void modifyPolynom(TAip& work, u32 polynomial)
{
    // If the left side ends at 10 and the right starts at 12, the right one has already been
    // lowered to 11, and now the left is raised by 1 to meet it. The outer ends of the profile
    // keep an excess of 0. The correction has powers up to 5, so the work area needs at least that
    // order.
    Excess excess{continuityOrder};
    for (u32 derivative = 0; derivative < continuityOrder; ++derivative) {
        if (polynomial != 0)
            excess.atStart[derivative] =
                (work.derivativeAtStart(polynomial, derivative) - work.derivativeAtEnd(polynomial - 1, derivative)) / 2;
        if (polynomial != work.lastPolynomial())
            excess.atEnd[derivative] =
                work.derivativeAtEnd(polynomial, derivative) - work.derivativeAtStart(polynomial + 1, derivative);
    }
    takeOff(work, polynomial, excess);
}

} // namespace

Error setLeftDerivative(TAip& work, f64 value, u32 derivative)
{
    if (!canCorrect(work, derivative))
        return Error::internalError;
    Excess excess{derivative + 1};
    excess.atStart[derivative] = work.derivativeAtStart(0, derivative) - value;
    return takeOff(work, 0, excess);
}

Error setRightDerivative(TAip& work, f64 value, u32 derivative)
{
    if (!canCorrect(work, derivative))
        return Error::internalError;
    Excess excess{derivative + 1};
    excess.atEnd[derivative] = work.derivativeAtEnd(work.lastPolynomial(), derivative) - value;
    return takeOff(work, work.lastPolynomial(), excess);
}

Error setCyclic(TAip& work)
{
    // Position is left out, because the slave may advance over a period. Slope comes first:
    // correcting it can alter the curvature, whereas correcting the curvature keeps the slope.
    for (u32 derivative = 1; derivative < continuityOrder; ++derivative) {
        // Taken before either end changes, so both get the same target: slopes of 1 and 2 both
        // become 1.5.
        const f64 mean =
            (work.derivativeAtStart(0, derivative) + work.derivativeAtEnd(work.lastPolynomial(), derivative)) / 2;
        for (const auto correct : {setLeftDerivative, setRightDerivative})
            if (const Error error = correct(work, mean, derivative); error != Error::none)
                return error;
    }
    return Error::none;
}

void joinPolynomials(TAip& work)
{
    // Goes from last to first because modifyPolynom() relies on the next polynomial being done.
    // Forwards, the left side would take over the right side's value instead of the mean.
    for (u32 polynomial = work.polynomial_count; polynomial-- > 0;)
        modifyPolynom(work, polynomial);
}

} // namespace vrd7::mc
