// The blocks that have the NC manager send the parameter groups of the axis record to the drive, or save them into
// an init-parameter module or load them from one; and the block that stores a cam profile as a data module.
#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/data_module.h"
#include "mc_library/core/runtime/list_transaction.h"
#include "shared/hand_over.h"
#include "shared/text.h"

#include <vrd7/axis_parameters.h>

#include <algorithm>

namespace vrd7::mc {
namespace {

// The drive no longer holds what the move engine last sent: the next move sends all basis-movement values again.
void forgetBasisMove(McObj& obj, const VRD7AXIS_typ&)
{
    constexpr f32 unknown = std::numeric_limits<f32>::infinity(); // equals no value, and exceeds every bound
    obj.basis_move_par = {unknown, unknown, unknown, unknown, unknown, unknown};
}

void refreshAll(McObj& obj, const VRD7AXIS_typ& user)
{
    refreshBasisMove(obj, user);
    refreshLimits(obj, user);
}

void takeTriggerStop(McObj& obj, const VRD7AXIS_typ& user)
{
    obj.shadows.trigger_stop.value = {user.trigger_stop.distance, user.trigger_stop.event};
}

// A value that no move sends, so that the next one sends its own.
void spoilTriggerStop(McObj& obj, const VRD7AXIS_typ&)
{
    WithByte<i32>& sent = obj.shadows.trigger_stop.value;
    sent.value = static_cast<i32>(static_cast<u32>(sent.value) - 0x80000001U);
    sent.byte = 0;
}

using AfterWork = void (*)(McObj&, const VRD7AXIS_typ&);

// What one of the blocks asks of the manager, and how it learns the answer.
struct AxisParSubject {
    FbId block;
    u16 subject;
    u16 action;
    Error error;
    Check checks = {}; // besides the axis being the latched one and initialised
    u8& (*done)(AxisView);
    u8& (*failed)(AxisView);
    AfterWork onDone = nullptr;  // under lockMcObj
    AfterWork onError = nullptr; // likewise
};

#define VRD7_IN_AXIS(member) [](AxisView axis) -> u8& { return axis.user().member; }

constexpr auto groupFailed = [](AxisView axis) -> u8& { return axis.config().command.error; };
constexpr auto moduleFailed = VRD7_IN_AXIS(init_par.error);
constexpr Check controllerOffAndStill = Check::controllerOff | Check::notMoving;

constexpr AxisParSubject subjects[] = {
    {FbId::qvInitAxisPar, ncGLOBAL, ncINIT, Error::globalInitFailed, Check::switchedOff, VRD7_IN_AXIS(global.init),
     groupFailed, refreshAll, forgetBasisMove},
    {FbId::qvSaveAxisPar, ncGLOBAL, ncSAVE, Error::initParSaveFailed, {}, VRD7_IN_AXIS(init_par.done), moduleFailed},
    {FbId::qvLoadAxisPar, ncGLOBAL, ncLOAD, Error::initParLoadFailed, {}, VRD7_IN_AXIS(init_par.done), moduleFailed},

    {FbId::qvInitAxisSubjectPar, ncLIMITS, ncINIT, Error::dataInitFailed, Check::notMoving, VRD7_IN_AXIS(limits.init),
     groupFailed, refreshLimits},
    {FbId::qvInitAxisSubjectPar, ncGLOBAL, ncINIT, Error::dataInitFailed, controllerOffAndStill,
     VRD7_IN_AXIS(global.init), groupFailed, refreshAll, forgetBasisMove},
    {FbId::qvInitAxisSubjectPar, ncDIG_IN, ncINIT, Error::dataInitFailed, controllerOffAndStill | Check::realAxis,
     VRD7_IN_AXIS(dig_in.init), groupFailed},
    {FbId::qvInitAxisSubjectPar, ncENCODER_IF, ncINIT, Error::dataInitFailed, controllerOffAndStill | Check::realAxis,
     VRD7_IN_AXIS(encoder.init), groupFailed},
    {FbId::qvInitAxisSubjectPar, ncCONTROLLER, ncINIT, Error::dataInitFailed, Check::realAxis,
     VRD7_IN_AXIS(controller.init), groupFailed},
    {FbId::qvInitAxisSubjectPar, ncHOMING, ncINIT, Error::dataInitFailed, Check::realAxis | Check::notHoming,
     VRD7_IN_AXIS(homing.init), groupFailed},
    {FbId::qvInitAxisSubjectPar,
     ncBASIS_MOVE,
     ncINIT,
     Error::dataInitFailed,
     {},
     VRD7_IN_AXIS(basis_move.init),
     groupFailed,
     refreshBasisMove,
     forgetBasisMove},
    {FbId::qvInitAxisSubjectPar, ncTRG_STOP, ncINIT, Error::dataInitFailed, Check::realAxis,
     VRD7_IN_AXIS(trigger_stop.init), groupFailed, takeTriggerStop, spoilTriggerStop},
    {FbId::qvInitAxisSubjectPar, ncSTOP_CONF, ncINIT, Error::dataInitFailed, controllerOffAndStill,
     VRD7_IN_AXIS(stop.init), groupFailed},
};

#undef VRD7_IN_AXIS

// Of the block that takes a subject, the row of that subject; of the others, their one row.
const AxisParSubject* subjectOf(FbId block, u16 subject)
{
    for (const AxisParSubject& each : subjects)
        if (each.block == block && (block != FbId::qvInitAxisSubjectPar || each.subject == subject))
            return &each;
    return nullptr;
}

template <typename Instance>
constexpr bool isNamed = requires(Instance instance)
{
    instance.DataObjectName;
};

// One engine for the four blocks: latch, submit one action under the list lock, watch the manager's done and error
// bytes, and bring the library's copies up to date with what the drive now holds.
enum class AxisParameterSetStep : u8 { idle, submit, awaitAnswer, done, error = errorStep };

template <typename Instance>
struct AxisParameterSet : Block<Instance, AxisParameterSetStep> {
    // A save or a load works on the controller alone.
    static constexpr NetworkCheck networkCheck = isNamed<Instance> ? NetworkCheck::byBlock : NetworkCheck::afterSteps;

