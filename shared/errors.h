// The numbers of all errors, warnings and library messages, and the classes they fall into. The rows, with
// their texts, are in errors.def.
#pragma once

#include "shared/types.h"

namespace vrd7 {

// Drives also report numbers that have no row, so a value need not be one of these constants.
enum class Error : u16 {
    none = 0,
#define VRD7_ERROR(number, name, infoType, text, infoText) name = (number),
#include "shared/errors.def"
#undef VRD7_ERROR
};

// The counter of the message record that a number raises. The values are those of the type byte in the
// blocks' error-record outputs.
enum class ErrorClass : u8 { error = 0, warning = 1, libraryMessage = 2 };

constexpr u16 errorNumber(Error error)
{
    return static_cast<u16>(error);
}

// For families of consecutive numbers, such as the reasons why a module search fails.
constexpr Error errorAfter(Error first, u16 distance)
{
    return static_cast<Error>(errorNumber(first) + distance);
}

constexpr bool isLibraryMessage(Error error)
{
    return error >= Error::invalidAxis && error < errorAfter(Error::invalidAxis, 500);
}

// A warning is recorded, but does not make a list or a transfer fail.
constexpr bool isWarning(Error error)
{
    return (errorNumber(error) & 0x8000) != 0;
}

constexpr bool isSafeMotionError(Error error)
{
    return error >= Error::safeMotionError && error < errorAfter(Error::safeMotionError, 512);
}

// What the NC manager itself raises, as opposed to a drive or the library.
constexpr bool isManagerMessage(Error error)
{
    const u16 number = errorNumber(error);
    return (number >= 32000 && number <= 32767) || (number >= 64000 && number <= 64499);
}

constexpr ErrorClass errorClass(Error error)
{
    if (isLibraryMessage(error)) {
        return ErrorClass::libraryMessage;
    }
    return isWarning(error) ? ErrorClass::warning : ErrorClass::error;
}

} // namespace vrd7
