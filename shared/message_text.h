// The constants of a message-text request (msg_text_req).
#pragma once

#include "shared/types.h"

namespace vrd7::messageText {

// Bits of `format`.
inline constexpr u16 terminatedLines = 1; // else lines are filled up with blanks
inline constexpr u16 wrapAtBlanks = 2;

// Values of `status`.
inline constexpr u16 ok = 0; // done when there are lines, else still in work
inline constexpr u16 noBuffer = 1;
inline constexpr u16 bufferTooShort = 2;
inline constexpr u16 failed = 3; // the buffer holds the reason

// Modes of message_text_export.
inline constexpr u16 atOnce = 0;
inline constexpr u16 inIdleTask = 1;

inline constexpr u16 minBufferLength = 40;
inline constexpr u16 minColumns = 4;

} // namespace vrd7::messageText
