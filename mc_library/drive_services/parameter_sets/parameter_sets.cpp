#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/data_transfer.h"
#include "mc_library/core/runtime/list_transaction.h"
#include "shared/hand_over.h"
#include "shared/text.h"

#include <vrd7/parameter_sets.h>

namespace vrd7::mc {
namespace {

enum class SetStep : u8 { idle, submit, awaitAnswer, done, error = errorStep };

// What the five blocks share: latch the input, submit one action, wait for its answer. B says what each of these is.
template <typename B, typename Instance>
struct InitParTabList : Block<Instance, SetStep> {
    using Base = Block<Instance, SetStep>;
    using Base::Base, Base::fb, Base::axis, Base::endCall;
    using typename Base::Step, typename Base::Next;
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    Next run(Step step)
    {
        B& block = static_cast<B&>(*this);
        switch (step) {
        case Step::idle: return fb.Execute && this->start() ? block.latchInput() : endCall;
        case Step::submit: return block.maySubmit() ? block.submit() : endCall;
        case Step::awaitAnswer: return this->require(Check::sameAxis) ? block.awaitAnswer() : endCall;
        case Step::done: return this->holdResult();
        case Step::error: return this->holdError();
        }
        return endCall;
    }

    Next latchInput()
    {
        if (fb.DataAddress == nullptr)
            return this->fail(Error::invalidDataAddress);
        fb.data_latched = fb.DataAddress;
        return Step::submit;
    }

    bool maySubmit()
    {
        fb.Busy = true;
        return this->require(Check::sameAxis | Check::initialised);
    }

    static Next awaitIf(bool accepted) { return accepted ? nextCall(Step::awaitAnswer) : endCall; }

    // The last step runs at once, so Done never shows when Execute has fallen.
    Next conclude(Answer answer, Error failure)
    {
        fb.Busy = answer == Answer::pending;
        if (answer == Answer::failed)
            return this->fail(failure);
        return fb.Busy ? endCall : Step::done;
    }
};

struct ProgramsList : InitParTabList<ProgramsList, MC_QV_InitParList_typ> {
    bool reads() const { return id == FbId::qvReadParList; }

    Next submit()
    {
        ListTransaction list{axis, fb.list_ticket};
        return awaitIf(list && list.sendProgramsList(*fb.data_latched, reads() ? ncGET_PAR : ncINIT, id));
    }

    Next awaitAnswer()
    {
        const ListOutcome outcome = pollList(axis, fb.list_ticket);
        const Answer answer = outcome == ListOutcome::pending ? Answer::pending
                              : outcome == ListOutcome::done  ? Answer::done
                                                              : Answer::failed;
        return conclude(answer, reads() ? Error::invalidInput : Error::parListInitFailed);
    }
};

struct ParTable : InitParTabList<ParTable, MC_QV_InitParTabObj_typ> {
    Next latchInput()
    {
        if (fb.DataObjectName[0] == '\0')
            return fail(Error::noDataObjectName);
        copyText(fb.name_latched, textOf(fb.DataObjectName));
        return Step::submit;
    }

    Next submit()
    {
        DataTransfer transfer{axis, fb.transfer_ticket};
        if (!transfer)
            return endCall;
        transfer.useDataObject(textOf(fb.name_latched));
        return awaitIf(transfer.submit(ncXML_PARAMETERS, ncDOWNLOAD, id));
    }

    Next awaitAnswer()
    {
        // A finished transfer shows a count, even of a table without parameters.
        if (transferAnswer(axis) == Answer::done && axis->datbl_rec.sent_length == 0)
            axis->datbl_rec.sent_length = 1;
        return conclude(pollTransfer(axis, fb.transfer_ticket), Error::parTableDownloadFailed);
    }
};

template <typename B, typename Instance>
struct SequenceBlock : InitParTabList<B, Instance> {
    using InitParTabList<B, Instance>::InitParTabList;
    using Block<Instance, SetStep>::fb;
    using Block<Instance, SetStep>::axis;

    // A change to another valid axis is noticed only once the action has been submitted.
    bool maySubmit() { return this->require(CheckResult{axisValid(fb.Axis, fb.axis_latched)}) && this->awaitInit(); }

    // False when the record names no place of the drive.
    bool takeRecord(datbl_user& record)
    {
        record = *fb.data_latched;
        record.clearResults();
        record.flags = 0;
        if (record.index < 1 || record.index > std::size(axis.channel().par_sequ_len))
            return false;
        fb.sequence_idx = static_cast<u8>(record.index - 1);
        return true;
    }

    u16& storedEntries() const
    {
        const std::span lengths{axis.channel().par_sequ_len};
        return lengths[fb.sequence_idx % lengths.size()];
    }
};

struct DownloadSequence : SequenceBlock<DownloadSequence, MC_QV_DownloadParSequ_typ> {
    void afterSteps() { fb.int_done = fb.Done; }

    Next submit()
    {
        DataTransfer transfer{axis, fb.transfer_ticket};
        if (!transfer)
            return endCall;
        if (takeRecord(transfer.record()))
            return awaitIf(transfer.submit(ncPARAMETER_SEQUENCE, ncDOWNLOAD, id));
        transfer.record().error = 1;
        return fail(Error::invalidDataObjectIndex);
    }

    Next awaitAnswer()
    {
        constexpr u32 entryBytes = 6;
        Answer answer = transferAnswer(axis);
        if (answer == Answer::done) {
            if (const LockGuard record{axis->lockMcObj}) {
                storedEntries() = static_cast<u16>(axis->datbl_rec.sent_length / entryBytes);
                releaseTransfer(axis, fb.transfer_ticket);
            } else {
                answer = Answer::pending;
            }
        }
        return conclude(answer, Error::parSequenceDownloadFailed);
    }
};

struct InitSequence : SequenceBlock<InitSequence, MC_QV_InitParSequ_typ> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::beforeSteps;

    Next submit()
    {
        DataTransfer transfer{axis, fb.transfer_ticket};
        if (!transfer)
            return endCall;
        if (!takeRecord(transfer.record()) || storedEntries() == 0)
            return fail(Error::invalidDataObjectIndex);
        transfer.record().element_format = 0;
        return awaitIf(transfer.submit(ncPARAMETER_SEQUENCE, ncINIT, id));
    }

    Next awaitAnswer()
    {
        const Answer answer = observe(axis->datbl_rec.initialised) != 0 ? Answer::done : transferAnswer(axis);
        if (answer == Answer::done)
            releaseTransfer(axis, fb.transfer_ticket);
        return conclude(answer, Error::parSequenceInitFailed);
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_InitParList(MC_QV_InitParList_typ* instance)
{
    mc::callBlock<mc::ProgramsList>(*instance, FbId::qvInitParList);
}

void vrd7::MC_QV_ReadParList(MC_QV_ReadParList_typ* instance)
{
    mc::callBlock<mc::ProgramsList>(*instance, FbId::qvReadParList);
}

void vrd7::MC_QV_InitParTabObj(MC_QV_InitParTabObj_typ* instance)
{
    mc::callBlock<mc::ParTable>(*instance, FbId::qvInitParTabObj);
}

void vrd7::MC_QV_DownloadParSequ(MC_QV_DownloadParSequ_typ* instance)
{
    mc::callBlock<mc::DownloadSequence>(*instance, FbId::qvDownloadParSequ);
}

void vrd7::MC_QV_InitParSequ(MC_QV_InitParSequ_typ* instance)
{
    mc::callBlock<mc::InitSequence>(*instance, FbId::qvInitParSequ);
}
