// The listing of the controller's hardware tree, and its registry; all bound with sysSymFindByName.
// Components enter the tree through the POWERLINK library.
#pragma once

#include "platform/status.h"

namespace vrd7::kx {

// Names an open text file; 0 names none.
using Stream = u32;

} // namespace vrd7::kx

extern "C" {

// Opens a text file by a path such as "C:\Tree.txt". The only mode is "w".
vrd7::kx::Stream _fopen(const char* path, const char* mode);
// Lists the hardware tree into the stream and closes it.
vrd7::kx::Status _hwtreeShowEx(vrd7::kx::Stream stream);

// Reads a number by its whole path, such as "CYCLICSYSTEM/TASKCLASSES/TC#1/OutputDisplacement".
vrd7::kx::Status _KXRegDirectGetLong(const char* path, vrd7::i32* value);
}
