/*
 * Checks how the service accepts, refuses and queues requests: invalid ids and idents, the rules
 * for request texts, the exit function, a full queue, trace events and failures while starting.
 * The service's task appears with the first request and not with the start of the machine, so
 * faults in creating it surface in the answers. Tests build the client themselves, because its
 * constructor starts the machine and some faults must be in place before that.
 */
#include "tests/nc_manager/diagnostics/client.h"
#include "tests/support/traced_values.h"

namespace vrd7::host {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::MatchesRegex;

// Holds no client, so that a test can prepare faults before it starts the machine.
class Service : public testing::Test {
protected:
    TestMachine machine;
    Controller& controller = machine.controller();
};

TEST_F(Service, RefusesWhatItCannotDoWithAnErrorList)
{
    DiagnosticsClient client{machine};
    EXPECT_FALSE(kernelHas("Vrd7XtvTask"));
    controller.setCalendar({.year = 2025, .month = 3, .day = 4, .hour = 5, .minute = 6, .second = 7});
    // An id that doesn't exist is answered with an error list that names no axis and shows the id
    // in hexadecimal, 13 as 0x0000000D.
    EXPECT_THAT(client.ask(XtvAction{13}).text,
                MatchesRegex(R"(<XTV_Motion_ErrorList Name=""> <ErrorRecord ParID="0" Number="32767" Text_ParID="" )"
                             R"(Text_Number="XTV_Motion_Action: Invalid actionID" Text_Info="actionID: 0x0000000D" )"
                             R"(Acknowledged="" Time="2025-03-04T05:06:07\.[0-9]{6}" /> </XTV_Motion_ErrorList>)"));
    EXPECT_TRUE(kernelHas("Vrd7XtvTask"));
    EXPECT_EQ(client.release(XtvAction{0}).error, Error::xtvActionIdInvalid);

    for (const u32 id : {3, 4, 11, 12})
        EXPECT_EQ(client.ask(XtvAction{id}).error, Error::xtvObjectListMissing) << id;
    // The missing list is reported before the ident is looked at; once a list exists, ident 4 is
    // refused as invalid below.
    EXPECT_EQ(client.ask(XtvAction::axisInfo, 4).error, Error::xtvObjectListMissing);

    const u32 axis = client.listAxes().at(0);
    // Of the ids 1 to 12, only 3 and 4 accept an ident. Releasing the others without one succeeds
    // even if nothing was asked before, and releasing id 2 leaves the object list in place, or the
    // loop below would get xtvObjectListMissing.
    for (const u32 id : {1, 2, 5, 6, 7, 8, 9, 10, 11, 12}) {
        EXPECT_EQ(client.ask(XtvAction{id}, axis).error, Error::xtvObjectIdentNotZero) << id;
        EXPECT_EQ(client.release(XtvAction{id}, axis).error, Error::xtvObjectIdentNotZero) << id;
        EXPECT_EQ(client.release(XtvAction{id}).error, Error::none) << id;
    }
    // A small number, an address inside the entry, one entry further on and the largest value: an
    // ident must match an axis exactly.
    for (const u32 ident : {4U, axis + 4, axis + u32{sizeof(man::xtv_nc_obj_entry)}, 0xFFFFFFFF}) {
        EXPECT_EQ(client.ask(XtvAction::axisInfo, ident).error, Error::xtvObjectIdentInvalid);
        EXPECT_EQ(client.release(XtvAction::errorList, ident).error, Error::xtvObjectIdentInvalid);
    }
}

TEST_F(Service, ChecksRequestTexts)
{
    DiagnosticsClient client{machine};
    const XtvAction action = XtvAction::defineExitFunction;
    // A null address has an error of its own, distinct from the empty text below, which has an
    // address but no length.
    EXPECT_EQ(client.send(action, XtvText{nullptr, 5}).error, Error::xtvInputAddressZero);
    // The element name must match as a whole, so a longer one is refused. A parameter of 0 counts
    // as missing, and so does one whose closing quote is cut off. The accepted text shows that a
    // declaration may come first and that the attributes may stand in either order.
    const std::pair<std::string_view, Error> cases[] = {
        {"", Error::xtvInputLengthZero},
        {"no element", Error::xtvNoElement},
        {"<XTV_Motion_DefineExitFunction", Error::xtvNoElement},
        {"<XTV_Motion_DefineExitFunctions/>", Error::xtvFirstElementInvalid},
        {"<XTV_Motion_DefineExitFunction PtrFunctionPar='1'/>", Error::xtvExitFunctionMissing},
        {"<XTV_Motion_DefineExitFunction PtrFunction='0x10' PtrFunctionPar='0'/>", Error::xtvExitArgumentsMissing},
        {"<XTV_Motion_DefineExitFunction PtrFunction='0x10' PtrFunctionPar='1", Error::xtvExitArgumentsMissing},
        {"<?xml version='1.0'?><XTV_Motion_DefineExitFunction PtrFunctionPar='1' PtrFunction='2'/>", Error::none},
    };
    for (const auto& [text, error] : cases)
        EXPECT_EQ(client.send(action, text).error, error) << text;
}

void countCall(void* counter)
{
    ++*static_cast<int*>(counter);
}

TEST_F(Service, ExitCallsTheRegisteredFunctionAndNeverOneFromARequest)
{
    DiagnosticsClient client{machine};
    int registered = 0;
    int requested = 0;
    XtvMotion_RegisterExitFunction(countCall, &registered);
    // Builds a well-formed request with real 32-bit addresses, written in decimal. If the service
    // did call the requested function, the second counter would show it.
    const std::string text = "<XTV_Motion_DefineExitFunction PtrFunction='" +
                             std::to_string(Addr32<XtvExitFunction>{countCall}.bits()) + "' PtrFunctionPar='" +
                             std::to_string(Addr32<int>{&requested}.bits()) + "'/>";
    EXPECT_EQ(client.send(XtvAction::defineExitFunction, text).error, Error::none);

    // Unloads here, while both counters still exist, since the exit function writes to one of
    // them.
    controller.unload();
    EXPECT_EQ(registered, 1);
    EXPECT_EQ(requested, 0);
    EXPECT_FALSE(kernelHas("Vrd7XtvTask"));
}

TEST_F(Service, QueuesTwentyRequestsAndTellsOfAFullQueueInTheResult)
{
    DiagnosticsClient client{machine};
    xtv_action_rec records[21]{};
    std::vector<Status> results;
    for (xtv_action_rec& record : records)
        results.push_back(client.post(results.empty() ? 2 : 3, record));
    EXPECT_EQ(std::count(results.begin(), results.end(), ncOK), 20);
    EXPECT_EQ(raw(results.back()), kx::full);
    EXPECT_EQ(records[19].status, XtvStatus::inWork);
    // The refused record reads as done, so a caller that looks only at the status would take it
    // for answered. The full queue shows in the result of the call.
    EXPECT_EQ(records[20].status, XtvStatus::done);
    EXPECT_THAT(tracedValues(TraceEvent::xtvRequestFailed), ElementsAre(3));

    machine.runCycles(2);
    for (const xtv_action_rec& record : std::span{records}.first(20))
        EXPECT_TRUE(record.status == XtvStatus::done && record.answer.length != 0);
    // Without the control word only failures are traced, not finished requests.
    EXPECT_THAT(tracedValues(TraceEvent::xtvRequestDone), IsEmpty());
}

TEST(ServiceTrace, HasEveryRequestWhenTheControlWordSaysSo)
{
    // This bit in the control word adds the posted and the finished requests to the trace.
    TestMachine machine{{.drives = {{.axes = {{.name = "Axis"}}}}, .managerAttributes = {{"NcManCtrl", "0x100000"}}}};
    DiagnosticsClient client{machine};
    client.ask(XtvAction::axisInfo, client.listAxes().at(0));
    client.ask(XtvAction{77});
    // 2 comes from listAxes, 3 is the axis info and 77 an id that doesn't exist. It is posted like
    // the others but ends as failed, not as done.
    EXPECT_THAT(tracedValues(TraceEvent::xtvRequestPosted), ElementsAre(2, 3, 77));
    EXPECT_THAT(tracedValues(TraceEvent::xtvRequestDone), ElementsAre(2, 3));
    EXPECT_THAT(tracedValues(TraceEvent::xtvRequestFailed), ElementsAre(77));
    EXPECT_THAT(tracedValues(TraceEvent::errorRecord), Contains(32767));
}

TEST(ServiceStart, AFailureIsLoggedOnceAndAnswersEveryRequest)
{
    const struct {
        const char* function;
        Error error;
        std::string cause;
        std::string consequence;
    } cases[] = {
        {"_siosClockGetTime", Error::xtvOsFunctionMissing, "XTV Motion: siosClockGetTime()",
         "XTV Motion: KX function missing"},
        {"DT_TO_DTStructure", Error::xtvOsFunctionMissing, "XTV Motion: DT_TO_DTStructure()",
         "XTV Motion: KX function missing"},
        {"RtkDeleteTask", Error::xtvTaskDeleteFailed, "Error of RtkDeleteTask(): 12345",
         "Error deleting XTV Motion Task"},
        {"RtkDeleteFifo", Error::xtvFifoDeleteFailed, "Error of RtkDeleteFifo(): 12345",
         "Error deleting XTV Motion Fifo"},
        {"RtkCreateFifo", Error::xtvFifoCreateFailed, "Error of RtkCreateFifo(): 12345",
         "Error creating XTV Motion Fifo"},
        {"RtkCreateTask", Error::xtvTaskCreateFailed, "Error of RtkCreateTask(): 12345",
         "Error creating XTV Motion Task"},
    };
    for (const auto& fault : cases) {
        SCOPED_TRACE(fault.function);
        TestMachine machine;
        // Functions are hidden before the client starts the machine; the other faults are set
        // after the start and hit the service's own start at the first request.
        if (fault.error == Error::xtvOsFunctionMissing)
            machine.controller().hide(fault.function);
        DiagnosticsClient client{machine};
        // The leftovers bear the service's own names, so it has to delete them before creating its
        // own. This is what brings the two delete functions into play.
        machine.controller().call([] { // what an earlier load has left
            kx::Ident ident = 0;
            RtkCreateFifo("Vrd7XtvFifo", 16, 0, &ident);
            RtkCreateTask(
                "Vrd7XtvTask", 9, 0, 0, 0, [](void*) { RtkSleepTaskUsec(1'000'000); }, nullptr, &ident);
        });
        // Only one call fails, yet both requests below get the error: the service remembers that
        // its start failed and doesn't try again.
        machine.controller().fail(fault.function, {.times = 1, .status = 12345});
        const std::size_t logged = machine.logbookTexts().size();

        for (const XtvAction action : {XtvAction::createObjectList, XtvAction::parTraceInfo}) {
            const Reply reply = client.ask(action);
            EXPECT_EQ(reply.error, fault.error);
            // An answer given after a failed start carries no time.
            EXPECT_THAT(reply.first().column("Time"), ElementsAre(""));
        }
        const std::vector<std::string> log = machine.logbookTexts();
        // Two requests have been refused by now, but the log has grown by just one pair of lines,
        // the cause and its consequence.
        EXPECT_THAT(std::vector(log.begin() + logged, log.end()), ElementsAre(fault.cause, fault.consequence));
    }
}

TEST_F(Service, IsNotInitialisedAfterAStartUpError)
{
    // Set before the client exists, because the critical section is created while the machine
    // starts.
    controller.fail("RtkCreateCriticalSection", {.subject = "Vrd7NwcCritS"});
    DiagnosticsClient client{machine};
    xtv_action_rec record{};
    // Uses post, since send expects ncOK and an answer, and here the entry itself refuses the
    // request.
    EXPECT_EQ(raw(client.post(2, record)), 10650);
    EXPECT_EQ(allocate(alloc::diagnosticsTrace).status, Status::noSuchObject);
}

} // namespace
} // namespace vrd7::host
