// Data modules and files: from a caller's buffer, of the network trace, and through the sink and the source.
#include "nc_manager/storage/clock.h"
#include "nc_manager/storage/data_object.h"
#include "shared/net_trace_format.h"
#include "tests/nc_manager/storage/storage_rig.h"

namespace vrd7::host {
namespace {

using namespace testing;
using man::data_object;
using man::data_object_type;

// The image stores its words with the high byte first, whereas load takes them in the order of the
// host.
u32 bigWordAt(Bytes image, std::size_t offset)
{
    return byteSwapped(load<u32>(image.subspan(offset)));
}

TEST(PackedDate, ChangesItsCenturyAfter2027)
{
    // The fields are packed without gaps: 7 bits for the year, 4 for the month, 5 each for day and
    // hour, 6 each for minute and second, 7 for the hundredths. 2027 is stored as 127, the highest
    // value of 7 bits, so 2028 continues with 28.
    EXPECT_THAT(man::nc_pack_date_time_t5({2027, 12, 31, 23, 59, 59, 99}), ElementsAre(0xFF, 0x9F, 0xBF, 0x7D, 0xE3));
    EXPECT_THAT(man::nc_pack_date_time_t5({2028, 1, 1, 0, 0, 0, 0}), ElementsAre(28 << 1, 0x21, 0, 0, 0));
}

class ModuleRequest : public StorageTest {
protected:
    ParStructReq requestFor(const ByteVector& data)
    {
        // The data is copied into controller memory, which bounds it to the 1024 bytes of the
        // buffer.
        copyBytes(buffer, data);
        return {.name = "Profile", .module_type = 27, .version = 0x1234, .length = u32(data.size()), .data = buffer};
    }

    bool create(ParStructReq& request)
    {
        const auto submit = allocate(alloc::parStructAction).as<ParStructActionFunction>();
        // The status says that the request was accepted. Its result is found in the record, which
        // outcome evaluates.
        controller.callAs(slowClass,
                          [&] { EXPECT_EQ(submit(&ncList(), &request, nullptr, ncDATA_MODULE, ncSAVE, 0), ncOK); });
        return outcome(request.done, request.error);
    }

