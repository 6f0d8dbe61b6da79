// Cam data objects, and the inputs of the cam calculations.
#include "fuzz/rig.h"
#include "host/project/cam_module.h"

#include <algorithm>
#include <cmath>

namespace vrd7::fuzz {
namespace {

// A profile of n polynomials has n + 1 boundary points, counting both ends.
constexpr std::size_t mostSectionPoints = CamProfileData::mostPolynomials + 1;
// The search for a master position takes a step for each unit of the period, and would use up the fuzzer's time.
constexpr u64 longestSearch = 5000;

void requireFinite(std::span<const f32> values)
{
    require(std::all_of(values.begin(), values.end(), [](f32 value) { return std::isfinite(value); }),
            "Done comes with finite values");
}

// Passes on whether a calculation is done, in which case its profile must be sound.
bool checked(bool done, const CamProfileData& profile)
{
    // Refusing an input is a proper answer, so this is no failure. The profile is not looked at
    // then.
    if (!done)
        return false;
    // The count has to be checked first, because the loop below indexes the polynomials with it.
    require(profile.hasValidCount(), "a calculated profile has 1 to 64 polynomials");
    for (u32 i = 0; i < profile.polynomial_count; ++i) {
        requireFinite(profile.polynomials[i].coefficients);
        // The comparison is strict, so a polynomial of no width fails, and so does an end that is
        // NaN.
        require(profile.polynomials[i].master_end > profile.masterStartOf(i), "its polynomials end one after another");
    }
    // The start of the polynomial after the last is the end of the last. It must match exactly,
    // without a tolerance.
    require(profile.masterStartOf(profile.polynomial_count) == static_cast<f32>(profile.master_period),
            "it ends at its master period");
    return true;
}

// Gives the elements as they lie in memory, which is the form that roomFor and the feed functions
// take them back in. The result is a copy and may outlive the values.
template <typename T>
ByteVector bytesOfAll(const std::vector<T>& values)
{
    return copyOf(Bytes{reinterpret_cast<const u8*>(values.data()), values.size() * sizeof(T)});
}

// Makes room for exactly count objects. Content that is too short is filled up with zeros, and
// what is too long is cut off: for three f32, 10 bytes get two zeros and 20 bytes lose eight.
template <typename T>
T* roomFor(Rig& rig, std::size_t count, Bytes content = {})
{
    ByteVector bytes = copyOf(content);
    bytes.resize(count * sizeof(T));
    return rig.place<T>(bytes);
}

// Loaded straight from the first piece of an input, so the order and the sizes of the fields are
// the input's format. Changing them gives existing inputs another meaning.
struct CamQuestion {
    f32 masterPosition;
    f32 slavePosition;
    u32 masterFactor;
    i32 slaveFactor;
    u32 pointCount;
};

bool findSlavePosition(Rig& rig, const CamQuestion& asked)
{
    const auto slave = rig.execute(MC_QV_GetCamSlavePosition, {.DataObjectName = "cam",
                                                               .MasterPosition = asked.masterPosition,
                                                               .MasterFactor = asked.masterFactor,
                                                               .SlaveFactor = asked.slaveFactor});
    // Checked whether or not the block is done: even beside an error the output must be finite.
    requireFinite({&slave.SlavePosition, 1});
    return slave.Done;
}

// Returns nothing, since a slave position that the cam never reaches is an ordinary question here.
// Call it only when the search is short enough, as feedCamData does.
void findMasterPosition(Rig& rig, const CamQuestion& asked)
{
    const auto master = rig.execute(MC_QV_GetCamMasterPosition, {.DataObjectName = "cam",
                                                                 .MasterStartPosition = asked.masterPosition,
                                                                 .SlavePosition = asked.slavePosition,
                                                                 .MasterFactor = asked.masterFactor,
                                                                 .SlaveFactor = asked.slaveFactor});
    requireFinite({&master.MasterPosition, 1});
}

// Turns the cam back into points and then into sections. The two calculations do not depend on
// each other, so the second runs even if the first is refused.
void takeCamApart(Rig& rig, u8 pointCount)
{
    auto* const positions = roomFor<f32>(rig, pointCount);
    const auto points = rig.execute(
        MC_QV_CalcPointsFromCam, {.DataObjectName = "cam", .SlavePositions = positions, .NumberOfPoints = pointCount});
    if (points.Done) {
        const CamPointsOptions& ends = points.Options;
        requireFinite({positions, pointCount});
        requireFinite(std::array{ends.StartSlope, ends.StartCurvature, ends.EndSlope, ends.EndCurvature});
    }
    // The block is not told how much room there is, so it gets enough for the largest profile.
    auto* const sections = roomFor<CamSectionPoint>(rig, mostSectionPoints);
    if (rig.execute(MC_QV_CalcSectionsFromCam, {.DataObjectName = "cam", .Sections = sections}).Done) {
        // All the room is checked, not just the points of this cam. Those that the block leaves
        // alone are still zero from roomFor and pass.
        for (const CamSectionPoint& point : std::span{sections, mostSectionPoints})
            requireFinite(std::array{point.MasterPosition, point.SlavePosition, point.Slope, point.Curvature});
    }
}

// What is asked of a cam data object, and its content.
bool feedCamData(Bytes input)
{
    return Rig::lend([pieces = piecesOf(input, 2)](Rig& rig) {
        const auto asked = load<CamQuestion>(pieces[0]);
        // The bytes go in as they are, valid profile or not. The module must be installed before
        // the blocks below look for "cam" by name.
        rig.controller().install(buildDataBlockModule("cam", ParId::camData, pieces[1]));
        const bool evaluated = findSlavePosition(rig, asked);
        // The content begins with the master period. The product is taken in 64 bits so that it
        // cannot wrap: a period of 360 is searched with a factor of 13 (4680) but not with 14
        // (5040).
        if (u64{load<u32>(pieces[1])} * asked.masterFactor <= longestSearch)
            findMasterPosition(rig, asked);
        // Only the low byte of pointCount counts, so 256 asks for no points at all.
        takeCamApart(rig, static_cast<u8>(asked.pointCount));
        const MC_QV_DownloadCamProfileObj_typ download{.Axis = &rig.real, .DataObjectName = "cam", .CamTableID = 1};
        // The download stands first so that it runs even for a cam that could not be evaluated;
        // the other way round, && would skip it.
        return rig.execute(MC_QV_DownloadCamProfileObj, download).Done && evaluated;
    });
}

Inputs camData()
{
    const ByteVector asked = copyOf(bytesOf(CamQuestion{10, 40, 1, 1, 9}));
    // The first cam climbs at 0.5 to 100 at master 200 and rests there until 360, so slave
    // position 40 lies at master 80. The second is one cubic that ends at 50 with slope 0: 0.015 *
    // 100 * 100 - 0.0001 * 100 * 100 * 100 = 150 - 100.
    return {joined({asked, camBytes({360, 100, {{200, {0, 0.5}}, {360, {100}}}})}),
            joined({asked, camBytes({100, 50, {{100, {0, 0, 0.015F, -0.0001F}}}})})};
}

// The options, the slave positions and, if there are any, the master positions.
bool feedCamPoints(Bytes input)
{
    return Rig::lend([pieces = piecesOf(input, 3)](Rig& rig) {
        // An incomplete value at the end is dropped: 10 bytes make two positions. Both arrays are
        // sized by this same count, so PointCount always fits the memory behind the addresses,
        // however long the master piece is.
        const auto count = static_cast<u16>(pieces[1].size() / sizeof(f32));
        auto* const profile = roomFor<CamProfileData>(rig, 1);
        const MC_QV_CalcCamFromPoints_typ inputs{.MasterPositionsAddress =
                                                     pieces[2].empty() ? nullptr : roomFor<f32>(rig, count, pieces[2]),
                                                 .SlavePositionsAddress = roomFor<f32>(rig, count, pieces[1]),
                                                 .PointCount = count,
                                                 .CamProfileAddress = profile,
                                                 .Options = load<CamPointsOptions>(pieces[0])};
        return checked(rig.execute(MC_QV_CalcCamFromPoints, inputs).Done, *profile);
    });
}

Inputs camPoints()
{
    using enum CamInterpolation;
    const ByteVector slaves = bytesOfAll<f32>({0, 1, 4, 9, 20, 31, 36, 39, 40, 40});
    const ByteVector masters = bytesOfAll<f32>({0, 5, 20, 30, 45, 50, 70, 80, 95, 100});
    Inputs inputs;
    // Two inputs for each mode, ten in all. The second has no master positions, which
    // feedCamPoints turns into a null address.
    for (const CamInterpolation mode : {cubicSpline, slopes, slopesAndCurvatures, bestFitOrder5, bestFitOrder6}) {
        inputs.push_back(joined({copyOf(bytesOf(CamPointsOptions{mode, 0, 0, 0, 0.5F})), slaves, masters}));
        inputs.push_back(joined({copyOf(bytesOf(CamPointsOptions{mode, 1, 3, 360})), slaves}));
    }
    return inputs;
}

bool feedCamSections(Bytes input)
{
    return Rig::lend([input](Rig& rig) {
        auto* const profile = roomFor<CamProfileData>(rig, 1);
        // The block gets no count of its points. A short input is therefore followed by zeros up
        // to the largest number of points.
        const auto* const sections = roomFor<CamSectionPoint>(rig, mostSectionPoints, input);
        return checked(rig.execute(MC_QV_CalcCamFromSections, {.Sections = sections, .DataAddress = profile}).Done,
                       *profile);
    });
}

// Each law from rest to rest, from a slope, and into a reversal.
Inputs camSections()
{
    Inputs inputs;
    // Counts through the raw numbers, so every number between these two laws has to be a law as
    // well.
    for (u16 number = raw(CamLaw::straightLine); number <= raw(CamLaw::harmonicCombination); ++number) {
        const CamLaw law{number};
        // Up by 50 over the first 100 of the master, then down by 30 over the remaining 260.
        inputs.push_back(bytesOfAll<CamSectionPoint>({{.Law = law}, {100, 50, 0, 0, 1, law}, {360, 20}}));
        inputs.push_back(bytesOfAll<CamSectionPoint>({{.Slope = 0.25F, .Law = law}, {100, 50}}));
        // Slope 0 with a negative curvature at the end: the slave arrives at a peak, from which it
        // would turn back.
        inputs.push_back(bytesOfAll<CamSectionPoint>({{.Law = law}, {100, 50, 0, -0.02F}}));
    }
    return inputs;
}

// Each registration ties a name to the function that runs an input and to the one that builds the
// inputs above. Both must agree on the number and order of the pieces.
const Registration data{{"cam_data", feedCamData, camData, 25000}};
const Registration points{{"cam_points", feedCamPoints, camPoints, 30000}};
const Registration sections{{"cam_sections", feedCamSections, camSections, 80000}};

} // namespace
} // namespace vrd7::fuzz
