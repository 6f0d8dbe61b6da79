// MC_QV_MechPosDeviationComp switches on the drive's pitch error and backlash compensation of a real axis. From tables
// of points it calculates a cam for each direction, or one for both, stores a named one as a cam data object,
// downloads each into one of the channel's cam table entries 15 to 19, and lets a CURVE instance of the drive evaluate
// it over the chosen position; a constant backlash goes to a VAR instance instead. The negative cam is prepared first.
// The instance record is the record of what the block holds:
//
//   channel_ticket   the channel's one compensation, for the whole run
//   request_ticket   the data-module request, from its submission to its answer
//   download_ticket  the axis' transfer record, from the download to its answer. After a lost drive the error step
//                    keeps either of the two until the NC manager has answered, so that no other block fills the record
//                    meanwhile.
//   status_read      the drive's compensation status is read in every cycle, at `status_off`
#include "mc_library/core/cyclic/setup.h"
#include "mc_library/core/resources/drive_fb.h"
#include "mc_library/core/runtime/data_module.h"
#include "mc_library/core/runtime/data_transfer.h"
#include "mc_library/sync_motion/cam_calculation/shared_calculation.h"
#include "mc_library/sync_motion/cam_profile/lookup.h"
#include "shared/convert.h"
#include "shared/text.h"

#include <vrd7/position_compensation.h>

#include <algorithm>
#include <cmath>