    u8 (&buffer)[1024] = *static_cast<u8 (*)[1024]>(controller.allocate(1024));
};

TEST_F(ModuleRequest, TheImageHasItsHeadDataAndPadding)
{
    // The clock is set before the module is created because its time becomes part of the image.
    controller.setCalendar({2024, 1, 31, 0, 12, 34, 56, 70});
    ParStructReq request = requestFor({1, 2, 3, 4, 5});
    ASSERT_TRUE(create(request));

    kx::PackedName name{};
    conv_asc2qvstr("Profile", &name);
    // The packing is written out by hand, so that the code under test does not supply its own
    // expectation. The last byte is 7 because 70 ms are 7 hundredths.
    const ByteVector date{124 << 1, 1 << 5 | 31, 12 << 3 | 34 >> 3, (34 & 7) << 5 | 56 >> 1, 7};
    ByteVector expected;
    // The data starts at 88, its 5 bytes are padded to 8 and end at 96, and a checksum word makes
    // a total of 100. The version 0x1234 is split into two bytes, each followed by the date.
    for (const ByteVector& part :
         std::initializer_list<ByteVector>{{0x2B, 0x97, 70, 2},
                                           copyOf(name.bytes),
                                           {0, 3, 0, 0, 0, 100},
                                           ByteVector(8),
                                           {0x40, 0, 0, 0, 0, 0},
                                           {0, 0, 0, 48, 0, 0, 0, 88, 0, 0, 0, 88, 0, 0, 0, 96},
                                           {0x12},
                                           date,
                                           {0x34},
                                           date,
                                           ByteVector(16),
                                           {27, 128, 0, 0, 0, 2, 0, 0, 16, 0, 0, 0},
                                           {1, 2, 3, 4, 5, 0, 0, 0}})
        expected.insert(expected.end(), part.begin(), part.end());
    // The comparison stops at 96 and so leaves out the checksum word.
    EXPECT_EQ(copyOf(controller.moduleImage("Profile").first(96)), expected);
    EXPECT_EQ(request.ident, _moHandleToDataObjId(_moFindByName("Profile")));
}

TEST_F(ModuleRequest, EachStartedRunOfWordsGetsAChecksumWord)
{
    // 88 + 420 is 508 bytes or 127 words, which need one checksum word: 512 in total. One byte
    // more is padded to 512 bytes, starts a second run and needs two words: 520.
    for (const auto& [length, end, total] : {std::array{420U, 508U, 512U}, {421, 512, 520}}) {
        ParStructReq request = requestFor(pattern(length));
        ASSERT_TRUE(create(request));
        EXPECT_EQ(bigWordAt(controller.moduleImage("Profile"), 44), end);
        EXPECT_EQ(bigWordAt(controller.moduleImage("Profile"), 14), total);
    }
}

TEST_F(ModuleRequest, TakesAForeignPackageAndKeepsType20InSection1)
{
    ParStructReq request = requestFor(pattern(8));
    request.module_type = 20;
    request.hardware = 0x8100;
    ASSERT_TRUE(create(request));
    const Bytes image = controller.moduleImage("Profile");
    // The data lies between the offsets stored at 36 and 40. For type 27 these two are equal, and
    // the data comes before the offset at 44.
    EXPECT_EQ(bigWordAt(image, 36), 88U);
    EXPECT_EQ(bigWordAt(image, 40), 96U);
    // This is the high byte of the requested hardware; a request without one gets 128 here.
    EXPECT_EQ(image[77], 0x81);
}

TEST_F(ModuleRequest, AFailureLeavesTheOldModule)
{
    const auto failing = [this](const char* call) { return [=, this](ParStructReq&) { controller.fail(call); }; };
    // A wrong type reports the requested type in the high byte of the info and the existing one in
    // the low byte. A length of 0xFFFFFFF0 would overflow together with the head and is reported
    // as UINT32_MAX, while 8 bytes of data need 88 + 8 + 4 = 100.
    const std::pair<std::function<void(ParStructReq&)>, err_rec> cases[] = {
        {[](auto& r) { r.name[0] = 0; }, errorOf(Error::dataObjectRecordNameZero)},
        {[](auto& r) { r.data = nullptr; }, errorOf(Error::dataObjectAddressZero)},
        {[](auto& r) { r.length = 0; }, errorOf(Error::dataObjectLengthZero)},
        {[](auto& r) { r.module_type = 33; }, errorOf(Error::dataModuleWrongType, 33 << 8 | 27)},
        {[](auto& r) { copyText(r.name, "vrd7man"); }, errorOf(Error::notNcDataModule)},
        {[](auto& r) { std::memset(r.name, 'n', 32); }, errorOf(Error::dataModuleNameInvalid, kx::invalidArgument)},
        {[](auto& r) { r.length = 0xFFFFFFF0; }, errorOf(Error::dataModuleNoMemory, UINT32_MAX)},
        {failing("QvmAllocModuleMemory"), errorOf(Error::dataModuleNoMemory, 100)},
        {failing("QvmFlushModuleMemory"), errorOf(Error::dataModuleFlushFailed, kx::deviceError)},
        {failing("_QV_installEx"), errorOf(Error::dataModuleInstallFailed, kx::deviceError)},
    };
    // The old module has other data than the requests, so any replacement would show.
    controller.install(buildNcDataModule("Profile", 27, {9, 9, 9, 9}));
    for (const auto& [spoil, expected] : cases) {
        ParStructReq request = requestFor(pattern(8));
        spoil(request);
        EXPECT_FALSE(create(request));
        EXPECT_EQ(request.error_record, expected);
        EXPECT_THAT(copyOf(controller.moduleData("Profile")), ElementsAre(9, 9, 9, 9));
        // The failures are set without a limit and would otherwise affect the following rows.
        controller.clearFailures();
    }
}

TEST(OlderModuleInterface, InstallsAndGivesTheIdent)
{
    TestMachine machine;
    // The function is hidden before the boot, so that the manager starts without it and has to
    // install modules in the older way.
    machine.controller().hide("_QV_installEx");
    ASSERT_TRUE(machine.boot());
    const u32 data = 0x04030201;
    ParStructReq request{.name = "Old", .module_type = 33, .length = sizeof data, .data = &data};
    machine.axis("Axis").service.data_address = &request;
    ASSERT_EQ(machine.action(&machine.axis("Axis"), ncOBJECT_DATA_MODULE, ncSAVE), ncOK);
    ASSERT_TRUE(machine.runUntil([&] { return request.done != 0; }));
    EXPECT_EQ(load<u32>(machine.controller().moduleData("Old")), data);
    EXPECT_EQ(request.ident, _moHandleToDataObjId(_moFindByName("Old")));
}

class NetTraceSaving : public StorageTest {
protected:
    bool save(u16 target, const std::string& name = "Net")
    {
        // As the tests below show, 0 saves into a module, 1 into a file and 2 into a file with
        // date and time in its name.
        request.target = target;
        copyText(request.name, name);
        EXPECT_EQ(machine.action(&global, ncNET_TRACE, ncSAVE), ncOK);
        return outcome(request.done, request.error);
    }

