/*
 * Turns cam sections or points into a profile, and a named profile back into points or sections,
 * as blocks that a program calls again and again. Each public function hands its instance to
 * callBlock, and run() moves the instance through its steps: idle checks and latches the inputs
 * once Execute is set, calculate does the work, and done or error holds the outcome. The
 * lower-case fields of the instance carry latched inputs and interim results from one call to the
 * next.
 */
#include "mc_library/core/runtime/block.h"
#include "mc_library/sync_motion/cam_calculation/conversion.h"
#include "mc_library/sync_motion/cam_calculation/from_sections.h"
#include "mc_library/sync_motion/cam_calculation/shared_calculation.h"
#include "mc_library/sync_motion/cam_profile/lookup.h"
#include "shared/text.h"

namespace vrd7::mc {
namespace {

template <u8 doneStep>
struct CalculationSteps {
    // The number of the done step is a parameter because it differs: 30 for the two blocks that
    // create a profile, 200 for the two that read one.
    enum class Step : u8 { idle, calculate, done = doneStep, error = errorStep };
};

// What the four blocks share. Each brings its takeInputs() and calculate().
template <typename Self, typename Instance, u8 doneStep>
struct Calculation : Block<Instance, typename CalculationSteps<doneStep>::Step> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock;

    using Base = Block<Instance, typename CalculationSteps<doneStep>::Step>;
    using Base::Base, Base::endCall;
    using typename Base::Step, typename Base::Next;

    Next run(Step step)
    {
        // Reaches the takeInputs() and calculate() of the concrete block without virtual calls. It
        // holds only as long as each block names itself as Self.
        Self& self = static_cast<Self&>(*this);
        switch (step) {
        case Step::idle: return this->fb.Execute ? begin(self.takeInputs()) : endCall;
        case Step::calculate: return conclude(self.calculate());
        case Step::done: return this->holdResult();
        case Step::error: return this->holdError();
        }
        return endCall;
    }

protected:
    // The lookup uses the copy of the name kept in the instance. The profile pointer is stored
    // even when the lookup fails, so it may be used only after this has returned Error::none.
    Error findObject()
    {
        Instance& instance = this->fb;
        copyText(instance.name, textOf(instance.DataObjectName));
        const FoundCamProfile found = getCamProfileDataAddress(instance.name);
        instance.profile = found.profile;
        return found.error;
    }

private:
    // calculate() is reached only when takeInputs() has found no error.
    Next begin(Error error) { return error == Error::none ? Step::calculate : this->fail(error); }

    // An empty result means that the calculation could not run yet: the step stays at calculate
    // and the next call tries again, with Busy set. A calculate() that returns a plain Error
    // always yields a result here, so only CalcCamFromPoints can wait.
    Next conclude(std::optional<Error> result)
    {
        if (!result) {
            this->fb.Busy = true;
            return endCall;
        }
        if (*result != Error::none)
            return this->fail(*result);
        this->report(TraceEvent::blockDone);
        return this->finish(Step::done);
    }
};

struct CalcCamFromSections : Calculation<CalcCamFromSections, MC_QV_CalcCamFromSections_typ, 30> {
    Error takeInputs() const
    {
        return fb.Sections == nullptr || fb.DataAddress == nullptr ? Error::invalidDataAddress : Error::none;
    }

    Error calculate()
    {
        const SectionStatus status = CalculateCamFromSections(fb.Sections, *fb.DataAddress);
        // Taken over before the error is looked at, so that a failed calculation also reports its
        // index.
        fb.int_index = status.index;
        return status.error;
    }

    // The index stays visible through done and error, and returns to 0 once the block is idle.
    void afterSteps()
    {
        if (fb.step == idleStep)
            fb.int_index = 0;
        fb.SectionIndex = fb.int_index;
    }
};

struct CalcCamFromPoints : Calculation<CalcCamFromPoints, MC_QV_CalcCamFromPoints_typ, 30> {
    Error takeInputs()
    {
        fb.options = fb.Options;
        if (!IsGlobalPointerAvailable(GlobalPointer::mcList))
            return Error::libraryInitFailed;
        // Missing master positions are no error, since the points are then spread evenly over the
        // period.
        const bool given = fb.SlavePositionsAddress != nullptr && fb.CamProfileAddress != nullptr;
        return given ? Error::none : Error::invalidDataAddress;
    }

    // Only the options are latched: the program may have changed the rest while the block waited for the lock.
    std::optional<Error> calculate()
    {
        // Checked again because the address is read afresh at each attempt and dereferenced below.
        if (fb.CamProfileAddress == nullptr)
            return Error::invalidDataAddress;
        const CamPoints points{fb.MasterPositionsAddress, fb.SlavePositionsAddress, fb.PointCount};
        return tryCalculateCamFromPoints(fb.equ_sys_ticket, points, fb.options, *fb.CamProfileAddress);
    }
};

struct CalcPointsFromCam : Calculation<CalcPointsFromCam, MC_QV_CalcPointsFromCam_typ, 200> {
    // Latches the addresses and the count, but not the arrays behind them. The positions are
    // checked before the profile is looked up, so a bad position is reported even if the name is
    // wrong as well.
    Error takeInputs()
    {
        fb.master_positions = fb.MasterPositions;
        fb.slave_positions = fb.SlavePositions;
        fb.point_count = fb.NumberOfPoints;
        if (fb.slave_positions == nullptr)
            return Error::invalidDataAddress;
        const Error error = checkSamplePositions(fb.master_positions, fb.point_count);
        return error != Error::none ? error : findObject();
    }

    Error calculate()
    {
        const std::span<f32> slaves{fb.slave_positions.get(), fb.point_count};
        return calculatePointsFromCam(*fb.profile, fb.master_positions, slaves, fb.options);
    }

    // Options shows values only while Done is set; in every other state it is cleared.
    void afterSteps()
    {
        if (!fb.Done)
            fb.options = {};
        fb.Options = fb.options;
    }
};

struct CalcSectionsFromCam : Calculation<CalcSectionsFromCam, MC_QV_CalcSectionsFromCam_typ, 200> {
    Error takeInputs()
    {
        fb.sections = fb.Sections;
        return fb.sections == nullptr ? Error::invalidDataAddress : findObject();
    }

    // The array needs room for one entry more than the profile has polynomials, because the end
    // point follows the last start point.
    Error calculate() const { return calculateSectionsFromCam(*fb.profile, fb.sections); }
};

} // namespace
} // namespace vrd7::mc

// The instance is dereferenced at once, so it must not be null; this holds for all four functions.
void vrd7::MC_QV_CalcCamFromSections(MC_QV_CalcCamFromSections_typ* instance)
{
    mc::callBlock<mc::CalcCamFromSections>(*instance, FbId::qvCalcCamFromSections);
}

void vrd7::MC_QV_CalcCamFromPoints(MC_QV_CalcCamFromPoints_typ* instance)
{
    mc::callBlock<mc::CalcCamFromPoints>(*instance, FbId::qvCalcCamFromPoints);
}

void vrd7::MC_QV_CalcPointsFromCam(MC_QV_CalcPointsFromCam_typ* instance)
{
    mc::callBlock<mc::CalcPointsFromCam>(*instance, FbId::qvCalcPointsFromCam);
}

void vrd7::MC_QV_CalcSectionsFromCam(MC_QV_CalcSectionsFromCam_typ* instance)
{
    mc::callBlock<mc::CalcSectionsFromCam>(*instance, FbId::qvCalcSectionsFromCam);
}
