// Calls the set-up engines as a block would, for any FB id and any items.
#pragma once

#include "mc_library/core/cyclic/setup.h"
#include "tests/support/mc_machine.h"

namespace vrd7::host {

using mc::CyclicReadItem;
using mc::CyclicWriteItem;
using mc::ReadMode;
using mc::SetupOutcome;
using mc::SetupResult;
using testing::ElementsAre;
using testing::IsEmpty;

// Parameters of each size that the drive model only stores.
inline constexpr ParId bytePars[] = {ParId::encoder1Type, ParId::monitorSlot, ParId::autStateIndex,
                                     ParId::autEventIndex, ParId::autStateIndexVirtual};
// ParIDs that follow one another from dioInputs on, so tests get as many distinct two-byte values
// as they need; wordPar(15) is the sixteenth.
constexpr ParId wordPar(unsigned index)
{
    return offsetParId(ParId::dioInputs, index);
}
inline constexpr ParId realPars[] = {ParId::speedGain,         ParId::speedIntegralTime, ParId::predictionTime,
                                     ParId::maxAccelTorquePos, ParId::maxAccelTorqueNeg, ParId::maxDecelTorquePos};

// Keeps between calls what a block would keep in its instance: the two tickets, the options and
// the inputs. The engines take the tickets by reference and carry on from them, so one object runs
// one request at a time.
struct Engines {
    // The initialisers depend on each other: axis is built from variable, and data from axis.
    // Members are initialised in the order of their declaration, so the fields below must keep
    // that order.
    Engines(McMachine& of, std::string_view name = "Axis")
        : machine{of}, variable{of.initialisedAxis(name)}, axis{recordOf(variable)}, data{axis.channel().cyclic}
    {
        // Drops what the initialisation of the axis sent, so that a test finds only the writes of
        // its own requests in the log.
        machine.drive().clearLog();
    }

    // One call, then `cyclesBetweenCalls` cycles.
    SetupResult stepRead(const std::vector<CyclicReadItem>& items)
    {
        return step([&] {
            return mc::CyclicReadInit({axis, items, dataTicket, listTicket, options, enable, newEdge, moveNo}, id);
        });
    }

    SetupResult stepWrite(const std::vector<CyclicWriteItem>& items)
    {
        return step([&] { return mc::CyclicWriteInit({axis, items, dataTicket, listTicket, options}, id); });
    }

    // To the end, which must leave no lock behind.
    Outcome read(const std::vector<CyclicReadItem>& items)
    {
        return finish([&] { return stepRead(items); });
    }

    Outcome write(const std::vector<CyclicWriteItem>& items)
    {
        return finish([&] { return stepWrite(items); });
    }

    // Short form for one item. Its place and group land in the fields below, so the next call
    // overwrites them; a test that needs them later must copy them.
    Outcome read(ParId parId, u8 size) { return read({{parId, size, &place, &group}}); }
    Outcome write(ParId parId, u8 size, const void* source = nullptr) { return write({{parId, size, &slot, source}}); }

    McMachine& machine;
    VRD7AXIS_typ& variable;
    mc::AxisView axis;
    mc::CyclicData& data;

    FbId id = FbId::limitLoad;
    mc::SetupOptions options;
    bool enable = true;
    bool newEdge = false;
    u8 moveNo = 0;
    Ticket dataTicket{};
    Ticket listTicket{};
    u16 place = 0;
    u8 group = 0;
    u8 slot = 0;
    u32 cyclesBetweenCalls = 1; // of the NC task class, which exchanges a frame in each

private:
    // Runs the engine in the context of the NC task class. Cycles pass only after a pending
    // result, so when a request ends, the test sees the data just as the last call left it.
    SetupResult step(const std::function<SetupResult()>& engine)
    {
        SetupResult result{};
        machine.controller().callAs(machine.ncTaskClass(), [&] { result = engine(); });
        if (result.outcome == SetupOutcome::pending)
            machine.runCycles(cyclesBetweenCalls);
        return result;
    }

    Outcome finish(const std::function<SetupResult()>& step)
    {
        // Bounds the wait: a request still pending after 500 calls comes back as busy and fails
        // the comparison in the test instead of hanging it.
        for (int call = 0; call < 500; ++call) {
            const SetupResult result = step();
            if (result.outcome == SetupOutcome::pending)
                continue;
            // Checked for each way a request can end, failed and aborted included, because a lock
            // left behind would block the next user of the axis.
            EXPECT_THAT(heldLocks(variable), IsEmpty());
            if (result.outcome == SetupOutcome::failed)
                return result.error;
            // Whatever is neither done nor aborted counts as idle here, for example a restarted
            // request.
            return result.done() ? done : result.outcome == SetupOutcome::aborted ? aborted : idle;
        }
        return busy;
    }
};

} // namespace vrd7::host