namespace vrd7::mc {
namespace {

// A run over tables goes from selectCam through calculate, awaitModule for a named cam, download
// and awaitDownload, and does so twice when there are two cams. The encoder adds readSource and
// awaitSource; then come readStatus, switchOn, awaitSwitchOn and on. A fallen Enable leads through
// switchOff, awaitSwitchOff and awaitOff back to idle. A constant backlash enters at readStatus.
// The values 7 and 8 are not used.
enum class CompensationStep : u8 {
    idle,
    calculate,
    awaitModule,
    download,
    awaitDownload,
    readSource,
    readStatus,
    awaitSource = 9,
    switchOn,
    awaitSwitchOn,
    on,
    switchOff,
    awaitSwitchOff,
    awaitOff,
    selectCam,
    awaitAnswers,
    error = errorStep
};

// The drive's modes: in 3 and 4 one cam serves both directions.
enum class CompensationMode : u16 { off = 0, first = 1, timed = 4, last = 5 };

// True for any other number as well, also for invalid ones, so the range of the mode has to be
// checked beforehand.
constexpr bool hasTwoCams(u16 mode)
{
    return mode != 3 && mode != 4;
}

// 1542, as the drive reports it.
constexpr u16 statusOff = 0;
constexpr u16 firstStatusOn = 6;
constexpr u16 lastStatusOn = 8;
// Outside the range that counts as on; watch() and awaitOff() both turn it into a drive error.
constexpr u16 statusFailed = 9;

enum class PositionSource : u16 { setPosition = 0, loadPosition = 1, encoder = 2 };

enum class CurveMode : u16 { off = 0, single = 1, periodic = 2 };

constexpr u16 firstCamTableId = 15;
constexpr u16 lastCamTableId = 19;
// Checked before the conversion writes its results into the arrays of the instance record.
constexpr u16 mostPoints = 1000;
constexpr u16 moduleVersion = 4096;
// The names also serve to find the block's own entries in the cam table again, so the two must
// differ and stay the same from run to run.
constexpr std::string_view positiveCamName = "pbc_pos";
constexpr std::string_view negativeCamName = "pbc_neg";

using Inputs = MechPosCompensationInputs;

// A snapshot of the inputs. The run works from the copy that begin() stores, so inputs changed
// while it is under way take effect at the next one; Enable is not part of it and is read live.
Inputs inputsOf(const MC_QV_MechPosDeviationComp_typ& fb)
{
    Inputs copy{.Mode = fb.Mode,
                .PositionSource = fb.PositionSource,
                .MasterPositions = fb.MasterPositions,
                .Deviations = fb.Deviations,
                .NumberOfPoints = fb.NumberOfPoints,
                .CompensationTime = fb.CompensationTime,
                .MasterPositionsPos = fb.MasterPositionsPos,
                .DeviationsPos = fb.DeviationsPos,
                .NumberOfPointsPos = fb.NumberOfPointsPos,
                .MasterPositionsNeg = fb.MasterPositionsNeg,
                .DeviationsNeg = fb.DeviationsNeg,
                .NumberOfPointsNeg = fb.NumberOfPointsNeg,
                .ModeOption = fb.ModeOption,
                .MaxFlangeChangeSpeed = fb.MaxFlangeChangeSpeed,
                .ArresterCompensationTime = fb.ArresterCompensationTime,
                .NoiseLimit = fb.NoiseLimit,
                .InertiaInBacklash = fb.InertiaInBacklash,
                .Backlash = fb.Backlash,
                .Periodic = fb.Periodic,
                .MasterStartPosition = fb.MasterStartPosition,
                .CalculateOnly = fb.CalculateOnly};
    // Arrays cannot be initialised from other arrays in the list above, so the names are copied
    // separately.
    std::ranges::copy(fb.DataObjectNamePos, copy.DataObjectNamePos);
    std::ranges::copy(fb.DataObjectNameNeg, copy.DataObjectNameNeg);
    return copy;
}

// A text as long as its array has no terminator: ten characters in an array of ten are refused,
// nine are accepted.
bool isTerminated(std::span<const char> name)
{
    return textOf(name).size() < name.size();
}

// The values of the drive's compensation in a mode, all of them f32.
struct ModeValue {
    ParId parId;
    f32 value;
};

// Entries from `count` on are empty and must not be sent.
struct ModeValues {
    ModeValue values[3];
    u8 count = 0;
};

// The validity check and the switch-on list both use this selection, so exactly the values that a
// mode sends are checked. A NoiseLimit that is not a number does no harm in mode 1, which does not
// send it. Mode 3 has no values and falls to the default.
ModeValues modeValuesOf(const Inputs& in, f32 units)
{
    const f32 flangeSpeed = in.MaxFlangeChangeSpeed * units;
    switch (in.Mode) {
    case 1: return {{{ParId::deviationMaxFlangeSpeed, flangeSpeed}}, 1};
    case 2:
        return {{{ParId::deviationCompensationTime, in.ArresterCompensationTime},
                 {ParId::deviationNoiseLimit, in.NoiseLimit},
                 {ParId::deviationInertia, in.InertiaInBacklash}},
                3};
    case 4: return {{{ParId::deviationCompensationTime, in.CompensationTime}}, 1};
    case 5:
        return {{{ParId::deviationMaxFlangeSpeed, flangeSpeed},
                 {ParId::deviationCompensationTime, in.ArresterCompensationTime},
                 {ParId::deviationNoiseLimit, in.NoiseLimit}},
                3};
    default: return {};
    }
}

// One call runs the current step, and a step hands on to the next or ends the call to be repeated.
// Whatever must outlive a call is therefore in the instance record: the tickets, the table being
// prepared, the claimed slots and the copied inputs.
struct DeviationCompensation : Block<MC_QV_MechPosDeviationComp_typ, CompensationStep> {
    // The block handles a lost network itself, because it may have to wait for the NC manager's
    // answer before it can show the error.
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock;

    Next run(Step step)
    {
        // These steps must run without a usable axis: idle has yet to find one, and the other two
        // follow a failure. Sending them through the checks below would start the failure handling
        // over again.
        if (step == Step::idle || step == Step::error || step == Step::awaitAnswers)
            return runStep(step);
        if (isNetworkLost())
            return failOnceAnswered(Error::communicationLost);
        // selectCam just copies values within the record, so it needs no check of the axis. The
        // download additionally requires an initialised one.
        if (step != Step::selectCam) {
            const Check flags = step == Step::download ? Check::sameAxis | Check::initialised : Check::sameAxis;
            const CheckResult result = check(flags);
            if (result.error != Error::none)
                return failOnceAnswered(result.error);
            // Not passed, but no error either: the same step is tried again at the next call.
            if (!result.passed())
                return endCall;
        }
        return runStep(step);
    }

