#include "host/project/cam_module.h"
#include "mc_library/core/module/mc_list.h"
#include "tests/mc_library/cam_calculation/fixture.h"
#include "tests/support/mc_machine.h"
#include "tests/support/traced_values.h"

#include <vrd7/cam_calculation.h>

namespace vrd7::host {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::FieldsAre;
using testing::FloatEq;

// y = x^3 / 10^6 - x / 4 up to 600, then a line down to -500 at 1000.
const CamDescription hook{1000, -500, {{600, {0, -0.25, 0, 1e-6}}, {1000, {66, -1.415}}}};

class CamCalculationBlocks : public testing::Test {
protected:
    CamCalculationBlocks() : library{*recordOf(machine.initialisedAxis())->mc_list} { install("Hook", hook); }

    void install(const std::string& name, const CamDescription& cam)
    {
        machine.controller().install(buildCamModule(name, cam));
    }

    McMachine machine;
    mc::McList& library;
};

TEST_F(CamCalculationBlocks, FromSectionsCalculatesOnceForEachEdgeAndNamesTheSectionAtFault)
{
    CamSectionPoint points[] = {{.Law = CamLaw::straightLine}, {90, 10, 0, 0, 0, CamLaw::simpleSine}, {360, 100}};
    CamProfileData profile{};
    auto& block = machine.block(MC_QV_CalcCamFromSections, {.Sections = points, .DataAddress = &profile});
    EXPECT_EQ(machine.trigger(block), done);
    EXPECT_EQ(profile.polynomial_count, 5U);

    points[1].TurningPoint = 400;
    machine.runCycles(2);
    EXPECT_EQ(outcomeOf(block), done);
    EXPECT_EQ(machine.trigger(block), Error::turningPointOutsideSection);
    machine.runCycles(2);
    EXPECT_EQ(block.SectionIndex, 1);
    EXPECT_EQ(machine.release(block), idle);
    EXPECT_EQ(block.SectionIndex, 0);

    EXPECT_EQ(machine.execute(MC_QV_CalcCamFromSections, {.Sections = points}), Error::invalidDataAddress);
    EXPECT_EQ(machine.execute(MC_QV_CalcCamFromSections, {.DataAddress = &profile}), Error::invalidDataAddress);
}

TEST_F(CamCalculationBlocks, FromPointsWaitsForTheWorkAreaAndAlwaysGivesItBack)
{
    const f32 slaves[] = {0, 10, 40};
    CamProfileData profile{};
    const MC_QV_CalcCamFromPoints_typ inputs{.SlavePositionsAddress = slaves,
                                             .PointCount = 3,
                                             .CamProfileAddress = &profile,
                                             .Options = {.MasterPeriod = 20}};
    auto& block = machine.block(MC_QV_CalcCamFromPoints, inputs);
    auto& orphan = machine.block(MC_QV_CalcCamFromPoints, inputs);
    Ticket otherTask{};
    ASSERT_TRUE(library.lockMcEquSys.take(otherTask));
    EXPECT_EQ(machine.trigger(block), busy);
    EXPECT_EQ(machine.trigger(orphan), busy);
    EXPECT_EQ(machine.release(block), busy);
    EXPECT_EQ(profile.polynomial_count, 0U);

    block.Options.MasterPeriod = 99;
    orphan.CamProfileAddress = nullptr;
    ASSERT_TRUE(library.lockMcEquSys.release(otherTask));
    EXPECT_EQ(machine.await(block), done);
    EXPECT_EQ(profile.master_period, 20U);
    EXPECT_EQ(outcomeOf(orphan), Error::invalidDataAddress);
    EXPECT_EQ(machine.release(block), idle);

    block.PointCount = 2;
    EXPECT_EQ(machine.trigger(block), Error::tooFewCamPoints);
    EXPECT_FALSE(library.lockMcEquSys.isHeld());
}

TEST_F(CamCalculationBlocks, EachCalculationLeavesOneTraceEvent)
{
    const CamSectionPoint line[] = {{.Law = CamLaw::straightLine}, {360, 100}};
    CamSectionPoint sections[3];
    f32 slaves[4];
    CamProfileData profile{};
    const auto hold = [&](auto& block) {
        machine.trigger(block);
        machine.runCycles(3);
    };
    hold(machine.block(MC_QV_CalcCamFromSections, {.Sections = line, .DataAddress = &profile}));
    hold(machine.block(MC_QV_CalcSectionsFromCam, {.DataObjectName = "Hook", .Sections = sections}));
    hold(machine.block(MC_QV_CalcPointsFromCam,
                       {.DataObjectName = "Hook", .SlavePositions = slaves, .NumberOfPoints = 4}));
    // Seen from the third point the first two coincide in single precision, so no cubic is the best fit.
    const f32 masters[] = {0, 1e-6, 1024, 2048};
    hold(machine.block(MC_QV_CalcCamFromPoints, {.MasterPositionsAddress = masters,
                                                 .SlavePositionsAddress = slaves,
                                                 .PointCount = 4,
                                                 .CamProfileAddress = &profile,
                                                 .Options = {.Mode = CamInterpolation::bestFitOrder5}}));
    EXPECT_THAT(tracedValues(TraceEvent::blockDone),
                ElementsAre(raw(FbId::qvCalcCamFromSections), raw(FbId::qvCalcSectionsFromCam),
                            raw(FbId::qvCalcPointsFromCam)));
    EXPECT_THAT(tracedValues(TraceEvent::blockError),
                ElementsAre(raw(FbId::qvCalcCamFromPoints) | u32{raw(Error::calculationFailed)} << 16));
    EXPECT_EQ(profile.polynomial_count, 1U);
    EXPECT_FALSE(library.lockMcEquSys.isHeld());
}

TEST(CamFromPointsBlock, ReportsALibraryThatHasNotStarted)
{
    MachineDescription description = drivesWithAxes({{.name = "Axis"}});
    description.controller.manager = false;
    McMachine machine{description};
    machine.start();
    EXPECT_EQ(machine.execute(MC_QV_CalcCamFromPoints, {.PointCount = 3}), Error::libraryInitFailed);
}

TEST_F(CamCalculationBlocks, PointsFromCamGivesWhatRebuildsTheProfile)
{
    // y = 2 x + 3 x^2 / 10^3 - x^3 / 10^6. A period of 1000 in 13 steps overshoots in single precision.
    install("Cubic", {1000, 4000, {{1000, {0, 2, 3e-3, -1e-6}}}});
    f32 slaves[14]{};
    auto& toPoints = machine.block(MC_QV_CalcPointsFromCam,
                                   {.DataObjectName = "Cubic", .SlavePositions = slaves, .NumberOfPoints = 14});
    ASSERT_EQ(machine.trigger(toPoints), done);
    machine.runCycles(2);
    EXPECT_THAT(toPoints.Options, FieldsAre(CamInterpolation::cubicSpline, 0, 0, 1000, 2, FloatEq(6e-3), FloatEq(5),
                                            testing::FloatNear(0, 1e-9)));

    CamProfileData profile{};
    ASSERT_EQ(machine.execute(MC_QV_CalcCamFromPoints, {.SlavePositionsAddress = slaves,
                                                        .PointCount = 14,
                                                        .CamProfileAddress = &profile,
                                                        .Options = toPoints.Options}),
              done);
    for (f32 x = 0; x <= 1000; x += 5)
        EXPECT_NEAR(mc::camSlavePosition(&profile, x, {}).value, x * (2 + x * (3e-3 - x * 1e-6)), 1) << x;

    EXPECT_EQ(machine.release(toPoints), idle);
    EXPECT_THAT(toPoints.Options, FieldsAre(CamInterpolation::standard, 0, 0, 0, 0, 0, 0, 0));
}

TEST_F(CamCalculationBlocks, PointsFromCamTakesGivenPositionsAndRoundsTheLast)
{
    const f32 masters[] = {0, 100, 700};
    f32 slaves[4] = {9, 9, 9, 9};
    EXPECT_EQ(
        machine.execute(
            MC_QV_CalcPointsFromCam,
            {.DataObjectName = "Hook", .MasterPositions = masters, .SlavePositions = slaves, .NumberOfPoints = 3}),
        done);
    EXPECT_THAT(slaves, ElementsAre(0, FloatEq(-24), -76, 9));
    EXPECT_EQ(machine.execute(MC_QV_CalcPointsFromCam,
                              {.DataObjectName = "Hook", .SlavePositions = slaves, .NumberOfPoints = 3}),
              done);
    EXPECT_THAT(slaves, ElementsAre(0, testing::FloatNear(0, 1e-4), -500, 9));
}

TEST_F(CamCalculationBlocks, PointsFromCamRefusesBadPositions)
{
    using Masters = std::array<f32, 3>;
    const std::pair<Masters, Error> cases[] = {
        {{1, 2, 3}, Error::invalidBoundary},    {{0, 2, 3.5}, Error::invalidBoundary},
        {{0, 3, 3}, Error::masterNotMonotonic}, {{0, mc::notANumber, 3}, Error::masterNotMonotonic},
        {{-1, 2, 3}, Error::invalidInput},      {{0, 2, 1001}, Error::invalidInput},
    };
    f32 slaves[3];
    auto& block = machine.block(MC_QV_CalcPointsFromCam, {.DataObjectName = "Hook", .NumberOfPoints = 2});
    EXPECT_EQ(machine.trigger(block), Error::invalidDataAddress);
    block.SlavePositions = slaves;
    EXPECT_EQ(machine.trigger(block), Error::invalidInput);
    block.NumberOfPoints = 3;
    for (const auto& [masters, error] : cases) {
        block.MasterPositions = masters.data();
        EXPECT_EQ(machine.trigger(block), error) << testing::PrintToString(masters);
        EXPECT_EQ(block.Options.MasterPeriod, 0);
    }
}

TEST_F(CamCalculationBlocks, SectionsFromCamGivesAPointForEachPolynomialAndTheEnd)
{
    CamSectionPoint points[3];
    std::memset(points, 0x55, sizeof points);
    ASSERT_EQ(machine.execute(MC_QV_CalcSectionsFromCam, {.DataObjectName = "Hook", .Sections = points}), done);
    EXPECT_THAT(points, ElementsAre(FieldsAre(0, 0, -0.25, 0, 0, CamLaw::fifthOrderPolynomial, 0),
                                    FieldsAre(600, 66, -1.415F, 0, 0, CamLaw::straightLine, 0),
                                    FieldsAre(1000, -500, -1.415F, 0, 0, CamLaw::endOfProfile, 0)));

    // y = x^2 + x^6 / 64
    install("Sextic", {2, 5, {{2, {0, 0, 1, 0, 0, 0, 1.0 / 64}}}});
    ASSERT_EQ(machine.execute(MC_QV_CalcSectionsFromCam, {.DataObjectName = "Sextic", .Sections = points}), done);
    EXPECT_THAT(points[0], FieldsAre(0, 0, 0, 2, 0, CamLaw::fifthOrderPolynomial, 0));
    EXPECT_THAT(points[1], FieldsAre(2, 5, 7, 9.5, 0, CamLaw::endOfProfile, 0));
    EXPECT_EQ(machine.execute(MC_QV_CalcSectionsFromCam, {.DataObjectName = "Hook"}), Error::invalidDataAddress);
}

TEST_F(CamCalculationBlocks, BothConversionsRefuseMissingAndDamagedObjects)
{
    install("Empty", {10, 0, {}});
    install("TooLong", {10, 0, std::vector<CamSection>(65)});
    install("NaN", {10, 0, {{10, {0, mc::notANumber}}}});
    const std::pair<const char*, Error> cases[] = {{"Missing", Error::noCamName},
                                                   {"Empty", Error::invalidPolynomialCount},
                                                   {"TooLong", Error::invalidPolynomialCount},
                                                   {"NaN", Error::invalidInput}};
    f32 slaves[3];
    CamSectionPoint points[2];
    auto& toPoints = machine.block(MC_QV_CalcPointsFromCam, {.SlavePositions = slaves, .NumberOfPoints = 3});
    auto& toSections = machine.block(MC_QV_CalcSectionsFromCam, {.Sections = points});
    for (const auto& [name, error] : cases) {
        std::strcpy(toPoints.DataObjectName, name);
        std::strcpy(toSections.DataObjectName, name);
        EXPECT_THAT((std::array{machine.trigger(toPoints), machine.trigger(toSections)}), Each(Outcome{error})) << name;
    }
}

} // namespace
} // namespace vrd7::host
