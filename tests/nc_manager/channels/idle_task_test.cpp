// The channels as the idle task uses them: blocking, with resends, in whole blocks and as a broadcast.
#include "nc_manager/channels/acyclic.h"
#include "nc_manager/channels/cyclic.h"
#include "nc_manager/tasks/idle_only.h"
#include "tests/nc_manager/channels/channel_machine.h"

#include <numeric>

namespace vrd7::host {
namespace {

using namespace testing;
using namespace man;

// Calls the channel functions themselves instead of going through an action of the axis. A test
// prepares the drive model (answers to drop, refuse or ignore), hands the call to run and then
// compares err, the drive's log or the network trace.
class IdleTask : public ChannelTest {
protected:
    // The port refers to the member err, so whatever a channel function reports is found there
    // after the call.
    drive_port port(u8 channel = 0) { return {moduleOf(axis), err, channel, ncMODULE}; }

    // Executes code inside the controller and brings its result out through the capture. Emptying
    // err first means that it holds nothing of an earlier call, so a test has to check err before
    // its next run. The code must return a value, because result is declared with its type.
    template <typename Code>
    auto run(Code code)
    {
        decltype(code()) result{};
        err = {};
        machine.controller().call([&] { result = code(); });
        return result;
    }

    bool send(const par_request& request)
    {
        return run([&] { return acyc_requ_wait_resp(port(), request); });
    }

    // The poll itself does not wait, so the machine has to run on between two calls. If runUntil
    // gives up, the state is still waiting and the caller's comparison with done or failed does
    // not hold.
    trip pollParallel(u8 channel)
    {
        trip state = trip::waiting;
        machine.runUntil(
            [&] { return (state = run([&] { return nc_net_AcycMultiResp(port(channel)); })) != trip::waiting; });
        return state;
    }

    // The event codes, without that of the interface, and the ParIDs of what the code adds to the network trace.
    template <typename Code>
    std::vector<std::pair<u32, u16>> traced(Code code)
    {
        // Being a reference, trace also shows the state after code has run, so write_index minus
        // first is the number of new entries. That needs an index which does not wrap meanwhile. A
        // stored code of 1001286 comes out as 1286.
        const net_trace_state& trace = objectOf(axis).list().net_trace;
        const u32 first = trace.write_index;
        code();
        std::vector<std::pair<u32, u16>> entries;
        for (const net_trace_rec& entry : trace.ring.subspan(first, trace.write_index - first))
            entries.emplace_back(entry.code - 1'000'000, load<u16>(entry.data));
        return entries;
    }

    const par_request writeSpeed = par_write(ParId::moveSpeedPos, f32{7});
    err_rec err{};
};

TEST_F(IdleTask, ALostAnswerIsAskedForAgainAndTheRequestCarriedOutOnce)
{
    // The default number of resends outlasts three lost answers, yet the drive's log holds one
    // write: a repeated request is not carried out a second time.
    drive.node().dropAnswers(3);
    EXPECT_TRUE(send(writeSpeed));
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::moveSpeedPos, 7)));

    // One resend makes two attempts, and both answers are dropped, so the request fails. That uses
    // up the dropped answers, which is why the next request gets through without a resend.
    drive.node().dropAnswers(2);
    EXPECT_FALSE(send(writeSpeed.with_resends(1)));
    EXPECT_EQ(err, (err_rec{ParId::moveSpeedPos, Error{32205}, acyclicTimeoutUs}));
    EXPECT_TRUE(send(writeSpeed.with_resends(0)));
}