    using Base = Block<Instance, AxisParameterSetStep>;
    using Base::fb, Base::axis, Base::id, Base::endCall;
    using typename Base::Step, typename Base::Next;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute && this->start() ? latch() : endCall;
        case Step::submit: return submit();
        case Step::awaitAnswer: return this->require(Check::sameAxis) ? awaitAnswer() : endCall;
        case Step::done: return this->holdResult();
        case Step::error: return this->holdError();
        }
        return endCall;
    }

    // The ident of a saved module shows only with Done.
    void afterSteps()
    {
        if constexpr (requires { fb.DataObjectIdent; })
            if (!fb.Done)
                fb.DataObjectIdent = 0;
    }

private:
    u16 subjectInput() const
    {
        if constexpr (requires { fb.subject_latched; })
            return fb.subject_latched;
        else
            return 0;
    }

    const AxisParSubject* subject() const { return subjectOf(id, subjectInput()); }

    Next latch()
    {
        if constexpr (isNamed<Instance>) {
            if (fb.DataObjectName[0] == '\0')
                return this->fail(Error::noDataObjectName);
            copyText(fb.name_latched, textOf(fb.DataObjectName));
        }
        if constexpr (requires { fb.Subject; })
            fb.subject_latched = fb.Subject;
        const AxisParSubject* latched = subject();
        if (latched == nullptr)
            return this->fail(Error::invalidSubject);
        if constexpr (requires { fb.check_flags; })
            fb.check_flags = raw(latched->checks);
        fb.done_address = &latched->done(axis);
        fb.error_address = &latched->failed(axis);
        fb.Busy = true;
        return Step::submit;
    }

    Next submit()
    {
        fb.Busy = true;
        const AxisParSubject* latched = subject();
        if (latched == nullptr)
            return this->fail(Error::invalidSubject);
        if (!this->require(Check::sameAxis | Check::initialised | latched->checks) ||
            !takeParList(axis, fb.list_ticket))
            return endCall;
        if constexpr (isNamed<Instance>)
            copyName(axis.user().init_par.name);
        if (McNcaction(axis, latched->subject, latched->action, id) == Status::ok)
            return nextCall(Step::awaitAnswer);
        releaseParList(axis, fb.list_ticket);
        return endCall;
    }

    // The module name fills the whole field, without a terminator when it has twelve characters.
    void copyName(std::span<char> field) const
    {
        std::ranges::fill(field, '\0');
        const std::string_view name = textOf(fb.name_latched);
        std::ranges::copy(name.substr(0, std::min(name.size(), field.size())), field.begin());
    }

    // The copies in McObj follow the drive before anybody can see the result.
    Next awaitAnswer()
    {
        fb.Busy = true;
        const AxisParSubject* latched = subject();
        if (latched == nullptr)
            return this->fail(Error::invalidSubject);
        const bool isDone = observe(latched->done(axis)) == 1;
        const bool failed = !isDone && observe(latched->failed(axis)) == 1;
        if (!isDone && !failed)
            return endCall;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        if (const AfterWork work = isDone ? latched->onDone : latched->onError)
            work(*axis, axis.user());
        if (failed)
            return this->fail(latched->error);
        if constexpr (requires { fb.DataObjectIdent; })
            fb.DataObjectIdent = axis.user().init_par.ident;
        releaseParList(axis, fb.list_ticket);
        fb.Busy = false;
        return Step::done;
    }
};

