#include "mc_library/drive_services/network/master_link.h"

#include <vrd7/network_coupling.h>

namespace vrd7::mc {
namespace {

constexpr u8 highestInterpolationMode = 4;

enum class SetupStep : u8 { idle, send = firstLinkStep, done = lastLinkStep + 1, findChannel, error = errorStep };

template <typename Record>
struct SetupBlock : Block<Record, SetupStep> {
    using Base = Block<Record, SetupStep>;
    using Base::Base;
    using typename Base::Step, typename Base::Next;

    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    // Where a block begins that only receives.
    static constexpr Step receive = LinkSteps::in<Step>(LinkState::receive);

    Next succeed()
    {
        this->report(TraceEvent::blockDone);
        return this->finish(Step::done);
    }

    Next hold(Step step) { return step == Step::done ? this->holdResult() : this->holdError(); }
};

struct InitMasterParIdTransfer : SetupBlock<MC_QV_InitMasterParIDTransfer_typ> {
    Next run(Step step)
    {
        if (step == Step::idle)
            return fb.Execute && begin() ? Step::send : endCall;
        return isLinkStep(step) ? link() : hold(step);
    }

    void afterSteps() { fb.SlaveParID = fb.Done ? fb.int_slave_par_id : ParId::none; }

private:
    bool begin()
    {
        if (!start() || !latchMaster(fb.Master))
            return false;
        fb.master_par_id_latched = fb.MasterParID;
        return require(CheckResult{axesLinkable(fb.Master, fb.Slave) ? Error::none : Error::invalidAxis});
    }

    Next link()
    {
        fb.Busy = true;
        if (!require(PairCheck::sameMaster | PairCheck::sameSlave | PairCheck::masterInitialised |
                     PairCheck::slaveInitialised))
            return waitInLink(*this);
        // The choice of the channel must not change under a request that waits for the drive.
        if (fb.step == firstLinkStep)
            fb.channel_latched = fb.Channel;
        const auto answer = runLink(*this, {.master = fb.master_latched,
                                            .slave = fb.axis_latched,
                                            .parId = fb.master_par_id_latched,
                                            .recvChReq = fb.channel_latched});
        if (!isAnyOf(answer.result, LinkResult::done, LinkResult::sameChannel))
            return afterLink(answer, Step::done);
        fb.int_slave_par_id = linkedParId(*this);
        return succeed();
    }
};

struct InitSendParId : SetupBlock<MC_QV_InitSendParID_typ> {
    Next run(Step step)
    {
        if (step == Step::idle)
            return fb.Execute && start() ? begin() : endCall;
        return isLinkStep(step) ? send() : hold(step);
    }

    void afterSteps() { fb.SendChannel = fb.Done ? fb.send_idx + 1 : 0; }

private:
    Next begin()
    {
        if (fb.ParID == ParId::none)
            return fail(Error::invalidInput);
        fb.par_id_latched = fb.ParID;
        fb.channel_latched = fb.Channel;
        return Step::send;
    }

    Next send()
    {
        fb.Busy = true;
        if (fb.step == firstLinkStep && !require(initDone(axis)))
            return endCall;
        const auto answer = runLink(
            *this,
            {.master = fb.axis_latched, .parId = fb.par_id_latched, .sendChReq = fb.channel_latched, .sendOnly = true});
        return answer.result == LinkResult::done ? succeed() : afterLink(answer, Step::done);
    }
};

struct InitReceiveParId : SetupBlock<MC_QV_InitReceiveParID_typ> {
    // The frame knows no master that may be outside the library.
    void beforeSteps() { master = AxisView::of(fb.sender_latched); }

    Next run(Step step)
    {
        if (step == Step::idle)
            return fb.Execute && start() ? begin() : endCall;
        if (step == Step::findChannel)
            return newEdge() ? Step::idle : findChannel();
        return isLinkStep(step) ? linkReceiver() : hold(step);
    }