    // Enable is looked at here for steps that have nothing under way. The waiting steps ignore it,
    // since their answer has to be collected before the record behind it can be given back. From
    // awaitSwitchOn on the drive may be compensating, so a fallen Enable must go through switchOff
    // instead of end().
    Next runStep(Step step)
    {
        switch (step) {
        case Step::idle: return begin();
        case Step::selectCam: return fb.Enable ? selectCam() : end();
        case Step::calculate: return fb.Enable ? calculate() : end();
        case Step::awaitModule: return awaitModule();
        case Step::download: return fb.Enable ? download() : end();
        case Step::awaitDownload: return awaitDownload();
        case Step::readSource: return fb.Enable ? readSource() : end();
        case Step::awaitSource: return awaitSource();
        case Step::readStatus: return readStatus();
        case Step::switchOn: return fb.Enable ? switchOn() : end();
        case Step::awaitSwitchOn: return awaitSwitchOn();
        case Step::on: return watch();
        case Step::switchOff: return switchOff();
        case Step::awaitSwitchOff: return awaitSwitchOff();
        case Step::awaitOff: return awaitOff();
        case Step::awaitAnswers: return awaitAnswers();
        case Step::error: return holdError();
        }
        return endCall;
    }

    void afterSteps()
    {
        // An error overrides whatever the steps have set, so Active and Busy are false and the
        // info is empty while an error shows.
        const bool failed = fb.int_ErrorID != Error::none;
        if (failed) {
            fb.int_active = fb.int_busy = false;
            fb.int_info = {};
        }
        fb.int_error = failed;
        fb.Active = fb.int_active;
        fb.Busy = fb.int_busy;
        fb.CompensationInfo = fb.int_info;
    }

    // A request to the NC manager that is under way keeps its record until it has been answered.
    void releaseOwnLocks()
    {
        // Without an axis begin() has not got as far as taking anything.
        if (!axis)
            return;
        axis.channel().compensation_lock.release(fb.channel_ticket);
        // The answer is examined only while the ticket is held, because otherwise the record may
        // belong to another block. A pending request keeps its ticket, and awaitAnswers() calls
        // this again until both are gone.
        if (fb.request_ticket != Ticket::none && dataModuleAnswer(dataModuleRequest()) != Answer::pending)
            releaseDataModuleRequest(fb.request_ticket);
        if (fb.download_ticket != Ticket::none && transferAnswer(axis) != Answer::pending)
            releaseTransfer(axis, fb.download_ticket);
    }

private:
    const Inputs& in() const { return fb.inputs; }
    f32 units() const { return static_cast<f32>(axis->modulo.units); }

    // Clears the marks of the previous run before anything else, as later steps decide by them:
    // status_read tells watch() whether there is a status, and cams_left tells which cam is in
    // hand.
    Next begin()
    {
        fb.int_active = fb.int_busy = fb.status_read = false;
        fb.cams_left = 0;
        fb.constant_backlash = false;
        fb.int_info = {};
        fb.cam_table_id_pos = fb.cam_table_id_neg = 0;
        if (!fb.Enable || !start())
            return endCall;
        if (!axis.isReal())
            return fail(Error::wrongAxisType);
        // One compensation for the channel: a second instance fails here instead of waiting.
        if (!axis.channel().compensation_lock.take(fb.channel_ticket))
            return fail(Error::instanceAlreadyActive);
        if (!isValidInput())
            return fail(Error::invalidInput);
        fb.inputs = inputsOf(fb);
        fb.int_busy = true;
        // A constant backlash needs no cam, so the table steps are left out and the tables are not
        // looked at.
        if (in().Backlash > 0.0F) {
            fb.constant_backlash = true;
            return Step::readStatus;
        }
        fb.cams_left = hasTwoCams(in().Mode) ? 2 : 1;
        return Step::selectCam;
    }

