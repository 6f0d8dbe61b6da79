// The drive's setup runs, as the frames show them.
#include "host/drive/units/setup_runs.h"
#include "tests/host/drive/bench.h"

namespace vrd7::host {
namespace {

// The state is 0 after a run that succeeded or was cancelled; any bit other than this one means
// failure.
constexpr u32 running = 0x1;
constexpr u16 switchOn = 258;
constexpr u16 switchOff = 259;

class DriveSetupRuns : public DriveBench {
protected:
    DriveSetupRuns()
    {
        boot();
        runs().duration = 100ms;
        runs().results = {write(ParId::motorPolePairs, 4)};
    }

    SetupRuns& runs() { return drive.channel().unit<SetupRuns>(); }
    u32 state() { return read(ParId::identState).as<u32>(); }
    u16 start() { return send(ParId::identCommand, Value::of(u16{260})); }
};

TEST_F(DriveSetupRuns, ARunTakesItsTimeAndThenShowsItsResults)
{
    ASSERT_EQ(start(), 0);
    EXPECT_EQ(state(), running);
    // The requests use up cycles too, so 96 and then 2 more are enough to cross the 100 ms.
    run(96);
    EXPECT_EQ(state(), running);
    run(2);
    EXPECT_EQ(state(), 0U);
    EXPECT_EQ(read(ParId::identQuality).as<f32>(), 90);
    EXPECT_EQ(read(ParId::motorPolePairs).as<u8>(), 4);
    EXPECT_EQ(runs().completed, 1U);

    ASSERT_EQ(start(), 0);
    // This command cancels the run: the state returns to 0 without a failure, and the count of
    // completed runs stays at 1.
    EXPECT_EQ(send(ParId::identCommand, Value::of(u8{5}, u8{1})), 0);
    EXPECT_EQ(state(), 0U);
    run(200);
    EXPECT_EQ(runs().completed, 1U);
}

TEST_F(DriveSetupRuns, ItStartsOnlyWithTheControllerOffAndEndsInFailureWhenTheAxisIsTaken)
{
    send(ParId::controllerCommand, switchOn);
    EXPECT_EQ(start(), raw(driveError::notReady));
    EXPECT_FALSE(runs().isRunning());
    send(ParId::controllerCommand, switchOff);
    run(50);

    const std::pair<const char*, std::function<void()>> takers[] = {
        {"quickstop", [&] { send(ParId::quickstop); }},
        {"stop", [&] { send(ParId::stopWithDecel, 1000); }},
        {"halt", [&] { send(ParId::halt, 1000); }},
        {"fault", [&] { drive.axis().raiseFault(); }},
        {"switch-on", [&] { send(ParId::controllerCommand, switchOn); }},
    };
    for (const auto& [what, take] : takers) {
        SCOPED_TRACE(what);
        send(ParId::controllerCommand, switchOff);
        // Every row must begin with the controller off and the last stop or fault over, or its run
        // would not start. Ten cycles into the run, the taker interrupts it.
        run(1000);
        ASSERT_EQ(start(), 0);
        run(10);
        take();
        run(2);
        EXPECT_NE(state() & ~running, 0U);
        EXPECT_FALSE(runs().isRunning());
    }
    // Only runs that reach their end are counted, so the refused one and the five interrupted ones
    // leave 0.
    EXPECT_EQ(runs().completed, 0U);
}

} // namespace
} // namespace vrd7::host
