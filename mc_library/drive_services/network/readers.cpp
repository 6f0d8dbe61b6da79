// The blocks that show on the controller what the drives send each other.
#include "mc_library/drive_services/network/master_link.h"
#include "mc_library/drive_services/network/sent_values.h"

#include <vrd7/network_coupling.h>

#include <cstring>

namespace vrd7::mc {
namespace {

constexpr u8 readStep = 9;

enum class ReceiveMode : u8 { raw, position };

enum class ReadCyclicPositionStep : u8 { idle, link = firstLinkStep, read = readStep, error = errorStep };

struct ReadCyclicPosition : Block<MC_QV_ReadCyclicPosition_typ, ReadCyclicPositionStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::beforeSteps;

    Next run(Step step)
    {
        if (isLinkStep(step))
            return link();
        switch (step) {
        case Step::idle: return fb.Enable && begin() ? Step::link : endCall;
        case Step::read: return fb.Enable ? read() : Step::idle;
        case Step::error: return holdError();
        default: break;
        }
        return endCall;
    }

private:
    bool begin()
    {
        if (!start())
            return false;
        fb.par_id_latched = fb.ParID;
        if (axis.isOnCan()) {
            fail(Error::notAvailableOnCan);
            return false;
        }
        fb.Busy = true;
        return require(initDone(axis));
    }

    Next link()
    {
        const auto answer = runLink(*this, {.master = fb.axis_latched, .parId = fb.par_id_latched, .sendOnly = true});
        if (answer.result == LinkResult::done)
            beginPeriodView(axis, periodView());
        return afterLink(answer, Step::read);
    }

    Next read()
    {
        if (!require(Check::sameAxis | Check::sendingPosition))
            return endCall;
        fb.Busy = true;
        // The check before the steps spares a block that begins in this call, and what the area holds then is stale.
        if (!checkNWStatus())
            return endCall;
        // The last position stays while the axis is being homed.
        if (axis->pos_hold)
            return endCall;
        const std::optional<SentValue> sent = readSentValue(axis, fb.send_idx);
        if (!sent)
            return fail(Error::invalidInput);
        fb.raw_position = sent->integer;
        fb.raw_fraction = sent->fraction;
        const std::optional<UserPosition> position = toUserPosition(axis, *sent, periodView());
        if (!position)
            return fail(Error::invalidInput);
        fb.Position = position->integer;
        fb.PositionFraction = position->fraction;
        fb.Valid = true;
        return endCall;
    }

    PeriodView periodView() { return {fb.period_offset, fb.restart_mark}; }
};

enum class ReceiveStep : u8 { idle, read = readStep, error = errorStep };

struct ReceiveParIdOnPlc : Block<MC_QV_ReceiveParIDOnPLC_typ, ReceiveStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::beforeSteps;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Enable && start() ? begin() : endCall;
        case Step::read: return fb.Enable ? read() : Step::idle;
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    Next begin()
    {
        if (axis.isOnCan())
            return fail(Error::notAvailableOnCan);
        if (fb.ParID == ParId::none && fb.Channel == 0)
            return fail(Error::invalidInput);
        fb.par_id_latched = fb.ParID;
        fb.Busy = true;
        if (!require(initDone(axis)))
            return endCall;
        if (fb.Mode > raw(ReceiveMode::position) || fb.Channel > sendChannelCount)
            return fail(Error::invalidInput);
        const u8 channel = fb.Channel != 0 ? fb.Channel : FindMasterSendChannel(axis, fb.par_id_latched);
        if (channel == 0)
            return fail(Error::invalidInput);
        fb.send_idx = channel - 1;
        fb.mode_latched = fb.Mode;
        beginPeriodView(axis, periodView());
        return accept(Step::read);
    }

    Next read()
    {
        if (!require(Check::sameAxis))
            return endCall;
        fb.Busy = true;
        if (!checkNWStatus())
            return endCall;
        const std::optional<SentValue> sent = readSentValue(axis, fb.send_idx);
        if (!sent)
            return fail(Error::invalidInput);
        fb.raw_position = sent->integer;
        fb.raw_fraction = sent->fraction;
        if (ReceiveMode{fb.mode_latched} == ReceiveMode::raw) {
            fb.Value = sent->integer;
            fb.ValueFraction = sent->fraction;
        } else {
            const std::optional<UserPosition> position = toUserPosition(axis, *sent, periodView());
            if (!position)
                return fail(Error::invalidInput);
            fb.Value = position->integer;
            fb.ValueFraction = position->fraction;
        }
        fb.Valid = true;
        return endCall;
    }

