// Seeded random inputs, and a way to judge a calculated profile that shares no code with the calculation.
#pragma once

#include "mc_library/sync_motion/cam_profile/evaluation.h"
#include "tests/support/test_machine.h"

#include <cmath>
#include <random>

namespace vrd7::mc {

inline constexpr f32 notANumber = std::numeric_limits<f32>::quiet_NaN();
inline constexpr f32 infinity = std::numeric_limits<f32>::infinity();

// Builds on the engine's bits alone, so that a seed means the same with every standard library.
class Random {
public:
    explicit Random(u32 seed) : engine_{seed} {}

    u32 below(u32 limit) { return engine_() % limit; }
    f32 between(f64 low, f64 high) { return low + (high - low) * engine_() / 0x1p32; }
    f32 sign() { return below(2) == 0 ? 1 : -1; }

    // Special values, and numbers of every magnitude.
    f32 hostile()
    {
        const f32 special[] = {0, notANumber, infinity, 3.4e38F, 1e-39F, 1.2e-7F, 2.4e-7F, 1, 0x1p24F, 0x1p31F};
        return sign() * (below(2) == 0 ? special[below(std::size(special))] : std::pow(10.0F, between(-38, 38)));
    }

private:
    std::mt19937 engine_;
};

// One polynomial of a profile.
struct Piece {
    Piece(const CamProfileData& profile, u32 index)
        : polynomial{profile.polynomials[index]},
          start{profile.masterStartOf(index)},
          length{polynomial.master_end - start}
    {
    }

    // Derivative 0 is the position.
    f64 at(f64 distance, int derivative) const { return sum(distance, derivative, false); }
    f64 atStart(int derivative) const { return at(0, derivative); }
    f64 atEnd(int derivative) const { return at(length, derivative); }

    // Coefficients have 24 bits, so a value is good to a few parts in 10^7 of the terms that add up to it. The
    // tolerance is 10^-6 of them.
    f64 tolerance(int derivative) const { return 1e-6 * sum(length, derivative, true); }

    const CamPolynom& polynomial;
    f64 start;
    f64 length;

private:
    f64 sum(f64 distance, int derivative, bool magnitudes) const
    {
        f64 value = 0;
        for (int power = 6; power >= derivative; --power) {
            f64 term = polynomial.coefficients[power];
            for (int factor = power; factor > power - derivative; --factor)
                term *= factor;
            value = value * distance + (magnitudes ? std::abs(term) : term);
        }
        return value;
    }
};

// Whether a derivative is the same on both sides of the start of a polynomial. `slack` widens the tolerance.
inline void expectJoined(const CamProfileData& profile, u32 index, int derivative, f64 slack = 0)
{
    const Piece before{profile, index - 1};
    const Piece after{profile, index};
    EXPECT_NEAR(before.atEnd(derivative), after.atStart(derivative), before.tolerance(derivative) + slack)
        << "derivative " << derivative << " at the start of polynomial " << index;
}

// What every calculated profile is, whatever went in.
inline void expectUsable(const CamProfileData& profile)
{
    ASSERT_TRUE(profile.hasValidCount());
    EXPECT_EQ(camSlavePosition(&profile, 0, {}).error, Error::none);
    for (u32 index = 0; index < profile.polynomial_count; ++index) {
        EXPECT_GT(Piece(profile, index).length, 0);
        for (const f32 coefficient : profile.polynomials[index].coefficients)
            EXPECT_TRUE(std::isfinite(coefficient));
    }
}

} // namespace vrd7::mc