    // Also that no value which reaches the drive is other than finite.
    bool isValidInput() const
    {
        const Inputs given = inputsOf(fb);
        // The negated comparison refuses a backlash that is not a number along with a negative
        // one. A constant backlash also needs a mode with separate directions, as it is applied to
        // one of them.
        if (given.Mode < raw(CompensationMode::first) || given.Mode > raw(CompensationMode::last) ||
            given.PositionSource > raw(PositionSource::encoder) || !(given.Backlash >= 0.0F) ||
            (given.Backlash > 0.0F && !hasTwoCams(given.Mode)))
            return false;
        if (!isTerminated(fb.DataObjectNamePos) || !isTerminated(fb.DataObjectNameNeg))
            return false;
        // The products are tested, not the inputs, since scaling can overflow. With 1000
        // increments per unit a start position of 3,000,000 would be 3,000,000,000, which does not
        // fit an i32.
        if (!std::isfinite(given.Backlash * units()) || !truncated<i32>(given.MasterStartPosition * units()))
            return false;
        const ModeValues values = modeValuesOf(given, units());
        return std::all_of(values.values, values.values + values.count,
                           [](const ModeValue& value) { return std::isfinite(value.value); });
    }

    // Enable has fallen before the switch-on list has been done: nothing of the drive's is changed yet.
    Next end()
    {
        // The other tickets need no release here, since the callers have no request to the NC
        // manager under way.
        axis.channel().compensation_lock.release(fb.channel_ticket);
        return Step::idle;
    }

    // Two cams left means that the negative one is in hand. The count drops to 1 when that cam has
    // been downloaded, or calculated in a calculate-only run, and the same steps then serve the
    // positive one.
    bool preparesNegative() const { return hasTwoCams(in().Mode) && fb.cams_left == 2; }

    Next selectCam()
    {
        // The modes with a single cam use the common table but the positive cam's object name and
        // table name.
        const bool negative = preparesNegative();
        if (!hasTwoCams(in().Mode)) {
            take(in().MasterPositions, in().Deviations, in().NumberOfPoints, in().DataObjectNamePos, positiveCamName);
        } else if (negative) {
            take(in().MasterPositionsNeg, in().DeviationsNeg, in().NumberOfPointsNeg, in().DataObjectNameNeg,
                 negativeCamName);
        } else {
            take(in().MasterPositionsPos, in().DeviationsPos, in().NumberOfPointsPos, in().DataObjectNamePos,
                 positiveCamName);
        }
        return Step::calculate;
    }

    // Puts the chosen table in the record, so that the following steps need not know the
    // direction.
    void take(Addr32<const f32> masters, Addr32<const f32> deviations, u16 count, std::span<const char> name,
              std::string_view camName)
    {
        fb.masters = masters;
        fb.deviations = deviations;
        fb.point_count = count;
        copyText(fb.object_name, textOf(name));
        copyText(fb.cam_table_name, camName);
    }

    bool isNamed() const { return !textOf(fb.object_name).empty(); }

    // Repeated from the top as long as it ends the call without a result, including the search for
    // the object and the conversion.
    Next calculate()
    {
        if (isNamed() && getCamProfileDataAddress(fb.object_name).error == Error::none) {
            // The object exists already: it is neither calculated nor written.
            if (in().CalculateOnly != 0)
                return fail(Error::invalidInput);
            // The object does not tell where its table began, so the offset comes from the input.
            // The fallback of 0 is not reached, because isValidInput() has tested the same
            // product.
            fb.master_offset = truncated<i32>(in().MasterStartPosition * units()).value_or(0);
            return Step::download;
        }
        if (fb.masters == nullptr || fb.deviations == nullptr)
            return fail(Error::invalidDataAddress);
        if (fb.point_count > mostPoints)
            return fail(Error::invalidInput);
        if (const Error error = convertTable(); error != Error::none)
            return fail(error);
        const CamPointsOptions options{.Mode = CamInterpolation::cubicSpline, .Cyclic = in().Periodic};
        Ticket workArea{};
        const std::optional<Error> calculated = tryCalculateCamFromPoints(
            workArea, {fb.converted_masters, fb.converted_deviations, fb.point_count}, options, fb.profile);
        // No result yet; the step stays and the table is read and converted anew at the next call,
        // so the user's arrays must remain valid until then.
        if (!calculated)
            return endCall;
        if (*calculated != Error::none)
            return fail(*calculated);
        // Reported in the user's units, hence the inverse factor.
        fb.int_info.MasterStartOffset = static_cast<f32>(fb.master_offset) * axis->modulo.inv_units;
        if (in().Periodic == 1)
            fb.int_info.CamMasterPeriod = static_cast<f32>(fb.profile.master_period) * axis->modulo.inv_units;
        return isNamed() ? store() : calculated_();
    }

