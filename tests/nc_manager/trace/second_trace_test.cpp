// The user's trace and that of the diagnostics service share the drives.
#include "tests/nc_manager/trace/trace_rig.h"

namespace vrd7::host {
namespace {

using namespace testing;

class SecondTrace : public TraceTest {
protected:
    SecondTrace()
    {
        configure({{&feed, ParId::setPosition}, {&knife, ParId::setPosition}});
        second.config = trace.config;
        trace.config.recording_time = 1000;
    }

    ncMULTI_AX_TRACE& second = *allocate(alloc::diagnosticsTrace).as<ncMULTI_AX_TRACE>();
};

TEST_F(SecondTrace, OnlyOneRunsAtATime)
{
    second.data_object.target = TraceTarget::moduleWithGeneratedName;
    commandOn(second, ncSTART_AND_UPLOAD);
    EXPECT_EQ(trace.status, traceStatus::heldByDiagnostics);
    command(ncSTART);
    EXPECT_THAT(takeErrors(), ElementsAre(errorOf(Error::traceActive)));
    awaitEnd();
    EXPECT_EQ(second.data_object.done, 1);
    EXPECT_EQ(second.status, traceStatus::finished);
    EXPECT_EQ(trace.status, traceStatus::off);

    command(ncSTART);
    commandOn(second, ncSTART);
    EXPECT_EQ(second.message.shown, errorOf(Error::traceActive));
    commandOn(second, ncSTOP);
    awaitEnd();
}

TEST_F(SecondTrace, AStopInTheCycleOfTheStartCounts)
{
    second.config = trace.config;
    ASSERT_EQ(machine.submit(&second, ncPARAMETER_TRACE, ncSTART), ncOK);
    command(ncSTOP);
    awaitEnd();
}

// A start-and-save that a stop has cut short ends finished and unsaved, and its block can tell so only by this count.
TEST_F(SecondTrace, TheRecordOfTheTraceThatRunsCountsTheStopsThroughEitherObject)
{
    command(ncSTOP);
    commandOn(second, ncSTOP);
    EXPECT_EQ(trace.stops, 0) << "no trace ran";
    command(ncSTART_AND_UPLOAD);
    commandOn(second, ncSTOP);
    awaitEnd();
    EXPECT_EQ(trace.status, traceStatus::finished);
    EXPECT_EQ(trace.data_object.done, 0);
    EXPECT_EQ(trace.stops, 1);
    EXPECT_EQ(second.stops, 0);
}

} // namespace
} // namespace vrd7::host
