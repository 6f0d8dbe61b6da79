#include "mc_library/drive_services/parameters/par_id_access.h"

#include "mc_library/core/runtime/list_transaction.h"
#include "mc_library/core/runtime/nc_action.h"
#include "mc_library/core/runtime/par_type.h"
#include "shared/hand_over.h"

#include <vrd7/par_id.h>

namespace vrd7::mc {
namespace {

enum class ParIdAccessStep : u8 { idle, send = 2, awaitAnswer, done = 200, error = errorStep };

struct ParIdAccess : Block<ParIdAccessRec, ParIdAccessStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock; // a lost drive is entered as an error here

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return begin();
        case Step::send: return newEdge() ? Step::idle : send();
        case Step::awaitAnswer: return awaitAnswer();
        case Step::done: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    bool writes() const { return isAnyOf(id, FbId::qvWriteParId, FbId::qvWriteParIdText); }
    bool asText() const { return isAnyOf(id, FbId::qvReadParIdText, FbId::qvWriteParIdText); }
    bool checksType() const { return isAnyOf(id, FbId::qvReadParId, FbId::qvWriteParId); }

    Next begin()
    {
        if (id == FbId::qvReadParIdText)
            std::memset(fb.DataText.data(), 0, fb.DataText.size());
        if (!fb.Execute || !start())
            return endCall;
        if (!asText() && fb.DataAddress == nullptr)
            return fail(Error::invalidDataAddress);
        fb.par_id_latched = id == FbId::qvReadAutPosition ? axis.parIds().autSetPosition : fb.ParID;
        fb.address_latched = fb.DataAddress;
        fb.type_latched = fb.DataType;
        return Step::send;
    }

    bool keepWorking()
    {
        fb.Busy = true;
        return require(Check::sameAxis) &&
               require(CheckResult{isNetworkLost() ? Error::communicationLost : Error::none});
    }

    // An axis whose initialisation has failed is served too, so that the cause can be looked for.
    Next send()
    {
        if (!keepWorking())
            return endCall;
        if (observe(axis.channel().cyc_state) == ChannelState::failed)
            return fail(Error::libraryInitFailed);
        const bool plainRead = isAnyOf(id, FbId::qvReadParId, FbId::qvReadParIdText);
        if (!observe(axis->init_done) || !observe(axis.channel().cyc_ready) ||
            !takeParList(axis, fb.list_ticket, plainRead ? DuringSetup::goAhead : DuringSetup::wait))
            return endCall;
        if (checksType()) {
            const std::optional<ParTypeInfo> type = queryParType(axis, fb.par_id_latched);
            if (!type)
                return tryAgain();
            if (!type->matches(fb.type_latched))
                return fail(Error::wrongDataType);
        }
        return request() ? Step::awaitAnswer : tryAgain();
    }

    bool request()
    {
        if (id == FbId::qvWriteParIdText)
            std::memcpy(axis.user().service.text, fb.DataText.data(), sizeof(AxisService::text));
        const u16 action = (writes() ? ncSET_PAR : ncGET_PAR) | (asText() ? ncAS_TEXT : 0);
        return requestParameter(axis, action, fb.par_id_latched, fb.address_latched.as<void>(), id);
    }

    Next tryAgain()
    {
        releaseParList(axis, fb.list_ticket);
        return endCall;
    }

    Next awaitAnswer()
    {
        if (!keepWorking())
            return endCall;
        switch (parameterAnswer(axis, fb.par_id_latched)) {
        case Answer::pending: return endCall;
        case Answer::failed: return fail(Error::driveError);
        case Answer::done: break;
        }
        if (id == FbId::qvReadParIdText)
            std::memcpy(fb.DataText.data(), axis.user().service.text, sizeof(AxisService::text));
        releaseParList(axis, fb.list_ticket);
        return finish(Step::done);
    }
};

} // namespace

void ReadWriteParID(ParIdAccessRec& access, FbId id)
{
    callBlock<ParIdAccess>(access, id);
}

} // namespace vrd7::mc

void vrd7::MC_QV_ReadParID(MC_QV_ReadParID_typ* instance)
{
    mc::accessParId<FbId::qvReadParId>(*instance);
}

void vrd7::MC_QV_WriteParID(MC_QV_WriteParID_typ* instance)
{
    mc::accessParId<FbId::qvWriteParId>(*instance);
}

void vrd7::MC_QV_ReadParIDText(MC_QV_ReadParIDText_typ* instance)
{
    mc::accessParId<FbId::qvReadParIdText>(*instance);
}

void vrd7::MC_QV_WriteParIDText(MC_QV_WriteParIDText_typ* instance)
{
    mc::accessParId<FbId::qvWriteParIdText>(*instance);
}