    // Into drive units, from master position 0; the deviations negated unless the cams run over the encoder. A value
    // that is not finite would reach the drive in the cam.
    Error convertTable()
    {
        const f32 u = units();
        const f32 sign = in().PositionSource == raw(PositionSource::encoder) ? 1.0F : -1.0F;
        const f32* const masters = fb.masters.get();
        const f32* const deviations = fb.deviations.get();
        const u16 count = fb.point_count;
        // An empty table reads no point and converts to offset 0; whether it makes a cam is left
        // to the calculation.
        const f32 first = count != 0 ? masters[0] : 0.0F;
        for (u16 point = 0; point < count; ++point) {
            // With 1000 increments per unit, master positions 10 and 20 become 0 and 10000 and the
            // offset 10000. A deviation of 0.02 becomes -20, or 20 over the encoder.
            fb.converted_masters[point] = (masters[point] - first) * u;
            fb.converted_deviations[point] = (u * deviations[point]) * sign;
            if (!std::isfinite(fb.converted_masters[point]) || !std::isfinite(fb.converted_deviations[point]))
                return Error::invalidInput;
        }
        const std::optional<i32> offset = truncated<i32>(u * first);
        if (!offset)
            return Error::invalidInput;
        fb.master_offset = *offset;
        return Error::none;
    }

    // Still part of the calculate step: ending the call here, because the request record is taken
    // or the submission is not accepted, repeats the calculation too.
    Next store()
    {
        if (!isDataModuleRequestAvailable())
            return fail(Error::libraryInitFailed);
        // The request points to the profile in the instance record instead of carrying it, so the
        // profile must stay unchanged until awaitModule() has the answer.
        ParStructReq* request = takeDataModuleRequest(fb.request_ticket);
        if (request == nullptr)
            return endCall;
        *request = {.module_type = raw(DataModuleType::camData),
                    .hardware = ownHardware,
                    .version = moduleVersion,
                    .length = fb.profile.byteSize(),
                    .data = &fb.profile};
        copyText(request->name, textOf(fb.object_name));
        if (submitDataModule(*request, id))
            return nextCall(Step::awaitModule);
        // Given back at once, so that other blocks can use the record until the next try.
        releaseDataModuleRequest(fb.request_ticket);
        return endCall;
    }

    // A cam is calculated, and stored if it is named.
    Next calculated_()
    {
        if (in().CalculateOnly == 0)
            return Step::download;
        // A calculate-only run passes over the download, so the change to the second cam that
        // awaitDownload() makes otherwise happens here.
        if (preparesNegative()) {
            fb.cams_left = 1;
            return Step::selectCam;
        }
        fb.int_info.CamsCalculated = 1;
        // Nothing will be switched on, so the channel is free for another instance while this one
        // stays in `on` to show its result.
        axis.channel().compensation_lock.release(fb.channel_ticket);
        return Step::on;
    }

    Next awaitModule()
    {
        const ParStructReq& request = dataModuleRequest();
        switch (dataModuleAnswer(request)) {
        case Answer::pending: return endCall;
        case Answer::failed: releaseDataModuleRequest(fb.request_ticket); return fail(Error::driveError);
        case Answer::done: break;
        }
        // Read before the record is released, after which another block may fill it.
        const auto ident = static_cast<u16>(request.ident);
        (preparesNegative() ? fb.int_info.DataObjectIdentNeg : fb.int_info.DataObjectIdentPos) = ident;
        releaseDataModuleRequest(fb.request_ticket);
        return calculated_();
    }

