/*
 * Submits NC actions to a simulated machine, collects its error records and logbook texts, and
 * prints values readably for GoogleTest. submit() makes one attempt in a task class; action()
 * repeats it over the cycles while the answer is busy, and the error record functions acknowledge
 * through action(). On a failed test the destructor reports what the machine last saw.
 */
#include "tests/support/test_machine.h"

#include "platform/nc_global.h"

#include <iostream>

namespace vrd7 {

void PrintTo(Error error, std::ostream* out)
{
    *out << raw(error);
    // Each entry of errors.def expands to one case that appends the error's name. A number without
    // an entry prints as the bare number.
    switch (error) {
#define VRD7_ERROR(number, name, ...)                                                                                  \
    case Error::name:                                                                                                  \
        *out << " " #name;                                                                                             \
        break;
#include "shared/errors.def"
#undef VRD7_ERROR
    default: break;
    }
}

void PrintTo(Status status, std::ostream* out)
{
    *out << raw(status);
}

void PrintTo(const err_rec& record, std::ostream* out)
{
    PrintTo(record.number, out);
    *out << " (ParID " << raw(record.par_id) << ", info " << record.info << ")";
}

} // namespace vrd7

namespace vrd7::host {

TestMachine::TestMachine() : Machine{drivesWithAxes({{.name = "Axis"}})} {}

TestMachine::~TestMachine()
{
    // Asks about the test now running, so the machine must be destroyed before that test ends, as
    // a local or fixture member is.
    if (!testing::Test::HasFailure())
        return;
    constexpr std::size_t drivesShown = 3;
    constexpr std::size_t requestsShown = 15;
    std::cout << "Logbook:\n" << controller().logbookText();
    // first() requires a count no larger than the span, hence the minimum: with one drive it takes
    // 1, with five it takes 3.
    for (const DriveDescription& shown :
         std::span{description().drives}.first(std::min(drivesShown, description().drives.size()))) {
        // The unary plus promotes the node, so that a byte-sized type prints as a number and not
        // as a character.
        std::cout << "Drive " << +shown.node << ":\n" << drive(shown.node, shown.bus).logText(requestsShown);
        for (const AxisDescription& described : shown.axes) {
            // Modules and axes without a variable are left out, as there is no axis message to
            // show for them.
            if (described.type != ncMODULE && described.hasVariable)
                std::cout << described.name << " shows " << testing::PrintToString(axis(described.name).message.shown)
                          << "\n";
        }
    }
}

Status TestMachine::submit(void* userRecord, u16 subject, u16 action, u32 taskClass)
{
    start();
    Status status{};
    // The action runs inside the callback so that it counts as a call from that task class; its
    // status comes back through the captured variable.
    controller().callAs(taskClass != 0 ? taskClass : ncTaskClass(),
                        [&] { status = ncaction(userRecord, subject, action); });
    return status;
}

Status TestMachine::action(void* userRecord, u16 subject, u16 action, u32 taskClass)
{
    constexpr int patience = 10000;
    Status status = submit(userRecord, subject, action, taskClass);
    // Any answer but busy ends the loop, errors included. After 10000 cycles the caller gets busy
    // itself, so the result must be checked.
    for (int cycle = 0; status == Status::busy && cycle < patience; ++cycle) {
        runCycles(1);
        status = submit(userRecord, subject, action, taskClass);
    }
    return status;
}

std::vector<err_rec> TestMachine::takeErrorRecords(VRD7AXIS_typ& axis)
{
    return takeErrorRecords(&axis, axis.message);
}

std::vector<err_rec> TestMachine::takeErrorRecords(void* userRecord, const msg_text_req& message)
{
    std::vector<err_rec> records;
    // message refers to the live record: each acknowledgement changes what it shows, and
    // Error::none means that no record is left.
    while (message.shown.number != Error::none) {
        records.push_back(message.shown);
        const Status status = action(userRecord, ncMESSAGES, ncACKNOWLEDGE);
        // The limit ends the loop at the 256th record, in case acknowledging succeeds but the same
        // error stays shown. The records taken so far are still returned.
        if (status != ncOK || records.size() > UINT8_MAX) {
            ADD_FAILURE() << "the error records cannot be acknowledged; status " << raw(status);
            break;
        }
    }
    return records;
}

std::vector<Error> TestMachine::takeErrors(VRD7AXIS_typ& axis)
{
    std::vector<Error> numbers;
    for (const err_rec& record : takeErrorRecords(axis))
        numbers.push_back(record.number);
    return numbers;
}

std::vector<std::string> TestMachine::logbookTexts()
{
    std::vector<std::string> texts;
    for (const LogEntry& entry : controller().logbook())
        texts.push_back(entry.text);
    return texts;
}

} // namespace vrd7::host
