// File devices and open files. A device is a directory that no name can leave.
#pragma once

#include "platform/files.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vrd7::host::os {

class FileDevices {
public:
    struct OpenFile {
        int descriptor = -1;
        std::string name;
    };

    FileDevices() = default;
    ~FileDevices();
    FileDevices(const FileDevices&) = delete;
    FileDevices& operator=(const FileDevices&) = delete;

    // Makes a temporary directory when none is given. Returns the directory.
    std::string add(const std::string& device, const std::string& directory);

    // Nothing for an unknown device or a name that leads out of it. Both "/" and "\" divide a name.
    std::optional<std::string> pathOf(const std::string& device, std::string name) const;

    // `flags` are those of open(2).
    kx::Status open(const std::string& device, const std::string& name, int flags, kx::FileIdent& ident);
    const OpenFile* find(kx::FileIdent ident) const;
    kx::Status write(kx::FileIdent ident, u32 offset, const void* data, std::size_t length) const;
    kx::Status close(kx::FileIdent ident);
    void closeAll();
    std::size_t openCount() const { return open_.size(); }

private:
    std::map<std::string, std::string> directories_;
    std::vector<std::string> temporaryDirectories_;
    std::map<kx::FileIdent, OpenFile> open_;
    kx::FileIdent lastIdent_ = 0;
};

} // namespace vrd7::host::os