    Next download()
    {
        DataTransfer transfer{axis, fb.download_ticket};
        if (!transfer)
            return endCall;
        // Chosen while the transfer record is held. With no usable entry the run fails, as waiting
        // would not free one.
        const std::optional<u16> entry = camTableEntry();
        if (!entry)
            return fail(Error::camDownloadFailed);
        transfer.record().index = *entry;
        // A named cam comes from its data object, also when calculate() has just found it there;
        // in that case the profile in the record has not been calculated.
        if (isNamed())
            transfer.useDataObject(textOf(fb.object_name));
        else
            transfer.useMemory(&fb.profile, fb.profile.byteSize());
        if (!transfer.submit(ncCAM_DATA, ncDOWNLOAD, id))
            return endCall;
        return nextCall(Step::awaitDownload);
    }

    // The first of the entries that is empty or holds this cam from an earlier run.
    std::optional<u16> camTableEntry() const
    {
        const CamTable& table = axis.channel().cam_table;
        // With 15 taken by another cam and 16 and 17 empty, the negative cam gets 16. The positive
        // one finds 16 under the other name and gets 17. A second run finds both names again and
        // uses the same two entries.
        for (u16 entry = firstCamTableId; entry <= lastCamTableId; ++entry)
            if (table[entry].isEmpty() || textOf(table[entry].name) == textOf(fb.cam_table_name))
                return entry;
        return std::nullopt;
    }

    Next awaitDownload()
    {
        switch (pollTransfer(axis, fb.download_ticket)) {
        case Answer::pending: return endCall;
        case Answer::failed: return fail(Error::camDownloadFailed);
        case Answer::done: break;
        }
        // The entry number was kept in the transfer record, not in the instance.
        const u16 entry = axis->datbl_rec.index;
        // Entered only after a successful download, so that a failed one does not mark the entry
        // as holding this cam.
        axis.channel().cam_table[entry].holdObject(textOf(fb.cam_table_name), in().Periodic == 1);
        if (preparesNegative()) {
            fb.cam_table_id_neg = entry;
            fb.cams_left = 1;
            return Step::selectCam;
        }
        fb.cam_table_id_pos = entry;
        // For the encoder the drive has to tell which parameter supplies the actual position; the
        // other sources are fixed parameters.
        return in().PositionSource == raw(PositionSource::encoder) ? Step::readSource : Step::readStatus;
    }

    Next readSource()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        // The answer is written into the instance record, and addCams() connects the curves to the
        // parameter it names.
        list.addRead(ParId::actualPositionSource, &fb.source_par_id);
        if (!list.send(id, {.reserved = true}))
            return endCall;
        return nextCall(Step::awaitSource);
    }

    Next awaitSource()
    {
        if (const std::optional<Next> waiting = awaitList())
            return *waiting;
        return Step::readStatus;
    }

    // Registers the status for the cyclic data before anything is switched on, so that watch() can
    // follow the drive from the start.
    Next readStatus()
    {
        const SetupResult setup =
            CyclicReadInit(*this, {{ParId::deviationStatus, sizeof(u16), &fb.status_off, &fb.status_group}});
        switch (setup.outcome) {
        case SetupOutcome::pending: return endCall;
        case SetupOutcome::done: break;
        case SetupOutcome::failed: return fail(setup.error);
        default: return end();
        }
        // From here on `status_off` is valid. watch() takes this flag as the sign that a
        // switch-off is needed.
        fb.status_read = true;
        return accept(Step::switchOn);
    }

    Next switchOn()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        // The pools are held together with the list. If either is not available the call ends and
        // the list is put together again later.
        ZknClaims claims{axis, {id}};
        if (!claims)
            return endCall;
        // Two curves are claimed also in the modes with one cam, where the second stays unused.
        // The claimed number is that of the first.
        const bool taken = fb.constant_backlash ? claims.take(ZknType::var, fb.var_slot)
                                                : claims.take(ZknType::curve, fb.curve_slot, 2);
        if (!taken)
            return fail(claims.error());
        // Off first and the new mode last, so the sources and values change while the drive does
        // not compensate.
        list.add(ParId::deviationMode, raw(CompensationMode::off));
        if (fb.constant_backlash)
            addBacklash(list);
        else
            addCams(list);
        const ModeValues values = modeValuesOf(in(), units());
        for (const ModeValue& value : std::span{values.values, values.count})
            list.add(value.parId, value.value);
        // The option is added to the mode number: mode 1 with option 16 is sent as 17. The modes
        // with a single cam send no option.
        const u16 option = hasTwoCams(in().Mode) ? in().ModeOption : u16{0};
        list.add(ParId::deviationMode, static_cast<u16>(in().Mode + option));
        if (!list.send(id, {.reserved = true}))
            return endCall;
        return nextCall(Step::awaitSwitchOn);
    }