    void afterSteps() { fb.ReceiveParID = fb.Done ? receivedParId(fb.receive_idx) : ParId::none; }

private:
    Next begin()
    {
        latchSender(nullptr);
        if ((fb.ParID == ParId::none && fb.MasterChannel == 0) || fb.Mode > highestInterpolationMode)
            return fail(Error::invalidInput);
        fb.par_id_latched = fb.ParID;
        fb.mode_latched = fb.Mode;
        fb.channel_latched = fb.Channel;
        fb.master_channel = fb.MasterChannel;
        return Step::findChannel;
    }

    Next findChannel()
    {
        fb.Busy = true;
        if (!require(initDone(axis)) || !require(CheckResult{checkSender()}))
            return endCall;
        latchSender(fb.Master);
        if (fb.master_channel == 0 && master)
            fb.master_channel = FindMasterSendChannel(master, fb.par_id_latched);
        return fb.master_channel != 0 ? receive : fail(Error::invalidInput);
    }

    Error checkSender() const
    {
        if (const Error error = checkBinding(fb.Master); error != Error::none)
            return error;
        return fb.Master->header.nc_obj->mc_disabled != 0 ? Error::none : axisValid(fb.Master, nullptr);
    }

    void latchSender(AxisRef sender)
    {
        fb.sender_latched = sender;
        master = AxisView::of(sender);
    }

    Next linkReceiver()
    {
        const auto answer = runLink(*this, {.master = fb.sender_latched,
                                            .slave = fb.axis_latched,
                                            .parId = fb.par_id_latched,
                                            .sendChReq = fb.master_channel,
                                            .recvChReq = fb.channel_latched,
                                            .receiveOnly = true,
                                            .recvOption = fb.mode_latched});
        if (answer.result == LinkResult::sameChannel)
            return fail(Error::invalidInput);
        return answer.result == LinkResult::done ? succeed() : answer.wait;
    }
};

struct InitReceiveNetworkData : SetupBlock<MC_QV_InitReceiveNetworkData_typ> {
    Next run(Step step)
    {
        if (step == Step::idle)
            return fb.Execute && start() ? begin() : endCall;
        if (step == receive && newEdge())
            return Step::idle;
        return isLinkStep(step) ? receiveData() : hold(step);
    }

    void afterSteps() { fb.ReceiveParID = fb.Done ? receivedParId(fb.receive_idx) : ParId::none; }

private:
    Next begin()
    {
        fb.station_latched = fb.Station;
        fb.bit_offset_latched = fb.BitOffset;
        fb.data_type_latched = fb.DataType;
        fb.mode_latched = fb.Mode;
        fb.channel_latched = fb.Channel;
        return receive;
    }

    Next receiveData()
    {
        fb.Busy = true;
        if (fb.step == raw(receive) && !require(initDone(axis)))
            return endCall;
        const NetDataRecvReq request{.axis = fb.axis_latched,
                                     .station = fb.station_latched,
                                     .bitOffset = fb.bit_offset_latched,
                                     .dataType = fb.data_type_latched,
                                     .mode = fb.mode_latched,
                                     .recvChReq = fb.channel_latched};
        const auto answer = receiveDataPoint(*this, request);
        return answer.result == LinkResult::done ? succeed() : answer.wait;
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_InitMasterParIDTransfer(MC_QV_InitMasterParIDTransfer_typ* instance)
{
    mc::callBlock<mc::InitMasterParIdTransfer>(*instance, FbId::qvInitMasterParIdTransfer);
}

void vrd7::MC_QV_InitSendParID(MC_QV_InitSendParID_typ* instance)
{
    mc::callBlock<mc::InitSendParId>(*instance, FbId::qvInitSendParId);
}

void vrd7::MC_QV_InitReceiveParID(MC_QV_InitReceiveParID_typ* instance)
{
    mc::callBlock<mc::InitReceiveParId>(*instance, FbId::qvInitReceiveParId);
}

void vrd7::MC_QV_InitReceiveNetworkData(MC_QV_InitReceiveNetworkData_typ* instance)
{
    mc::callBlock<mc::InitReceiveNetworkData>(*instance, FbId::qvInitReceiveNetworkData);
}
