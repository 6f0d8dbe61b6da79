/*
 * Keeps file devices, each a name for a host directory, and the files opened in them. add()
 * registers a directory, pathOf() turns a device and a name into a host path or refuses it, and
 * open() uses that path and gives out an ident, through which write() and close() reach the
 * descriptor. Idents count up from 1, so 0 stands for no file.
 */
#include "host/kx/file_devices.h"

#include "host/kx/fatal.h"
#include "host/kx/look_up.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vrd7::host::os {

namespace fs = std::filesystem;

// Files are closed before the temporary directories that may hold them are removed. Directories
// given by the caller stay.
FileDevices::~FileDevices()
{
    closeAll();
    std::error_code ignored;
    for (const std::string& directory : temporaryDirectories_)
        fs::remove_all(directory, ignored);
}

std::string FileDevices::add(const std::string& device, const std::string& directory)
{
    std::string path = directory;
    if (path.empty()) {
        // mkdtemp writes the final name over the X characters in place, so path holds the real
        // directory afterwards.
        path = fs::temp_directory_path() / "vrd7-XXXXXX";
        if (mkdtemp(path.data()) != nullptr)
            temporaryDirectories_.push_back(path);
    }
    std::error_code error;
    if (!fs::is_directory(path, error))
        fatal("a file device needs a directory, which this is not: ", path);
    // pathOf() compares resolved paths with this one, so it must be stored resolved too. Adding a
    // device again replaces its directory.
    return directories_[device] = fs::canonical(path);
}

std::optional<std::string> FileDevices::pathOf(const std::string& device, std::string name) const
{
    const std::string* directory = lookUp(directories_, device);
    if (directory == nullptr)
        return std::nullopt;
    for (char& character : name)
        character = character == '\\' ? '/' : character;

    // Symbolic links are resolved, so that none leads out. ".." goes first, since resolving ends at a missing
    // directory, and "missing/../link" would get past it.
    std::error_code error;
    // With the directory /d, "a/../b" gives /d/b, while "../x" gives /x and is refused below. An
    // absolute name replaces the directory when joined, and is refused in the same way.
    const std::string path = fs::weakly_canonical((fs::path{*directory} / name).lexically_normal(), error);
    // The empty part adds a closing slash, without which /data/dev would also match /data/dev2/x.
    const std::string prefix = fs::path{*directory} / "";
    if (error || path.size() <= prefix.size() || !path.starts_with(prefix))
        return std::nullopt;
    return path;
}

kx::Status FileDevices::open(const std::string& device, const std::string& name, int flags, kx::FileIdent& ident)
{
    // A failed open leaves 0 here, which copyFile() relies on when it closes without asking
    // whether the open succeeded.
    ident = 0;
    const std::optional<std::string> path = pathOf(device, name);
    if (!path)
        return kx::invalidArgument;

    // A link that is still in the path is a dangling one, whose target has not been checked.
    constexpr mode_t readAndWrite = 0666;
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no other end; the check for
    // a regular file then refuses it.
    const int descriptor = ::open(path->c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, readAndWrite);
    if (descriptor < 0) {
        switch (errno) {
        case ENOENT: return kx::notFound;
        case EEXIST: return kx::alreadyExists;
        default: return kx::deviceError;
        }
    }
    struct stat file {};
    // Lengths and offsets are 32 bits wide, so a longer file could not be described to the
    // modules.
    if (fstat(descriptor, &file) != 0 || !S_ISREG(file.st_mode) || file.st_size > UINT32_MAX) {
        ::close(descriptor);
        return kx::invalidArgument;
    }
    ident = ++lastIdent_;
    open_[ident] = {descriptor, name};
    return kx::ok;
}

const FileDevices::OpenFile* FileDevices::find(kx::FileIdent ident) const
{
    return lookUp(open_, ident);
}

kx::Status FileDevices::write(kx::FileIdent ident, u32 offset, const void* data, std::size_t length) const
{
    const OpenFile* file = find(ident);
    if (file == nullptr)
        return kx::invalidIdent;
    return pwrite(file->descriptor, data, length, offset) == static_cast<ssize_t>(length) ? kx::ok : kx::deviceError;
}

kx::Status FileDevices::close(kx::FileIdent ident)
{
    // The entry goes before the descriptor is closed, so the ident is invalid afterwards even if
    // ::close fails. closeAll() needs this to come to an end.
    const auto file = open_.extract(ident);
    if (file.empty())
        return kx::invalidIdent;
    return ::close(file.mapped().descriptor) == 0 ? kx::ok : kx::deviceError;
}

void FileDevices::closeAll()
{
    while (!open_.empty())
        close(open_.begin()->first);
}

} // namespace vrd7::host::os
