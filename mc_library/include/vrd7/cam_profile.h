// A cam profile: a piecewise polynomial that gives the slave position for each master position of one master period.
// The same bytes are the content of a cam data object, the result of a cam calculation and what the drive receives.
//
// Its positions are drive units of master and slave, as the drive that runs the cam counts them, whatever the axes'
// user units are: a position in user units times the axis' units factor (drive units per user unit, the `.units` of
// the host's axis description) is one in drive units. A cam over 360 degrees of a master with 10 units a degree that
// lifts a slave with 100 units a millimetre by 40 mm has a master period of 3600 and a slave period of 4000.
#pragma once

#include "shared/types.h"

namespace vrd7 {

// Covers the master positions above the end of the polynomial before it, up to and including its own end. Its variable
// is the distance from that earlier end; the first polynomial starts at 0.
struct CamPolynom {
    f32 coefficients[7]; // the constant term first
    f32 master_end;
    u32 reserved;
};

// A data object or a download ends after the last polynomial in use, so never copy a profile as a whole.
struct CamProfileData {
    static constexpr u32 mostPolynomials = 64;
    static constexpr u32 headerSize = 12;

    u32 master_period; // equals the end of the last polynomial
    i32 slave_period;  // the slave's distance over one master period
    u32 polynomial_count;
    CamPolynom polynomials[mostPolynomials];

    bool hasValidCount() const { return polynomial_count >= 1 && polynomial_count <= mostPolynomials; }

    // These two are for a profile with a valid count.
    u32 byteSize() const { return headerSize + u32{sizeof(CamPolynom)} * polynomial_count; }
    f32 masterStartOf(u32 index) const { return index == 0 ? 0.0F : polynomials[index - 1].master_end; }
};
VRD7_FIELD_AT(CamProfileData, polynomials, CamProfileData::headerSize);

} // namespace vrd7
