#include "platform/hardware_tree.h"

#include "host/kx/system.h"

#include <fcntl.h>

namespace vrd7::host::os {

extern "C" {

// The drive letter is the name of a file device.
kx::Stream _fopen(const char* path, const char* mode)
{
    const std::string whole = path;
    const std::size_t colon = whole.find(":\\");
    if (colon == std::string::npos || std::string_view{mode} != "w" || injectedFailure(__func__, whole) != kx::ok)
        return 0;
    kx::FileIdent file = 0;
    theSystem().files.open(whole.substr(0, colon), whole.substr(colon + 2), O_WRONLY | O_CREAT | O_TRUNC, file);
    return file;
}

kx::Status _hwtreeShowEx(kx::Stream stream)
{
    std::string text;
    for (const std::string& line : theSystem().hardwareTree)
        text += line + '\n';
    const kx::Status written = theSystem().files.write(stream, 0, text.data(), text.size());
    const kx::Status closed = theSystem().files.close(stream);
    return written != kx::ok ? written : closed;
}

// The registry holds the output displacement of each task class, and nothing else.
kx::Status _KXRegDirectGetLong(const char* path, i32* value)
{
    for (const TaskClassOptions& taskClass : theSystem().options.taskClasses) {
        if (path == "CYCLICSYSTEM/TASKCLASSES/TC#" + std::to_string(taskClass.number) + "/OutputDisplacement") {
            *value = static_cast<i32>(taskClass.outputDisplacement.count());
            return kx::ok;
        }
    }
    return kx::notFound;
}

} // extern "C"
} // namespace vrd7::host::os
