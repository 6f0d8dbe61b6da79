#include "platform/files.h"
#include "platform/hardware_tree.h"
#include "tests/host/kx/fixture.h"

#include <filesystem>
#include <fstream>

namespace vrd7::host {
namespace {

namespace fs = std::filesystem;

template <typename Request>
Request finish(void (*call)(Request*), Request request)
{
    call(&request);
    EXPECT_EQ(request.status, kx::fileBusy);
    while (request.status == kx::fileBusy)
        call(&request);
    return request;
}

std::string contentOf(const fs::path& path)
{
    std::ifstream file{path};
    return {std::istreambuf_iterator<char>{file}, {}};
}

class Files : public BareController {
protected:
    Files()
    {
        fs::create_directories(directory / "sub");
        controller.addFileDevice("Disk", directory);
    }

    fs::path outside = controller.addFileDevice("Outside");
    fs::path directory = outside / "disk";
};

TEST_F(Files, AreWrittenAndReadAtOffsets)
{
    EXPECT_EQ(finish(FileOpen, {.device = "Disk", .name = "a.txt"}).status, kx::notFound);
    const kx::FileIdent created = finish(FileCreate, {.device = "Disk", .name = "a.txt"}).ident;
    EXPECT_EQ(finish(FileWrite, {.ident = created, .offset = 3, .source = "defg", .length = 4}).status, kx::ok);
    EXPECT_EQ(finish(FileWrite, {.ident = created, .offset = 0, .source = "abc", .length = 3}).status, kx::ok);
    EXPECT_EQ(finish(FileClose, {.ident = created}).status, kx::ok);
    EXPECT_EQ(finish(FileClose, {.ident = created}).status, kx::invalidIdent);
    EXPECT_EQ(finish(FileCreate, {.device = "Disk", .name = "a.txt"}).status, kx::alreadyExists);

    EXPECT_EQ(finish(FileCopy, {{}, "Disk", "a.txt", "Disk", "sub\\b.txt"}).status, kx::ok);
    EXPECT_EQ(finish(FileDelete, {.device = "Disk", .name = "a.txt"}).status, kx::ok);
    EXPECT_FALSE(fs::exists(directory / "a.txt"));

    const kx::FileOpenRequest opened = finish(FileOpen, {.device = "Disk", .name = "sub/b.txt"});
    EXPECT_EQ(opened.length, 7u);
    char text[8] = {};
    EXPECT_EQ(finish(FileRead, {.ident = opened.ident, .offset = 2, .destination = text, .length = 5}).status, kx::ok);
    EXPECT_STREQ(text, "cdefg");
    EXPECT_NE(finish(FileRead, {.ident = opened.ident, .offset = 3, .destination = text, .length = 5}).status, kx::ok);
    EXPECT_NE(finish(FileWrite, {.ident = opened.ident, .source = "x", .length = 1}).status, kx::ok);

    EXPECT_EQ(controller.openFileCount(), 1u);
    controller.stop();
    EXPECT_EQ(controller.openFileCount(), 0u);
}

TEST_F(Files, NoNameLeavesItsDevice)
{
    std::ofstream{outside / "secret"} << "kept";
    fs::create_directory(outside / "disk2");
    fs::create_directory_symlink(outside, directory / "link");
    fs::create_symlink(outside / "new", directory / "dangling");
    controller.addFileDevice("C", directory);

    const std::string absolute = outside / "";
    for (const std::string way :
         {"../", "..\\", "sub/../../", "missing/../../", "missing/../link/", "link/", "../disk2/", absolute.c_str()}) {
        SCOPED_TRACE(way);
        const std::string existing = way + "secret", fresh = way + "new";
        EXPECT_NE(finish(FileOpen, {.device = "Disk", .name = existing.c_str()}).status, kx::ok);
        EXPECT_NE(finish(FileDelete, {.device = "Disk", .name = existing.c_str()}).status, kx::ok);
        EXPECT_NE(finish(FileCreate, {.device = "Disk", .name = fresh.c_str()}).status, kx::ok);
        EXPECT_NE(finish(FileCopy, {{}, "Outside", "secret", "Disk", fresh.c_str()}).status, kx::ok);
        EXPECT_EQ(_fopen(("C:\\" + existing).c_str(), "w"), 0u);
    }
    EXPECT_EQ(_fopen("C:\\dangling", "w"), 0u);
    EXPECT_NE(finish(FileOpen, {.device = "Disk", .name = "sub"}).status, kx::ok);
    EXPECT_NE(finish(FileCreate, {.device = "Unknown", .name = "new"}).status, kx::ok);
    EXPECT_EQ(contentOf(outside / "secret"), "kept");
    EXPECT_FALSE(fs::exists(outside / "new"));
}

TEST_F(Files, FailAsTold)
{
    const kx::FileIdent file = finish(FileCreate, {.device = "Disk", .name = "a.txt"}).ident;
    controller.fail("FileWrite", {.subject = "a.txt", .after = 1, .times = 1, .status = 77});
    controller.fail("FileClose");
    std::vector<kx::Status> answers;
    for (u32 offset = 0; offset < 3; ++offset)
        answers.push_back(finish(FileWrite, {.ident = file, .offset = offset, .source = "x", .length = 1}).status);
    EXPECT_THAT(answers, ElementsAre(0, 77, 0));
    EXPECT_EQ(finish(FileClose, {.ident = file}).status, kx::deviceError);
    EXPECT_EQ(controller.openFileCount(), 0u);
}

TEST_F(Files, TheHardwareTreeIsListedOnDeviceC)
{
    controller.addFileDevice("C", directory);
    controller.addHardwareEntry("drive");
    controller.addHardwareEntry("motor");
    EXPECT_EQ(_hwtreeShowEx(_fopen("C:\\Tree.txt", "w")), kx::ok);
    EXPECT_EQ(contentOf(directory / "Tree.txt"), "drive\nmotor\n");
    EXPECT_EQ(controller.openFileCount(), 0u);
}

} // namespace
} // namespace vrd7::host
