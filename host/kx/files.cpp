/*
 * Carries out the modules' file requests on the file devices of the present system. Each request
 * is a structure that the caller passes again and again until its status is no longer "busy";
 * serve() keeps count of the calls in the request itself, and runs the work or an injected failure
 * when the time has come. The work reaches the device through files() and returns the status that
 * the caller sees.
 */
#include "host/kx/system.h"

#include <fcntl.h>
#include <unistd.h>

namespace vrd7::host::os {
namespace {

// How often a request is answered with "busy" before it is carried out.
constexpr u32 busyAnswers = 2;

// O_EXCL makes an existing file fail with alreadyExists instead of being opened and overwritten.
constexpr int createFlags = O_RDWR | O_CREAT | O_EXCL;

FileDevices& files()
{
    return theSystem().files;
}

const char* orEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

// An unknown ident gives an empty name; the work itself then reports invalidIdent.
std::string nameOf(kx::FileIdent ident)
{
    const FileDevices::OpenFile* file = files().find(ident);
    return file != nullptr ? file->name : "";
}

// With two busy answers, progress goes 0, 1, 2: the first two calls return "busy" and the third
// does the work. Progress then returns to 0, so a further call starts a new request. Clearing
// enable midway also drops the count. An injected failure takes the place of the work, which then
// does not run.
template <typename Work>
void serve(kx::FileRequest& request, std::string_view function, std::string_view fileName, Work work)
{
    if (!request.enable) {
        request.status = kx::fileNotEnabled;
    } else if (request.progress++ < busyAnswers) {
        request.status = kx::fileBusy;
        return;
    } else {
        const kx::Status failure = injectedFailure(function, fileName);
        request.status = failure != kx::ok ? failure : work();
    }
    request.progress = 0;
}

int flagsFor(kx::FileMode mode)
{
    switch (mode) {
    case kx::FileMode::write: return O_WRONLY;
    case kx::FileMode::readWrite: return O_RDWR;
    default: return O_RDONLY;
    }
}

// The ident must be open, since the result of find() is not tested. Moving the file position does
// no harm, because reads and writes give their own offsets.
u32 lengthOf(kx::FileIdent ident)
{
    return static_cast<u32>(lseek(files().find(ident)->descriptor, 0, SEEK_END));
}

kx::Status readExactly(kx::FileIdent ident, u32 offset, void* destination, std::size_t length)
{
    const FileDevices::OpenFile* file = files().find(ident);
    if (file == nullptr)
        return kx::invalidIdent;
    // A read past the end is a failure, not a short success: 4 bytes at offset 8 of a 10-byte file
    // yield 2 and so deviceError.
    const bool whole = pread(file->descriptor, destination, length, offset) == static_cast<ssize_t>(length);
    return whole ? kx::ok : kx::deviceError;
}

kx::Status copyFile(const kx::FileCopyRequest& request)
{
    kx::FileIdent file = 0;
    if (const kx::Status status =
            files().open(orEmpty(request.sourceDevice), orEmpty(request.sourceName), O_RDONLY, file))
        return status;
    ByteVector content(lengthOf(file));
    kx::Status status = readExactly(file, 0, content.data(), content.size());
    // The source is closed before the destination is opened, since both use the same variable for
    // their ident.
    files().close(file);

    if (status == kx::ok)
        status = files().open(orEmpty(request.destinationDevice), orEmpty(request.destinationName), createFlags, file);
    if (status == kx::ok)
        status = files().write(file, 0, content.data(), content.size());
    // If the open failed, the ident is 0; if the read failed, it is that of the source, closed
    // already. Either way close() finds no entry and changes nothing.
    files().close(file);
    return status;
}

} // namespace

extern "C" {

void FileCreate(kx::FileCreateRequest* request)
{
    const char* name = orEmpty(request->name);
    serve(*request, __func__, name,
          [&] { return files().open(orEmpty(request->device), name, createFlags, request->ident); });
}

void FileOpen(kx::FileOpenRequest* request)
{
    const char* name = orEmpty(request->name);
    serve(*request, __func__, name, [&] {
        const kx::Status status = files().open(orEmpty(request->device), name, flagsFor(request->mode), request->ident);
        // The length is asked for only after a successful open, as lengthOf() needs an open file.
        request->length = status == kx::ok ? lengthOf(request->ident) : 0;
        return status;
    });
}

void FileClose(kx::FileCloseRequest* request)
{
    // After a successful close the second close below finds no entry; it matters when an injected
    // failure has kept the work from running.
    serve(*request, __func__, nameOf(request->ident), [&] { return files().close(request->ident); });
    // As with close(2), a file whose closing failed is closed all the same.
    if (request->enable && request->status != kx::fileBusy)
        files().close(request->ident);
}

void FileRead(kx::FileReadRequest* request)
{
    serve(*request, __func__, nameOf(request->ident),
          [&] { return readExactly(request->ident, request->offset, request->destination, request->length); });
}

void FileWrite(kx::FileWriteRequest* request)
{
    serve(*request, __func__, nameOf(request->ident),
          [&] { return files().write(request->ident, request->offset, request->source, request->length); });
}

void FileCopy(kx::FileCopyRequest* request)
{
    serve(*request, __func__, orEmpty(request->sourceName), [&] { return copyFile(*request); });
}

void FileDelete(kx::FileDeleteRequest* request)
{
    const char* name = orEmpty(request->name);
    serve(*request, __func__, name, [&] {
        const std::optional<std::string> path = files().pathOf(orEmpty(request->device), name);
        if (!path)
            return kx::invalidArgument;
        return unlink(path->c_str()) == 0 ? kx::ok : kx::notFound;
    });
}

} // extern "C"
} // namespace vrd7::host::os