TEST_F(IdleTask, AFailingLibraryGivesItsAnswerAndTheChannelWorksAgain)
{
    // Both library calls of a round trip fail once for a read and once for a write. Each of the
    // four combinations has its own number, and the library's status 20999 is passed on as the
    // additional info.
    const struct {
        const char* function;
        par_request request;
        u16 expected;
    } cases[]{
        {"plAcycWrite", par_read(ParId::moveSpeedPos), 32200},
        {"plAcycWrite", writeSpeed, 32201},
        {"plAcycRead", par_read(ParId::moveSpeedPos), 32202},
        {"plAcycRead", writeSpeed, 32203},
    };
    for (const auto& failing : cases) {
        machine.controller().fail(failing.function, {.times = 1, .status = 20999});
        EXPECT_FALSE(send(failing.request));
        EXPECT_EQ(err, (err_rec{ParId::moveSpeedPos, Error{failing.expected}, 20999}));

        // The failure was set for one call, so this read shows that the failed trip has not left
        // the channel occupied.
        u16 state = 0;
        EXPECT_TRUE(run([&] { return acyc_read(port(), ParId::bootState, state); }));
        EXPECT_EQ(state, 32);
    }
}

TEST_F(IdleTask, AnErrorResponseArrivesWholeThoughLessWasExpected)
{
    // The caller expects one byte, but the refusal carries an error number and 32 bits of info.
    // Both must arrive complete, and the caller's byte must keep its 9.
    drive.refuse(ParId::bootState, Error{300}, 0xA1B2C3D4);
    u8 byte = 9;
    EXPECT_FALSE(run([&] { return acyc_read(port(), ParId::bootState, byte); }));
    EXPECT_EQ(err, (err_rec{ParId::bootState, Error{300}, 0xA1B2C3D4}));
    EXPECT_EQ(byte, 9);
}

TEST_F(IdleTask, ARefusalWithoutANumberIsStillAnError)
{
    // Error::none in a refusal would look like success to a caller that checks the number. Both
    // channels replace it with responseError and keep the drive's info, here 7.
    drive.refuse(ParId::bootState, Error::none, 7);
    u16 state = 0;
    EXPECT_FALSE(run([&] { return acyc_read(port(), ParId::bootState, state); }));
    EXPECT_EQ(err, (err_rec{ParId::bootState, Error::responseError, 7}));

    err = {};
    EXPECT_FALSE(run([&] { return cyc_requ_wait_resp(port(), par_read(ParId::bootState)); }));
    EXPECT_EQ(err, (err_rec{ParId::bootState, Error::responseError, 7}));
}

TEST_F(IdleTask, BlocksGoThereAndBackInWholeSegments)
{
    constexpr ParId block = ParId::orderText;
    // A segment holds 252 bytes: 252 still fit into one, 253 need two, and 600 go as 252 + 252 +
    // 96. The log has one request more, the one that opens the transfer.
    for (const auto& [length, segments] : {std::pair{1U, 1U}, {252, 1}, {253, 2}, {600, 3}}) {
        Buffer data(length);
        std::iota(data.begin(), data.end(), u8{1});
        drive.clearLog();
        ASSERT_TRUE(run([&] { return acyc_write_block(port(1), block, data); }));
        EXPECT_EQ(drive.block(block, 0, 1), data);
        ASSERT_EQ(drive.log().size(), 1 + segments);
        // The last segment is sent at full size and filled up with zeros. For 600 bytes it starts
        // at offset 504, so 96 bytes of data are followed by 156 zeros.
        Buffer last(data.begin() + (segments - 1) * 252, data.end());
        last.resize(252);
        EXPECT_EQ(drive.log().back().data, last);

        drive.setBlock(block, data);
        Buffer read(length);
        ASSERT_EQ(run([&] { return acyc_open_block(port(), block); }), length);
        ASSERT_TRUE(run([&] { return acyc_read_segments(port(), read.size(), read); }));
        EXPECT_EQ(read, data);
    }
}

