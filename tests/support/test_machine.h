// The machine that most tests start from. When a test fails, it prints the logbook and what the drives last received.
// Tests run on a low stack, so their local variables can be handed to the modules.
#pragma once

#include "host/machine.h"
#include "shared/actions.h"
#include "shared/status.h"

#include <gmock/gmock.h>

namespace vrd7 {

void PrintTo(Error error, std::ostream* out);
void PrintTo(Status status, std::ostream* out);
void PrintTo(const err_rec& record, std::ostream* out);

inline bool operator==(const err_rec& a, const err_rec& b)
{
    return a.par_id == b.par_id && a.number == b.number && a.info == b.info;
}

} // namespace vrd7

namespace vrd7::host {

class TestMachine : public Machine {
public:
    // One drive on node 1 with the axis "Axis".
    TestMachine();
    explicit TestMachine(MachineDescription description) : Machine{std::move(description)} {}
    ~TestMachine();

    // Submits an NC action once, as a program of a task class; 0 is the NC task class.
    Status submit(void* userRecord, u16 subject, u16 action, u32 taskClass = 0);
    // Submits it in every NC cycle for as long as it is answered with busy.
    Status action(void* userRecord, u16 subject, u16 action, u32 taskClass = 0);

    // Acknowledges all error records of an axis and returns them, or their numbers, oldest first.
    std::vector<err_rec> takeErrorRecords(VRD7AXIS_typ& axis);
    std::vector<Error> takeErrors(VRD7AXIS_typ& axis);
    // The same for any user record, with its message record.
    std::vector<err_rec> takeErrorRecords(void* userRecord, const msg_text_req& message);

    // The texts of the logbook's entries.
    std::vector<std::string> logbookTexts();
};

} // namespace vrd7::host
