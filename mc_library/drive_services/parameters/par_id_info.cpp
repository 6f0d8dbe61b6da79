/*
 * Finds the data type and length of a drive parameter for the program. A start latches the ParID,
 * query() then calls GetParIDInfo() once per call for as long as it answers busy, and the findings
 * stay in the instance. After the steps, afterSteps() derives both outputs from Done, so they are
 * 0 while the query runs and after an error.
 */
#include "mc_library/core/module/mc_list.h"
#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/nc_action.h"
#include "mc_library/core/runtime/par_type.h"
#include "shared/transfer_records.h"

#include <vrd7/par_id.h>

namespace vrd7::mc {
namespace {

enum class ParIdInfoStep : u8 { idle, query = 10, done = 20, error = errorStep };

struct ParIdInfo : Block<MC_QV_GetParIDInfo_typ, ParIdInfoStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute && start() ? begin() : endCall;
        case Step::query: return query();
        case Step::done: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

    void afterSteps()
    {
        fb.DataType = fb.Done ? fb.type_found : u16{0};
        fb.DataLength = fb.Done ? fb.length_found : u16{0};
    }

private:
    Next begin()
    {
        if (library.p_nc_list == nullptr)
            return fail(Error::libraryInitFailed);
        if (fb.ParID == ParId::none)
            return fail(Error::invalidInput);
        fb.par_id_latched = fb.ParID;
        return accept(Step::query);
    }

    Next query()
    {
        fb.Busy = true;
        // The request is built anew in each call, but from the latched ParID, so a change of the
        // input cannot alter a running query.
        ParIdInfoRequest request{.par_id = fb.par_id_latched};
        const Status status = GetParIDInfo(*library.p_nc_list, request, id);
        if (status == Status::busy)
            return endCall;
        const ParTypeInfo info{request.type, request.length};
        // An answer of ok with an unknown type also ends in invalidInput.
        if (status != Status::ok || !info.isKnown())
            return fail(Error::invalidInput);
        fb.type_found = info.dataType();
        fb.length_found = info.length;
        return finish(Step::done);
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_GetParIDInfo(MC_QV_GetParIDInfo_typ* instance)
{
    mc::callBlock<mc::ParIdInfo>(*instance, FbId::qvGetParIdInfo);
}
