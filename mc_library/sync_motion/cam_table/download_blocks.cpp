/*
 * Three PLC blocks download a cam profile into a slot of the channel's cam table and then note in
 * that slot what it holds. Each is a step machine: idle latches the inputs, send submits a data
 * transfer, awaitTransfer waits for the answer, and done or error shows the result. A step that
 * has to wait returns endCall and is entered again later, so it works on what idle has latched.
 * The select block has the table choose the slot; the two DownloadCam blocks write to the slot
 * that the caller names.
 */
#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/data_transfer.h"
#include "shared/text.h"

#include <vrd7/cam_table.h>

namespace vrd7::mc {
namespace {

bool fitsCamTable(std::span<const char> name)
{
    return !textOf(name).empty() && textOf(name).size() <= CamTableSlot::longestName;
}

enum class DownloadStep : u8 { idle, send, awaitTransfer, done, error = errorStep };

struct CamTableSelect : Block<MC_CamTableSelect_typ, DownloadStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute && start() ? takeInputs() : endCall;
        case Step::send: return send();
        case Step::awaitTransfer: return awaitTransfer();
        case Step::done: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

    // Clears the ID after whatever step has run, so an error or a new start cannot leave the last
    // slot number showing without Done.
    void afterSteps()
    {
        if (!fb.Done)
            fb.CamTableID = 0;
    }

    void releaseOwnLocks()
    {
        if (axis)
            table().release(&fb);
    }

private:
    CamTable& table() const { return axis.channel().cam_table; }

    Next takeInputs()
    {
        fb.master_copy = fb.Master;
        fb.periodic = fb.Periodic;
        copyText(fb.name, textOf(fb.CamTable));
        return Step::send;
    }

    Next send()
    {
        fb.Busy = true;
        if (!require(Check::sameAxis | Check::initialised))
            return endCall;
        if (!fitsCamTable(fb.name))
            return fail(Error::noCamName);
        DataTransfer transfer{axis, fb.transfer_ticket};
        if (!transfer)
            return endCall;
        // The slot is chosen only once the transfer is ours, so an instance that waits for the
        // transfer takes no slot meanwhile. The address of `fb` names the holder, and release() is
        // given the same one.
        const std::optional<u16> entry = table().select(textOf(fb.name), fb.periodic, &fb);
        if (!entry)
            return fail(Error::camDownloadFailed);
        transfer.record().index = *entry;
        transfer.useDataObject(textOf(fb.name));
        if (transfer.submit(ncCAM_DATA, ncDOWNLOAD, id))
            return nextCall(Step::awaitTransfer);
        // Nothing was submitted, so the slot goes back, and the next call, still in this step,
        // selects again.
        table().release(&fb);
        return endCall;
    }

    Next awaitTransfer()
    {
        fb.Busy = true;
        if (!require(Check::sameAxis))
            return endCall;
        switch (transferAnswer(axis)) {
        case Answer::pending: return endCall;
        case Answer::failed: return fail(Error::camDownloadFailed);
        case Answer::done: break;
        }
        // The index stands in the transfer's record, so it is read before releaseTransfer() gives
        // the transfer up.
        fb.CamTableID = static_cast<u8>(axis->datbl_rec.index);
        // MC_CamIn takes `periodic` from the slot, so it is written only after the transfer has
        // succeeded.
        table()[fb.CamTableID].holdObject(textOf(fb.name), fb.periodic);
        table().release(&fb);
        releaseTransfer(axis, fb.transfer_ticket);
        report(TraceEvent::blockDone);
        return finish(Step::done);
    }
};

// Each latches where the profile comes from and where it goes.
Error takeSource(MC_QV_DownloadCamProfileObj_typ& fb)
{
    copyText(fb.name, textOf(fb.DataObjectName));
    fb.cam_table_id = fb.CamTableID;
    return fitsCamTable(fb.name) ? Error::none : Error::noCamName;
}

Error takeSource(MC_QV_DownloadCamProfileData_typ& fb)
{
    constexpr u16 idBits = 0x7FFF;
    // Only the pointer is latched. The caller's profile is read again for its count and size in
    // send() and for its periods after the transfer, so it must stay in place and unchanged until
    // the block is done.
    fb.profile = fb.DataAddress;
    // Drops the top bit ahead of the range check in takeInputs(): 0x8005 selects slot 5.
    fb.cam_table_id = fb.CamTableID & idBits;
    return fb.profile != nullptr ? Error::none : Error::invalidDataAddress;
}

// One body for both sources: the overloads of takeSource() latch the input, and `fromMemory`
// settles at compile time whether the profile's memory or a data object's name is sent.
template <typename Instance>
struct DownloadCam : Block<Instance, DownloadStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    using Base = Block<Instance, DownloadStep>;
    using Base::axis, Base::endCall, Base::fail, Base::fb, Base::require;
    using typename Base::Step, typename Base::Next;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute && latchAxis() ? takeInputs() : endCall;
        case Step::send: return send();
        case Step::awaitTransfer: return awaitTransfer();
        case Step::done: return this->holdResult();
        case Step::error: return this->holdError();
        }
        return endCall;
    }