// Stores the profile as it stands, header and sections, as the data of a cam data module.
enum class SaveCamProfileStep : u8 { idle, submit = 10, awaitAnswer = 20, done = 200, error = errorStep };

struct SaveCamProfile : Block<MC_QV_SaveCamProfileObj_typ, SaveCamProfileStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock;

    static constexpr u16 firstBadVersion = 10000;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute && start() ? latch() : endCall;
        case Step::submit: return submit();
        case Step::awaitAnswer: return awaitAnswer();
        case Step::done:
        case Step::error: return !fb.Execute || newEdge() ? Next{Step::idle} : endCall;
        }
        return endCall;
    }

    void afterSteps()
    {
        if (fb.step == idleStep) {
            fb.int_busy = false;
            fb.int_error_record = {};
            fb.int_ident = 0;
        }
        if (fb.int_ErrorID != Error::none) {
            fb.int_done = fb.int_busy = false;
            fb.int_ident = 0;
        }
        fb.Done = fb.int_done;
        fb.Busy = fb.int_busy;
        fb.ErrorRecord = fb.int_error_record;
        fb.DataObjectIdent = fb.int_ident;
    }

    void releaseOwnLocks() { releaseDataModuleRequest(fb.request_ticket); }

private:
    Next latch()
    {
        fb.int_error_record = {};
        fb.int_ident = 0;
        if (!isDataModuleRequestAvailable())
            return fail(Error::libraryInitFailed);
        copyText(fb.name_latched, textOf(fb.DataObjectName));
        if (fb.DataAddress == nullptr)
            return fail(Error::invalidDataAddress);
        fb.data_latched = fb.DataAddress;
        // A count that is out of range would have the manager store a module without a curve, or one that runs on
        // beyond the profile.
        if (fb.Version >= firstBadVersion || !fb.data_latched->hasValidCount())
            return fail(Error::invalidInput);
        fb.data_length = fb.data_latched->byteSize();
        fb.version_latched = fb.Version;
        fb.version_hex = static_cast<u16>(dec2hex(fb.Version));
        fb.int_busy = true;
        return Step::submit;
    }

    Next submit()
    {
        ParStructReq* request = takeDataModuleRequest(fb.request_ticket);
        if (request == nullptr)
            return endCall;
        *request = {.module_type = raw(DataModuleType::camData),
                    .hardware = ownHardware,
                    .version = fb.version_hex,
                    .length = fb.data_length,
                    .data = fb.data_latched.as<const void>()};
        copyText(request->name, textOf(fb.name_latched));
        if (submitDataModule(*request, id))
            return Step::awaitAnswer;
        releaseDataModuleRequest(fb.request_ticket);
        return endCall;
    }

    Next awaitAnswer()
    {
        const ParStructReq& request = dataModuleRequest();
        switch (dataModuleAnswer(request)) {
        case Answer::pending: return endCall;
        case Answer::failed:
            fb.int_error_record = errorRecordOf(
                {.par_id = ParId::none, .number = request.error_record.number, .info = request.error_record.info});
            releaseDataModuleRequest(fb.request_ticket);
            return fail(Error::seeErrorRecord);
        case Answer::done: break;
        }
        fb.int_ident = request.ident;
        releaseDataModuleRequest(fb.request_ticket);
        fb.int_busy = false;
        fb.int_done = true;
        // At once, so that Done never shows when Execute has fallen before the answer.
        return Step::done;
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_InitAxisPar(MC_QV_InitAxisPar_typ* instance)
{
    mc::callBlock<mc::AxisParameterSet<MC_QV_InitAxisPar_typ>>(*instance, FbId::qvInitAxisPar);
}

void vrd7::MC_QV_InitAxisSubjectPar(MC_QV_InitAxisSubjectPar_typ* instance)
{
    mc::callBlock<mc::AxisParameterSet<MC_QV_InitAxisSubjectPar_typ>>(*instance, FbId::qvInitAxisSubjectPar);
}

void vrd7::MC_QV_SaveAxisPar(MC_QV_SaveAxisPar_typ* instance)
{
    mc::callBlock<mc::AxisParameterSet<MC_QV_SaveAxisPar_typ>>(*instance, FbId::qvSaveAxisPar);
}

void vrd7::MC_QV_LoadAxisPar(MC_QV_LoadAxisPar_typ* instance)
{
    mc::callBlock<mc::AxisParameterSet<MC_QV_LoadAxisPar_typ>>(*instance, FbId::qvLoadAxisPar);
}

void vrd7::MC_QV_SaveCamProfileObj(MC_QV_SaveCamProfileObj_typ* instance)
{
    mc::callBlock<mc::SaveCamProfile>(*instance, FbId::qvSaveCamProfileObj);
}