    ncNET_GLOBAL& global = machine.netGlobal();
    // The assignment yields the record inside the global object, so the reference is to what the
    // manager reads and not to a copy.
    NetTraceSave& request = global.net_trace.save = {.device = "Disk"};
};

TEST_F(NetTraceSaving, GoesIntoAModuleOrAFile)
{
    ASSERT_TRUE(save(0));
    EXPECT_EQ(request.ident, _moHandleToDataObjId(_moFindByName("Net")));
    EXPECT_THAT(copyOf(controller.moduleImage("Net").subspan(76, 12)),
                ElementsAre(30, 128, 0, 0, 0, 2, 0, 0, softwareVersion >> 8, softwareVersion & 0xFF, 0, 0));
    const ByteVector module = copyOf(controller.moduleData("Net"));
    const auto header = load<mtrc_bin_hdr>(module);
    EXPECT_STREQ(header.magic, "MTrcBinDat01");
    EXPECT_EQ(header.sw_version, softwareVersion);
    const auto area = load<net_trace_area_hdr>(Bytes{module}.subspan(sizeof header));
    EXPECT_GT(module.size(), area.ring16->entries * sizeof(net_trace_rec));
    EXPECT_EQ(area.ring16->enabled, 1) << "the trace runs again";

    // The existing file is 100 bytes longer than the new content. Were it overwritten in place,
    // its tail would remain and the size would be wrong.
    std::ofstream{directory / "Net.bin"} << std::string(module.size() + 100, 'x');
    ASSERT_TRUE(save(1));
    EXPECT_EQ(request.ident, 0U);
    EXPECT_EQ(file("Net.bin").size(), module.size());
    // The trace has gone on recording between the two saves, so just the beginning is compared.
    EXPECT_TRUE(std::equal(module.begin(), module.begin() + 64, file("Net.bin").begin()));

    controller.setCalendar({2024, 1, 31, 0, 12, 34, 56, 70});
    // Two dots inside a name are no step to the parent directory, so this path must be accepted.
    std::filesystem::create_directory(directory / "a..b");
    ASSERT_TRUE(save(2, "a..b/Net"));
    EXPECT_EQ(file("a..b/Net_20240131_12345607.bin").size(), module.size());
}

TEST_F(NetTraceSaving, ReportsEachFailingFileCall)
{
    const std::pair<const char*, Error> cases[] = {{"FileDelete", Error::fileDeleteFailed},
                                                   {"FileCreate", Error::fileCreateFailed},
                                                   {"FileWrite", Error::fileWriteFailed}};
    for (const auto& [call, expected] : cases) {
        // The save that succeeds first leaves a file behind, without which there would be nothing
        // to delete.
        ASSERT_TRUE(save(1));
        controller.fail(call);
        EXPECT_FALSE(save(1));
        EXPECT_EQ(request.error_record, errorOf(expected, kx::deviceError));
        EXPECT_EQ(global.message.shown.number, expected);
        // The error has to be acknowledged for the next one to be shown.
        machine.action(&global, ncMESSAGES, ncACKNOWLEDGE);
        controller.clearFailures();
    }
    controller.fail("FileClose");
    EXPECT_FALSE(save(1, "Other"));
    EXPECT_EQ(request.error_record.number, Error::fileCloseFailed);
    // Closing still fails here as well, yet the reason reported is that of the write, which came
    // first.
    controller.fail("FileWrite");
    EXPECT_FALSE(save(1, "Third"));
    EXPECT_EQ(request.error_record.number, Error::fileWriteFailed);
}

TEST_F(NetTraceSaving, RefusesABadRequest)
{
    const auto errorOfSave = [this](u16 target, const std::string& name) {
        EXPECT_FALSE(save(target, name));
        return request.error_record.number;
    };
    EXPECT_EQ(errorOfSave(3, "Net"), Error::dataObjectTypeInvalid);
    EXPECT_EQ(errorOfSave(0, ""), Error::dataObjectNameMissing);
    EXPECT_EQ(errorOfSave(0, "initpar1"), Error::dataModuleWrongType);
    // The paths leave the device directory by a parent step or an absolute start, with either kind
    // of separator.
    for (const char* outside : {"../Net", "/tmp/Net", "\\Net", "a/../../Net", "a\\..", ".."})
        EXPECT_EQ(errorOfSave(1, outside), Error::fileCreateFailed) << outside;
    request.device[0] = 0;
    EXPECT_EQ(errorOfSave(1, "Net"), Error::fileDeviceMissing);
    list().file_fn_ok = false;
    // The device name is still empty, so the library is checked before the device.
    EXPECT_EQ(errorOfSave(1, "Net"), Error::fileLibraryMissing);
    request.format = 1;
    EXPECT_EQ(errorOfSave(0, "Net"), Error::dataObjectFormatInvalid);
}

class SinkAndSource : public StorageTest {
protected:
    // The pieces lie around the size of the file buffer.
    bool write(const data_object& object)
    {
        bool written = true;
        controller.call([&] {
            man::output_sink sink{list(), err};
            written = sink.open(object, {{man::nc_module_type::data_block}}, data.size());
            ByteReader rest{data};
            // The pieces add up to the 60008 bytes of the data. After 19999 bytes, one more gives
            // exactly 20000 and the next goes beyond; then follow pieces one byte above and
            // exactly at that size, and a small rest.
            for (const u32 piece : {19'999, 1, 1, 20'001, 20'000, 6})
                written = written && sink.write(rest.take(piece));
            written = written && sink.finish();
        });
        return written;
    }

    std::optional<ByteVector> read(const data_object& object)
    {
        std::optional<ByteVector> content;
        controller.call([&] {
            man::input_source source;
            // The content is copied while the source still exists; on failure the optional stays
            // empty.
            if (nc_get_datobj_data(list(), err, object, man::nc_module_type::data_block, source))
                content = copyOf(source.data);
        });
        return content;
    }

    const ByteVector data = pattern(60'008);
    const data_object asModule{.name = "Block"};
    const data_object asFile{data_object_type::file, "Block", "Disk", ".dat"};
    err_rec err{};
};

TEST_F(SinkAndSource, WhatIsWrittenIsReadAgain)
{
    for (const data_object& object : {asModule, asFile}) {
        ASSERT_TRUE(write(object));
        EXPECT_EQ(read(object), data);
    }
    controller.fail("SM_malloc");
    // When no memory can be had for the buffer, the file is written without one and must have the
    // same content.
    ASSERT_TRUE(write(asFile)) << "without a buffer";
    EXPECT_EQ(file("Block.dat"), data);
}

TEST_F(SinkAndSource, AFailureEndsWithItsReason)
{
    ASSERT_TRUE(write(asFile));
    // The order follows the read itself: the file is opened, memory for its content is allocated,
    // then it is read and closed. Each failure lasts for one call.
    const std::pair<const char*, Error> reading[] = {{"FileOpen", Error::fileOpenFailed},
                                                     {"QvmAllocModuleMemory", Error::dataModuleNoMemory},
                                                     {"FileRead", Error::fileReadFailed},
                                                     {"FileClose", Error::fileCloseFailed}};
    for (const auto& [call, expected] : reading) {
        controller.fail(call, {.times = 1});
        EXPECT_FALSE(read(asFile));
        EXPECT_EQ(err.number, expected);
    }
    // The path goes out of the directory and back to a file that exists, so the refusal comes from
    // the path and not from an absent file.
    EXPECT_FALSE(read({data_object_type::file, "../" + directory.filename().string() + "/Block.dat", "Disk"}));
    EXPECT_EQ(err, errorOf(Error::fileOpenFailed));
    EXPECT_FALSE(read(asModule));
    EXPECT_EQ(err.number, Error::dataModuleMissing);

    for (u32 good = 0; good < 5; ++good) { // the last write is that of finish()
        controller.fail("FileWrite", {.after = good, .times = 1});
        EXPECT_FALSE(write(asFile)) << good;
        // The record is emptied after each pass, so that an old error cannot pass for a new one.
        EXPECT_EQ(std::exchange(err, {}).number, Error::fileWriteFailed);
    }
    controller.fail("ncda_wr");
    EXPECT_FALSE(write(asModule));
    EXPECT_EQ(err.number, Error::dataModuleWriteFailed);
}

TEST_F(SinkAndSource, MemoryIsNotOverrun)
{
    u8 memory[4]{};
    man::output_sink sink{list(), err};
    sink.open_memory(memory);
    EXPECT_TRUE(sink.write(pattern(3)));
    // Three of the four bytes are taken, so two more do not fit. The piece is refused as a whole,
    // and the last byte stays zero.
    EXPECT_FALSE(sink.write(pattern(2)));
    EXPECT_THAT(memory, ElementsAre(1, 2, 3, 0));
}

} // namespace
} // namespace vrd7::host