TEST_F(IdleTask, ABlockThatWasLeftOpenIsAbortedAndAShortBufferIsNotOverrun)
{
    // The plain read opens the block and fetches no segment. The log below shows how
    // acyc_open_block copes: its first attempt does not get the block, so it aborts the old
    // transfer and asks again, without leaving an error in err.
    drive.setBlock(ParId::orderText, Buffer(300, 5));
    ASSERT_TRUE(send(par_read(ParId::orderText)));
    EXPECT_EQ(run([&] { return acyc_open_block(port(), ParId::orderText); }), 300U);
    EXPECT_EQ(err.number, Error::none);

    // 300 bytes take two segments. Both are fetched although the buffer ends after 28 bytes.
    Buffer head(28);
    EXPECT_TRUE(run([&] { return acyc_read_segments(port(), 300, head); }));
    EXPECT_THAT(head, Each(5));
    EXPECT_THAT(requests(), ElementsAre(ParId::orderText, ParId::orderText, ParId::abortBlockRead, ParId::orderText,
                                        ParId::readSegment, ParId::readLastSegment));
}

TEST_F(IdleTask, ABroadcastCanOnlyWrite)
{
    EXPECT_FALSE(run([&] { return acyc_broadcast(port(), par_read(ParId::bootState)); }));
    EXPECT_EQ(err, (err_rec{ParId::bootState, Error{32217}, 2}));

    // The call does not wait for the drive, so two cycles have to pass before the write can be
    // expected in its log. The final send checks that the acyclic channel is still usable.
    EXPECT_TRUE(run([&] { return acyc_broadcast(port(), writeSpeed); }));
    machine.runCycles(2);
    ASSERT_THAT(drive.writes(), ElementsAre(write(ParId::moveSpeedPos, 7)));
    EXPECT_EQ(drive.log().back().road, Road::broadcast);
    EXPECT_TRUE(send(writeSpeed));
}

TEST_F(IdleTask, ParallelRequestsEndEachByItself)
{
    // One request is ignored, and still channel 0 ends in its time-out: a parallel request is not
    // sent again, as a second one would have been answered. Channel 1 is polled first to show that
    // it does not wait for channel 0.
    drive.ignore(Requests::all().onChannel(0).once());
    for (const u8 channel : {0, 1})
        ASSERT_TRUE(run([&] { return nc_net_AcycMultiRequ(port(channel), writeSpeed); }));
    EXPECT_EQ(pollParallel(1), trip::done);
    EXPECT_EQ(pollParallel(0), trip::failed);
    EXPECT_EQ(err, (err_rec{ParId::moveSpeedPos, Error{32205}, acyclicTimeoutUs}));

    drive.refuse(ParId::moveSpeedPos, Error{55}, 6);
    ASSERT_TRUE(run([&] { return nc_net_AcycMultiRequ(port(0), writeSpeed); }));
    EXPECT_EQ(pollParallel(0), trip::failed);
    EXPECT_EQ(err, (err_rec{ParId::moveSpeedPos, Error{55}, 6}));
}

TEST_F(IdleTask, TheCyclicChannelRefusesASecondRequestAndServesTheFirst)
{
    // This starts the request and returns at once, so the channel is occupied during the next two
    // calls. They fail with one number for a read and another for a write, and must not disturb
    // the pending answer, which is fetched three cycles later.
    ASSERT_TRUE(run([&] { return cyc_par_requ(port(), par_read(ParId::bootState)); }));
    EXPECT_FALSE(run([&] { return cyc_requ_wait_resp(port(), par_read(ParId::moveSpeedPos)); }));
    EXPECT_EQ(err.number, Error{32206});
    EXPECT_FALSE(run([&] { return cyc_requ_wait_resp(port(), writeSpeed); }));
    EXPECT_EQ(err.number, Error{32207});

    machine.runCycles(3);
    EXPECT_EQ(run([&] { return cyc_par_resp(port()); }), trip::done);
    EXPECT_EQ(cyc_answer_as<u16>(port()), 32);
}

