// Parameter requests and their answers, apart from the frames that carry them, and the form in which tests see them.
#pragma once

#include "host/drive/value.h"
#include "host/powerlink/station.h"
#include "shared/errors.h"

#include <iosfwd>

namespace vrd7::host {

// The model's own error numbers, for refusals that the controller only passes on. Like the errors of a real drive they
// are rows of errors.def, so that the manager's texts, built in or from an error-text module, explain them.
namespace driveError {
constexpr Error invalidValue = Error::parValueInvalid;
constexpr Error noBlockOpen = Error::blockAccessNotOpen;
constexpr Error blockIncomplete = Error::blockIncomplete;
constexpr Error notReady = Error::driveNotReadyForCommand;
constexpr Error controllerOff = Error::startWithControllerOff;
constexpr Error stoppingAfterFault = Error::startWhileStoppingAfterError;
constexpr Error invalidDynamics = Error::movementLimitsViolated;
constexpr Error targetBeyondSoftwareEnd = Error::targetBeyondSoftwareEnd;
constexpr Error noPeriod = Error::periodicMoveWithoutPeriod;
// The axis lags behind its set position by more than the limit for a stop.
constexpr Error lagErrorStop = Error::lagErrorStopExceeded;
// The set speed lies beyond the speed limit by more than the limit for a stop.
constexpr Error speedErrorStop = Error::speedErrorStopExceeded;
constexpr Error invalidCamState = Error::camStateInvalid; // its cam is missing, or has no length; the info is its index
// What tests raise and queue when the number does not matter; they have no text.
constexpr Error fault{9000};
constexpr Error warning{0x8000 + 9000};
} // namespace driveError

// What a drive says in an error answer, or keeps in the message queue of an axis.
struct DriveMessage {
    Error number = Error::none;
    u32 info = 0;

    bool operator==(const DriveMessage&) const = default;
};

// Why a request is not carried out; empty when it is.
using Refusal = std::optional<DriveMessage>;
inline constexpr Refusal accepted = std::nullopt;

inline Refusal refusal(Error number, u32 info = 0)
{
    return DriveMessage{number, info};
}

enum class Road : u8 { cyclic, acyclic, broadcast };

struct Request {
    static constexpr std::size_t acyclicSegmentBytes = 252;

    Road road = Road::cyclic;
    u8 channel = 0;
    ParId parId = ParId::none;
    bool isWrite = false;
    Buffer data; // of a write: as many bytes as the parameter has, or a whole segment

    std::size_t segmentBytes() const { return road == Road::cyclic ? Value::capacity : acyclicSegmentBytes; }
};

// The bytes of a frame's data field that belong to a write of the parameter.
Buffer writtenData(ParId id, Bytes field);

struct Answer {
    Answer(Refusal why = accepted) : refusal{why} {}
    Answer(const Value& value) : data(value.bytes().begin(), value.bytes().end()) {}
    Answer(Buffer segment) : data{std::move(segment)} {}

    Refusal refusal;
    Buffer data;
};

// A request in a drive's log.
struct LoggedRequest : Request {
    Duration time{0};
    bool carriedOut = false; // false while it is delayed, and for good when it was refused or met with silence
    Refusal refusal;
};

// A write request, for comparing: EXPECT_THAT(drive.writes(), Contains(write(ParId::startInPeriod, 900))).
struct Write {
    ParId parId = ParId::none;
    Buffer data;

    Value value() const { return Value{data}; }
    f64 number() const { return value().toNumber(parId); }
    bool operator==(const Write&) const = default;
};

// The number takes the parameter's data type; further members of a structure are 0.
Write write(ParId id, f64 number);
Write write(ParId id, const Value& value = {});

std::ostream& operator<<(std::ostream& out, const DriveMessage& message);
std::ostream& operator<<(std::ostream& out, const Write& write);
std::ostream& operator<<(std::ostream& out, const LoggedRequest& request);

} // namespace vrd7::host