    PeriodView periodView() { return {fb.period_offset, fb.restart_mark}; }
};

enum class TransferInfoStep : u8 { idle, collect = 10, done = 20, error = errorStep };

struct GetParIdTransferInfo : Block<MC_QV_GetParIDTransferInfo_typ, TransferInfoStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock; // it only reads the library's records

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: clearInfo(); return fb.Execute && start() ? accept(Step::collect) : endCall;
        case Step::collect: return collect();
        case Step::done: return holdResult();
        case Step::error: return newEdge() ? Next{Step::idle} : holdError();
        }
        return endCall;
    }

private:
    void clearInfo()
    {
        fb.FreeSendChannels = fb.FreeReceiveChannels = 0;
        std::memset(fb.reserved0, 0, sizeof fb.reserved0);
        std::memset(fb.SendInfo, 0, sizeof fb.SendInfo);
        std::memset(fb.reserved1, 0, sizeof fb.reserved1);
        std::memset(fb.ReceiveInfo, 0, sizeof fb.ReceiveInfo);
    }

    Next collect()
    {
        fb.Busy = true;
        if (!require(initDone(axis)))
            return endCall;
        // Both or neither, so that no one waits for the other's lock.
        const bool locked =
            axis.lockPositionSend().retake(fb.send_ticket) && axis.lockPositionReceive().retake(fb.receive_ticket);
        if (locked) {
            showSendChannels();
            showReceiveChannels();
        }
        releaseLocks();
        return locked ? finish(Step::done) : endCall;
    }

    void showSendChannels()
    {
        u8 used = 0;
        for (u8 index = 0; index < sendChannelCount; ++index) {
            MC_QV_SendChannelInfo_typ& info = fb.SendInfo[index];
            if (axis.isOnCan()) {
                const CanMasterSendEntry& entry = canSendEntries(axis)[index];
                info = {.Used = entry.parId != ParId::none, .ParID = entry.parId};
            } else {
                const PosSendEntry& entry = axis.channel().pos_send[index];
                info = {.Used = entry.state, .ParID = entry.parId, .Fixed = entry.fixed};
            }
            if (info.Used)
                ++used;
        }
        fb.FreeSendChannels = static_cast<u8>(sendChannelCount - used);
    }

    void showReceiveChannels()
    {
        u8 used = 0;
        for (u8 index = 0; index < receiveChannelCount; ++index) {
            const PosReceiveEntry& entry = axis.channel().pos_receive[index];
            if (!entry.state)
                continue;
            ++used;
            MC_QV_ReceiveChannelInfo_typ& info = fb.ReceiveInfo[index];
            info = {.Used = true, .ParID = entry.parId, .Fixed = entry.fixed, .Option = entry.option};
            if (entry.parId == ParId::none) {
                info.Node = entry.station;
                info.BitOffset = entry.bitOffset;
                info.DataType = entry.dataType;
            } else if (entry.master != nullptr) {
                const UserRecordHeader& sender = entry.master->header;
                info.Master = entry.master;
                info.Node = static_cast<u8>(sender.node_nr);
                std::memcpy(info.MasterName, sender.name, sizeof info.MasterName);
                info.MasterChannel = static_cast<u8>(entry.sendIdx + 1);
                info.MasterIfKind = raw(sender.if_kind);
                info.MasterIfIndex = sender.if_idx;
            }
        }
        fb.FreeReceiveChannels = static_cast<u8>(receiveChannelCount - used);
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_ReadCyclicPosition(MC_QV_ReadCyclicPosition_typ* instance)
{
    mc::callBlock<mc::ReadCyclicPosition>(*instance, FbId::qvReadCyclicPosition);
}

void vrd7::MC_QV_ReceiveParIDOnPLC(MC_QV_ReceiveParIDOnPLC_typ* instance)
{
    mc::callBlock<mc::ReceiveParIdOnPlc>(*instance, FbId::qvReceiveParIdOnPLC);
}

void vrd7::MC_QV_GetParIDTransferInfo(MC_QV_GetParIDTransferInfo_typ* instance)
{
    mc::callBlock<mc::GetParIdTransferInfo>(*instance, FbId::qvGetParIdTransferInfo);
}