    DriveFb curve(u8 which) const { return {axis, ZknType::curve, static_cast<unsigned>(fb.curve_slot + which)}; }
    DriveFb variable() const { return {axis, ZknType::var, fb.var_slot}; }

    // Both cams start at the master offset of the one prepared last, the positive one.
    void addCams(ListBuilder& list) const
    {
        const bool periodic = in().Periodic == 1;
        // Shifts the position so that the cam starts at 0. A table from master position 10 at 1000
        // increments per unit has offset 10000, so the additive input is -10000 and position 10000
        // meets the cam's beginning. A periodic cam is shifted by the axis' period offset instead.
        const i32 additive = periodic ? -axis->modulo.period_offset : -fb.master_offset;
        ParId source = ParId::setPosition;
        if (in().PositionSource == raw(PositionSource::loadPosition))
            source = ParId::deviationLoadPosition;
        else if (in().PositionSource == raw(PositionSource::encoder))
            source = fb.source_par_id;
        // The curve is off while its cam, offset and input are exchanged, and its mode is set
        // last, once they belong together. This matters for an instance that exists from an
        // earlier run.
        const auto addCurve = [&](const DriveFb& instance, u16 camTableId) {
            instance.create(list, ParId::curveMode);
            list.add(instance[ParId::curveMode], raw(CurveMode::off));
            list.add(instance[ParId::curveCamIndex], camTableId);
            list.add(instance[ParId::curveAdditiveInput], additive);
            list.add(instance[ParId::curveInput], source);
            list.add(instance[ParId::curveMode], raw(periodic ? CurveMode::periodic : CurveMode::single));
        };
        addCurve(curve(0), fb.cam_table_id_pos);
        list.add(ParId::deviationPosSource, curve(0)[ParId::curveResultInInterval]);
        if (!hasTwoCams(in().Mode)) {
            // Written explicitly, since an earlier run with two cams may have left a source there.
            list.add(ParId::deviationNegSource, ParId::none);
            return;
        }
        addCurve(curve(1), fb.cam_table_id_neg);
        list.add(ParId::deviationNegSource, curve(1)[ParId::curveResultInInterval]);
    }

    // The backlash lies on the positive arrester with a ModeOption, else on the negative one.
    void addBacklash(ListBuilder& list) const
    {
        const DriveFb instance = variable();
        const f32 backlash = in().Backlash * units();
        const bool onPositive = in().ModeOption != 0;
        instance.create(list, ParId::var0F32);
        // A backlash of 0.05 at 1000 increments per unit gives 0 and 50 without an option, and -50
        // and 0 with one. Both variables are written each time, so no value of an earlier run
        // remains on the other side.
        list.add(instance[ParId::var0F32], onPositive ? -backlash : 0.0F);
        list.add(instance[ParId::var1F32], onPositive ? 0.0F : backlash);
        list.add(ParId::deviationPosSource, instance[ParId::var0F32]);
        list.add(ParId::deviationNegSource, instance[ParId::var1F32]);
    }

    // The instances count as created only after the drive has done the list; a failed list leaves
    // them to be created again.
    Next awaitSwitchOn()
    {
        if (const std::optional<Next> waiting = awaitList())
            return *waiting;
        if (fb.constant_backlash) {
            variable().markCreated();
        } else {
            curve(0).markCreated();
            // The second curve was not in the list of a mode with one cam, so it must not be
            // marked either.
            if (hasTwoCams(in().Mode))
                curve(1).markCreated();
        }
        noteRenewal();
        return Step::on;
    }