private:
    static constexpr bool fromMemory = std::is_same_v<Instance, MC_QV_DownloadCamProfileData_typ>;

    // An invalid axis shows as an error, but leaves the block idle: it starts as soon as the reference is good.
    bool latchAxis()
    {
        fb.int_ErrorID = axisValid(fb.Axis, fb.axis_latched);
        return fb.int_ErrorID == Error::none && this->start();
    }

    // takeSource() has already refused a null profile, so the pointer can be followed here.
    bool hasValidCount() const
    {
        if constexpr (fromMemory)
            return fb.profile->hasValidCount();
        return true;
    }

    Next takeInputs()
    {
        if (const Error error = takeSource(fb); error != Error::none)
            return fail(error);
        if (!CamTable::isValidId(fb.cam_table_id))
            return fail(Error::invalidDataObjectIndex);
        fb.periodic = fb.Periodic;
        return Step::send;
    }

    Next send()
    {
        fb.Busy = true;
        // Asked in every call that waits here, as the length to be sent follows from it.
        if (!hasValidCount())
            return fail(Error::invalidCamPolynomialCount);
        if (!require(Check::sameAxis | Check::initialised))
            return endCall;
        DataTransfer transfer{axis, fb.transfer_ticket};
        if (!transfer)
            return endCall;
        transfer.record().index = fb.cam_table_id;
        if constexpr (fromMemory)
            transfer.useMemory(fb.profile, fb.profile->byteSize());
        else
            transfer.useDataObject(textOf(fb.name));
        return transfer.submit(ncCAM_DATA, ncDOWNLOAD, this->id) ? nextCall(Step::awaitTransfer) : endCall;
    }

    Next awaitTransfer()
    {
        fb.Busy = true;
        if (!require(Check::sameAxis))
            return endCall;
        // The slot is known from the inputs, so unlike in CamTableSelect nothing has to be read
        // back from the transfer's record.
        const Answer answer = pollTransfer(axis, fb.transfer_ticket);
        if (answer != Answer::done)
            return answer == Answer::failed ? fail(Error::camDownloadFailed) : endCall;
        CamTableSlot& slot = axis.channel().cam_table[fb.cam_table_id];
        if constexpr (fromMemory)
            slot.holdProfile({fb.profile->master_period, fb.profile->slave_period}, fb.periodic);
        else
            slot.holdObject(textOf(fb.name), fb.periodic);
        this->report(TraceEvent::blockDone);
        return this->finish(Step::done);
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_CamTableSelect(MC_CamTableSelect_typ* instance)
{
    mc::callBlock<mc::CamTableSelect>(*instance, FbId::camTableSelect);
}

void vrd7::MC_QV_DownloadCamProfileObj(MC_QV_DownloadCamProfileObj_typ* instance)
{
    mc::callBlock<mc::DownloadCam<MC_QV_DownloadCamProfileObj_typ>>(*instance, FbId::qvDownloadCamProfileObj);
}

void vrd7::MC_QV_DownloadCamProfileData(MC_QV_DownloadCamProfileData_typ* instance)
{
    mc::callBlock<mc::DownloadCam<MC_QV_DownloadCamProfileData_typ>>(*instance, FbId::qvDownloadCamProfileData);
}