TEST_F(IdleTask, AQuietRequestIsTracedOnlyWhenItFails)
{
    const auto cyclic = [&](const par_request& request) { run([&] { return cyc_requ_wait_resp(port(), request); }); };
    const par_request read = par_read(ParId::bootState);
    // A trip leaves two entries, the request and its answer, and their codes differ by channel and
    // by read or write. In the refused trips below the answer's entry has 0xFFFF where a good one
    // has the ParID.
    EXPECT_THAT(traced([&] { cyclic(writeSpeed); }), ElementsAre(Pair(1286, 161), Pair(1287, 161)));
    EXPECT_THAT(traced([&] { send(read); }), ElementsAre(Pair(2416, 1052), Pair(2417, 1052)));
    EXPECT_THAT(traced([&] { cyclic(read.quietly()), send(writeSpeed.quietly()); }), IsEmpty());

    drive.refuse(Requests::all());
    EXPECT_THAT(traced([&] { cyclic(read.quietly()); }), ElementsAre(Pair(1288, 1052), Pair(1289, 0xFFFF)));
    EXPECT_THAT(traced([&] { send(writeSpeed.quietly()); }), ElementsAre(Pair(2414, 161), Pair(2415, 0xFFFF)));
}

TEST_F(IdleTask, PollingAndUploadsDoNotFloodTheTrace)
{
    drive.setValue(ParId::traceStatus, 3);
    const auto poll = [&] { send(par_read(ParId::traceStatus)); };
    // The first poll leaves a single entry instead of a pair, and the second, which finds the same
    // status 3, leaves none.
    EXPECT_THAT(traced(poll), ElementsAre(Pair(140, 129)));
    EXPECT_THAT(traced(poll), IsEmpty());

    // The block is opened outside traced, so that request is not counted. 1000 bytes are 3 * 252 +
    // 244, four segments, but one pair of entries appears. The empty buffer takes none of the
    // data.
    drive.setBlock(ParId::orderText, Buffer(1000));
    send(par_read(ParId::orderText));
    EXPECT_THAT(traced([&] { run([&] { return acyc_read_segments(port(), 1000, {}); }); }),
                ElementsAre(Pair(2416, 1061), Pair(2417, 1061)));
}

// The round trips wait, so any other caller holds up its cycle: they name themselves and that caller.
TEST_F(IdleTask, ARoundTripElsewhereNamesItsCaller)
{
    // The logbook is read from its beginning and is not cleared, so the check for no entries has
    // to come before the calls that produce some.
    const auto fatalEntries = [&] {
        std::vector<std::string> texts;
        for (const LogEntry& entry : machine.controller().logbook())
            if (entry.level == kx::LogLevel::fatal)
                texts.push_back(entry.text);
        return texts;
    };
    EXPECT_TRUE(send(writeSpeed));
    EXPECT_TRUE(run([&] { return cyc_requ_wait_resp(port(), writeSpeed); }));
    EXPECT_THAT(fatalEntries(), IsEmpty());

    const nc_list& list = objectOf(axis).list();
    const std::string ncClass = std::to_string(list.nc_tc);
    EXPECT_TRUE(run([&] {
        // While this object lives, the calls count as made in the cycle of the cyclic task. They
        // still succeed, and the second is reached only because the first returned true. The
        // acyclic trip logs two names, since it consists of acyc_requ and acyc_wait_resp.
        const cycle_of_task cycle{list.cyclic_task};
        return cyc_requ_wait_resp(port(), writeSpeed) && acyc_requ_wait_resp(port(), writeSpeed);
    }));
    const std::string inCycle = " is for the NC idle task, but Vrd7CyclicTC" + ncClass + " called it in its cycle";
    EXPECT_THAT(fatalEntries(),
                ElementsAre("cyc_requ_wait_resp" + inCycle, "acyc_requ" + inCycle, "acyc_wait_resp" + inCycle));

    // Here the caller is a program of a task class, where the wait ends the process. EXPECT_DEATH
    // runs the statement in a child process, so this machine is not affected.
    EXPECT_DEATH(machine.controller().callAs(list.nc_tc, [&] { cyc_requ_wait_resp(port(), writeSpeed); }),
                 "a program of task class Cyclic #" + ncClass +
                     " must not wait, but calls RtkSleepTaskUsec; the logbook says: cyc_requ_wait_resp is for the NC "
                     "idle task, but a program of task class 'Cyclic #" +
                     ncClass + "' called it");
}

} // namespace
} // namespace vrd7::host
