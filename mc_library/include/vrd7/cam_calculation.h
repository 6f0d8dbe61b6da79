// Blocks that calculate a cam profile from sections or from points, and that take one apart again. They need no axis
// and do all their work in one call. Positions are drive units of master and slave, as in a profile (cam_profile.h):
// multiply positions in user units by each axis' units factor first, as nothing here knows the axes. Slopes and
// curvatures are the first and second derivative of the slave position by the master position, in those units.
//
// A cam data object's name has at most 10 characters, letters, digits, "_" or "$": no module has a longer one, and a
// cam table entry holds no more.
#pragma once

#include "shared/errors.h"

#include <vrd7/block.h>
#include <vrd7/cam_profile.h>

namespace vrd7 {

// The motion laws of VDI 2143. Each leads from rest to rest unless its line says otherwise, and takes no derivatives
// but those named there. A reversal is an end with a curvature: positive at the start of a rise, negative at its end.
enum class CamLaw : u16 {
    endOfProfile,
    straightLine, // or with both slopes, which must be the line's own
    quadraticParabola,
    simpleSine,           // or between two reversals, of which only the first curvature is met
    fifthOrderPolynomial, // with any derivatives
    inclinedSine,
    modifiedAccelerationTrapezoid, // or with a reversal at one end
    modifiedSine,                  // or with a slope at either end or both
    harmonicCombination,           // only with a reversal at one end; the other may have a slope
};

// The end of one section and the start of the next. A derivative of 0 counts as not given.
struct CamSectionPoint {
    f32 MasterPosition;
    f32 SlavePosition;
    f32 Slope;
    f32 Curvature;
    u8 Mode; // not 0: the positions count from the point before, and the turning point from this one
    CamLaw Law;
    // The master position at which the law's halves meet. 0 is the middle or, with a reversal, the position that gives
    // its curvature; any other value takes precedence over that curvature.
    f32 TurningPoint;
};

// The first point lies at master position 0. The last is absolute, lies at a whole master position and has the law
// endOfProfile; the 65th is the last whatever its law. After an error the profile is unusable.
//   invalidDataAddress          an address is null
//   firstCamPointNotZero, tooFewCamPoints
//   invalidLastPointMode, invalidLastPointPosition   the latter also for a period that does not fit the profile
//   invalidSectionType          no such law
//   masterNotMonotonic          the section, or a piece of its law, has no length
//   identicalSlavePositions     a dwell needs the straight line or the fifth-order polynomial
//   invalidBoundary             the law cannot meet the derivatives, or a value is not finite
//   turningPointOutsideSection
//   tooManyPolynomials          a law takes from 1 to 10 of the profile's 64
struct MC_QV_CalcCamFromSections_typ {
    In<Addr32<const CamSectionPoint>> Sections; // up to the point with the law endOfProfile, at most 65
    In<Addr32<CamProfileData>> DataAddress;     // needs room for 64 polynomials
    Out<vrd7::Error> ErrorID;
    Out<u16> SectionIndex; // the section or the point at fault
    Private<vrd7::Error> int_ErrorID;
    Private<u16> int_index;
    Private<u8> step;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_error;
};
extern "C" void MC_QV_CalcCamFromSections(MC_QV_CalcCamFromSections_typ* instance);

// Only the high byte counts.
enum class CamInterpolation : u16 {
    standard = 0x0000,            // the cubic spline
    cubicSpline = 0x0100,         // needs three points and two polynomials
    slopes = 0x0200,              // slopes from the neighbouring points, no curvature at the joints
    slopesAndCurvatures = 0x0300, // both from the neighbouring points
    bestFitOrder5 = 0x0400,       // least squares: passes near the points, not through them
    bestFitOrder6 = 0x0500,
};

struct CamPointsOptions {
    CamInterpolation Mode;
    u8 Cyclic;         // 1: both ends get the same slope and curvature, and the four values below do not apply
    u8 MaxPolynomials; // 1 to 64; 0 is 64
    i32 MasterPeriod;  // only without master positions
    f32 StartSlope;    // all four 0: the profile starts and ends at rest
    f32 StartCurvature;
    f32 EndSlope;
    f32 EndCurvature;
};

// The polynomials join at points of the table: at all of them or, if there are too many, at points about equally far
// apart along the curve. The block is Busy while a calculation of another task uses the library's work area. After an
// error the profile is untouched.
//   invalidDataAddress          the slave table or the profile is null
//   tooFewCamPoints, firstCamPointNotZero, masterNotMonotonic
//   invalidLastPointPosition    the last master position is not whole, or a period does not fit the profile
//   masterPeriodZero            no master table and no MasterPeriod above 0
//   invalidInterpolationMode, tooManyPolynomials
//   invalidInput                a slave position or an end value is not finite
//   calculationFailed           the numbers are beyond what the interpolation can handle
struct MC_QV_CalcCamFromPoints_typ {
    In<Addr32<const f32>> MasterPositionsAddress; // rising from 0; null spreads the points evenly over MasterPeriod
    In<Addr32<const f32>> SlavePositionsAddress;  // one for each point
    In<u16> PointCount;
    In<Addr32<CamProfileData>> CamProfileAddress; // needs room for MaxPolynomials
    In<CamPointsOptions> Options;
    Out<vrd7::Error> ErrorID;
    Private<CamPointsOptions> options;
    Private<u8> step;
    Private<Ticket> equ_sys_ticket;
    Private<bool> int_done;
    Private<u8> reserved;
    Private<bool> int_error;
    Private<vrd7::Error> int_ErrorID;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};
extern "C" void MC_QV_CalcCamFromPoints(MC_QV_CalcCamFromPoints_typ* instance);

// Evaluates a cam data object at a row of master positions. The last slave position is rounded to a whole number.
//   invalidDataAddress          SlavePositions is null
//   invalidInput                fewer than three points, a position outside the period, or a damaged profile
//   invalidBoundary             the first master position is not 0, or the last is not whole
//   noCamName                   there is no cam data object of that name, as for any longer than 10 characters
//   masterNotMonotonic, invalidPolynomialCount
struct MC_QV_CalcPointsFromCam_typ {
    In<char[13]> DataObjectName;           // at most 10 characters
    In<Addr32<const f32>> MasterPositions; // null spreads the points evenly over the period
    In<Addr32<f32>> SlavePositions;        // receives one position for each point
    In<u16> NumberOfPoints;                // at least 3
    Out<vrd7::Error> ErrorID;
    Out<CamPointsOptions> Options; // while Done: what MC_QV_CalcCamFromPoints needs to rebuild the profile
    Private<bool> int_done;
    Private<u8> reserved;
    Private<bool> int_error;
    Private<Addr32<const f32>> master_positions;
    Private<Addr32<f32>> slave_positions;
    Private<u16> point_count;
    Private<vrd7::Error> int_ErrorID;
    Private<CamPointsOptions> options;
    Private<char[13]> name;
    Private<u8> step;
    Private<Addr32<const CamProfileData>> profile;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};
extern "C" void MC_QV_CalcPointsFromCam(MC_QV_CalcPointsFromCam_typ* instance);

// Makes each polynomial of a cam data object a section: a straight line or a fifth-order polynomial. The end point gets
// the slave period as its position. MC_QV_CalcCamFromSections may refuse the derivatives at the ends of a line.
//   invalidDataAddress          Sections is null
//   invalidInput                a value of the profile is not finite
//   noCamName                   as for MC_QV_CalcPointsFromCam
//   invalidPolynomialCount
struct MC_QV_CalcSectionsFromCam_typ {
    In<char[13]> DataObjectName;          // at most 10 characters
    In<Addr32<CamSectionPoint>> Sections; // needs room for one point more than there are polynomials: at most 65
    Out<vrd7::Error> ErrorID;
    Private<bool> int_done;
    Private<u8> reserved;
    Private<bool> int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<Addr32<CamSectionPoint>> sections;
    Private<Addr32<const CamProfileData>> profile;
    Private<char[13]> name;
    Private<u8> step;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
};
extern "C" void MC_QV_CalcSectionsFromCam(MC_QV_CalcSectionsFromCam_typ* instance);

} // namespace vrd7