    // What to do while the list under way has not been done; nothing once it has.
    std::optional<Next> awaitList()
    {
        // The list's state is read under the lock of the axis record; without the lock the step
        // waits one more call.
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::failed:
        case ListOutcome::refused: return fail(Error::driveError);
        case ListOutcome::done: break;
        }
        return std::nullopt;
    }

    // The status that the drive sends once it has had the list.
    void noteRenewal()
    {
        // Marks the present state of the cyclic data, so that status() can tell a value received
        // later from one that was already there.
        fb.renewal_mark = axis.channel().cyclic.renewalMark();
        fb.renewed = false;
    }

    std::optional<u16> status()
    {
        const CyclicData& data = axis.channel().cyclic;
        // Once seen, the renewal is remembered until the next mark. Before it there is no status:
        // an old 9 would fail a fresh switch-on, and an old 0 would end a switch-off too early.
        fb.renewed = fb.renewed || data.isRenewed(fb.renewal_mark);
        return fb.renewed ? std::optional{data.received<u16>(fb.status_off)} : std::nullopt;
    }

    // After a calculate-only run nothing was switched on, and nothing is read.
    Next watch()
    {
        // The channel was given back after the calculation, so a fallen Enable leads straight to
        // idle.
        if (!fb.status_read)
            return fb.Enable ? endCall : Next{Step::idle};
        if (const std::optional<u16> seen = status(); seen) {
            // Active is set here and not cleared by another status; it falls with an error or when
            // awaitOff() has seen the drive off.
            if (*seen >= firstStatusOn && *seen <= lastStatusOn)
                fb.int_active = true;
            if (*seen == statusFailed)
                return fail(Error::driveError);
        }
        return fb.Enable ? endCall : Next{Step::switchOff};
    }

    // It runs to its end even when Enable comes back.
    Next switchOff()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        // The mode alone is changed. The curves or the variable stay connected and are set anew by
        // the next switch-on.
        list.add(ParId::deviationMode, raw(CompensationMode::off));
        if (!list.send(id, {.reserved = true}))
            return endCall;
        return nextCall(Step::awaitSwitchOff);
    }

    Next awaitSwitchOff()
    {
        if (const std::optional<Next> waiting = awaitList())
            return *waiting;
        noteRenewal();
        return Step::awaitOff;
    }

    Next awaitOff()
    {
        const std::optional<u16> seen = status();
        // No renewed status yet, which is different from a status of 0.
        if (!seen)
            return endCall;
        if (*seen == statusFailed)
            return fail(Error::driveError);
        if (*seen != statusOff)
            return endCall;
        fb.int_active = false;
        // The channel is released only now that the drive reports off, so another instance cannot
        // switch on over a compensation still running.
        return end();
    }

    // A request to the NC manager keeps its record until the manager has answered, also after a lost drive: the error
    // shows only then, so that a block that shows its error holds nothing.
    Next failOnceAnswered(Error error)
    {
        // What can be given back is released at once, the channel included. If no request remains,
        // the error shows in this same call.
        releaseOwnLocks();
        if (!isRequestUnderWay())
            return showError(error);
        // Kept in the record because the wait may take several calls, and the cause may no longer
        // be visible by then.
        fb.pending_error = error;
        return Step::awaitAnswers;
    }

    bool isRequestUnderWay() const { return fb.request_ticket != Ticket::none || fb.download_ticket != Ticket::none; }

    Next awaitAnswers()
    {
        // Calling it repeatedly is harmless for what is already released, and it is what picks up
        // the answers here.
        releaseOwnLocks();
        if (isRequestUnderWay())
            return endCall;
        return showError(fb.pending_error);
    }

    // A lost drive fails a block without an event.
    Next showError(Error error) { return error == Error::communicationLost ? failQuietly(error) : fail(error); }
};

} // namespace
} // namespace vrd7::mc

// The entry point for the application, to be called cyclically with the same instance, since the
// steps advance from call to call.
void vrd7::MC_QV_MechPosDeviationComp(MC_QV_MechPosDeviationComp_typ* instance)
{
    mc::callBlock<mc::DeviationCompensation>(*instance, FbId::qvMechPosDeviationComp);
}
