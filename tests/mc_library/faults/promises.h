// What holds whatever a program or a drive has done, and what a program does to get its axes back afterwards.
#pragma once

#include "tests/support/mc_machine.h"

#include <stdexcept>

namespace vrd7::host {

struct BrokenPromise : std::runtime_error {
    using runtime_error::runtime_error;
};

// Throws BrokenPromise, as all of the following do.
void promise(bool kept, std::string_view otherwise);

// The PLCopen state says that the axis is at rest if and only if the drive has no movement.
bool isStateTrue(VRD7AXIS_typ& axis, const DriveAxis& model);

// The drive's event start of the axis waits for its event.
bool awaitsEvent(const DriveAxis& model);

// How a block that waits for events shows it: Busy, and Done as well after each move that an event has started, for as
// long as its trigger is held.
bool showsWaitForEvents(Outcome shown);

void checkNoLockIsHeld(McMachine& machine, const char* name);

// Runs a new instance to its end.
template <typename Instance>
void expectDone(McMachine& machine, const char* what, void (*function)(Instance*),
                const std::type_identity_t<Instance>& inputs)
{
    Instance& block = machine.block(function, inputs);
    const Outcome outcome = machine.execute(block, std::chrono::seconds{5});
    promise(outcome == done, std::string{what} + " ends as " + testing::PrintToString(outcome));
    machine.release(block);
}

// Waits for the drive, resets and powers the axis, and stops it and homes it to 0.
void recover(McMachine& machine, const char* name);

} // namespace vrd7::host
