// The file library, bound with SystemGotSearch. Every call takes a request record, and is repeated
// with that same record for as long as its status is `fileBusy`.
#pragma once

#include "platform/status.h"

namespace vrd7::kx {

inline constexpr Status fileBusy = 65535;
inline constexpr Status fileNotEnabled = 65534;

// Names an open file; 0 names none.
using FileIdent = u32;

enum class FileMode : u8 { read = 0, write = 1, readWrite = 2 };

struct FileRequest {
    bool enable = true;
    Status status = ok;
    u32 progress = 0; // the library's own
};

// Fails for a file that exists. The new file is open for reading and writing.
struct FileCreateRequest : FileRequest {
    const char* device = nullptr;
    const char* name = nullptr;
    FileIdent ident = 0; // out
};

struct FileOpenRequest : FileRequest {
    const char* device = nullptr;
    const char* name = nullptr;
    FileMode mode = FileMode::read;
    FileIdent ident = 0; // out
    u32 length = 0;      // out
};

struct FileCloseRequest : FileRequest {
    FileIdent ident = 0;
};

// Fails unless the file holds all the bytes asked for.
struct FileReadRequest : FileRequest {
    FileIdent ident = 0;
    u32 offset = 0;
    void* destination = nullptr;
    u32 length = 0;
};

struct FileWriteRequest : FileRequest {
    FileIdent ident = 0;
    u32 offset = 0;
    const void* source = nullptr;
    u32 length = 0;
};

// Fails when the destination exists.
struct FileCopyRequest : FileRequest {
    const char* sourceDevice = nullptr;
    const char* sourceName = nullptr;
    const char* destinationDevice = nullptr;
    const char* destinationName = nullptr;
};

struct FileDeleteRequest : FileRequest {
    const char* device = nullptr;
    const char* name = nullptr;
};

} // namespace vrd7::kx

extern "C" {

void FileCreate(vrd7::kx::FileCreateRequest* request);
void FileOpen(vrd7::kx::FileOpenRequest* request);
void FileClose(vrd7::kx::FileCloseRequest* request);
void FileRead(vrd7::kx::FileReadRequest* request);
void FileWrite(vrd7::kx::FileWriteRequest* request);
void FileCopy(vrd7::kx::FileCopyRequest* request);
void FileDelete(vrd7::kx::FileDeleteRequest* request);
}
