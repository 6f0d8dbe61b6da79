// Plain data blocks and cams, in both directions.
#include "tests/nc_manager/transfer/drive_data_rig.h"

namespace vrd7::host {
namespace {

// Moves data blocks and cams between the controller and a simulated drive: downloads from a file,
// a module or memory, uploads into a file or module, and reads into a buffer of the caller. Each
// test builds a record, hands it to transfer through one of the short helpers, and then checks the
// bytes, the requests the drive has seen and the errors. The constants are parameter ids as they
// are expected in the list of written ids. Later tests break single requests or platform calls and
// then check the error and what follows it.
constexpr int camIndex = 501, camLength = 500, camFrame = 432, segment = 1070, lastSegment = 1071;

class DataBlocks : public DriveDataTest {
protected:
    // Cam 3 of the drive, and the data object "block".
    static datblock_axstruct cam(u16 objectType)
    {
        // Index 3 is also the one camInDrive looks at, so the two must be changed together.
        return {.device = "Disk",
                .name = "block",
                .object_type = objectType,
                .par_id = ParId::camData,
                .index1_par_id = ParId::camDataIndex,
                .index1 = 3};
    }

    datblock_axstruct camInto(u32 bufferLength)
    {
        datblock_axstruct block = cam(asModule);
        block.buffer_length = bufferLength;
        block.buffer = static_cast<u8*>(controller.allocate(bufferLength));
        return block;
    }

    bool download(const datblock_axstruct& block) { return transfer(ncDATA_BLOCK, ncDOWNLOAD, block); }
    bool upload(const datblock_axstruct& block) { return transfer(ncDATA_BLOCK, ncUPLOAD, block); }
    bool read(const datblock_axstruct& block) { return transfer(ncDATA_BLOCK, ncGET_PAR, block); }
    // The record is passed by value, so what transfer writes into it, such as sent_length, does
    // not reach the caller. A test that needs it calls transfer itself.
    bool downloadCam(datbl_user record) { return transfer(ncCAM_DATA, ncDOWNLOAD, record); }

    Buffer camInDrive() { return drive.block(ParId::camData, 3); }
    // A reference into the axis, so each transfer changes what it shows. A value that must outlast
    // the next transfer has to be copied.
    const datblock_axstruct& result = axis.data_block;
};

TEST_F(DataBlocks, AFileArrivesByteForByte)
{
    // A segment carries 252 bytes, and the last one has its own id even if it is full. So 252
    // bytes need only the last segment, 253 a full one and one byte, and 505 two full ones and one
    // byte.
    const std::pair<std::size_t, std::vector<int>> cases[] = {
        {1, {camIndex, camLength, lastSegment}},
        {252, {camIndex, camLength, lastSegment}},
        {253, {camIndex, camLength, segment, lastSegment}},
        {504, {camIndex, camLength, segment, lastSegment}},
        {505, {camIndex, camLength, segment, segment, lastSegment}},
    };
    for (const auto& [length, ids] : cases) {
        writeFile("block", patternOf(length));
        ASSERT_TRUE(download(cam(asFile)));
        EXPECT_EQ(camInDrive(), patternOf(length));
        EXPECT_EQ(writtenIds(), ids);
        EXPECT_EQ(result.length, length);
        EXPECT_EQ(result.ident, 0U);
    }
    // The last segment is sent at full size: byte 505 and 251 zeros. The drive knows the true
    // length from the length written before.
    Buffer oneByteAndZeros(252);
    oneByteAndZeros[0] = patternOf(505).back();
    // The final case of the loop was 505 bytes, so the latest write is its last segment.
    EXPECT_EQ(drive.writes().back().data, oneByteAndZeros);
    EXPECT_THAT(errors(), IsEmpty());
}

TEST_F(DataBlocks, WhatIsUploadedDownloadsAgain)
{
    for (const u16 type : {asModule, asFile}) {
        // All lengths are multiples of 4. On the way down 45000 bytes take 178 full segments and a
        // last one of 144 bytes.
        for (const std::size_t length : {4, 252, 256, 504, 45000}) {
            drive.setBlock(ParId::camData, patternOf(length), 3);
            ASSERT_TRUE(upload(cam(type)));
            EXPECT_EQ(type == asFile ? fileContent("block") : moduleContent("block"), patternOf(length));
            EXPECT_EQ(result.length, length);
            // For a module the record points straight at the module's data. A file has no address
            // and no ident.
            EXPECT_EQ(result.data_address.get(), type == asFile ? nullptr : controller.moduleData("block").data());
            const u32 ident = result.ident;
            EXPECT_EQ(ident == 0, type == asFile);

            // The cam is emptied first, so that equal content afterwards can only come from the
            // download.
            drive.setBlock(ParId::camData, {}, 3);
            ASSERT_TRUE(download(cam(type)));
            EXPECT_EQ(camInDrive(), patternOf(length));
            // The download finds the module that the upload made, so it reports the same ident.
            // For a file both are 0.
            EXPECT_EQ(result.ident, ident);
        }
    }
    const Bytes information = controller.moduleImage("block").subspan(76, 12);
    // Numbers of two bytes stand high byte first here: 1 and 0xF4 are 500, the id under which the
    // length of a cam is written.
    EXPECT_THAT(ByteVector(information.begin(), information.end()),
                ElementsAre(27, 0, 1, 0xF4, 0, 2, 0, 3, 16, 0, 0, 0));
}

TEST_F(DataBlocks, AnyOtherBlockTakesTwoIndexesAndIsOfItsOwnModuleType)
{
    controller.install(buildDataBlockModule("block", ParId::sequenceData, patternOf(12)));
    EXPECT_TRUE(download({.name = "block",
                          .par_id = ParId::sequenceData,
                          .index1_par_id = ParId::encoderDataBlockIndex,
                          .index1 = 7,
                          .index2_par_id = ParId::camDataIndex,
                          .index2 = 8}));
    // Both indexes must reach the drive before the length, as they choose the block that it
    // belongs to. The open place is the single segment that 12 bytes need.
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::encoderDataBlockIndex, 7), write(ParId::camDataIndex, 8),
                                            write(ParId::sequenceData, Value::of(u32{12})), _));

    EXPECT_FALSE(download(cam(asModule)));
    EXPECT_FALSE(upload(cam(asModule)));
    // The info holds the wanted module type, 27, in the high byte and the one found, 33, in the
    // low byte: 27 * 256 + 33 = 6945.
    EXPECT_THAT(errors(), AllOf(SizeIs(2), Each(errorOf(Error::dataModuleWrongType, 27 << 8 | 33))));
    // The upload was refused too, so it must not have replaced the module of the other type.
    EXPECT_EQ(moduleContent("block"), patternOf(12));
}

TEST_F(DataBlocks, AReadFillsExactlyItsBuffer)
{
    for (const u32 length : {32, 252, 253}) {
        drive.setBlock(ParId::camData, patternOf(length), 3);
        // One byte too few, for example 31 for 32. The single read that follows is the one that
        // yields the length, so no segment is fetched into a buffer that is too small.
        EXPECT_FALSE(read(camInto(length - 1)));
        EXPECT_THAT(drive.reads(), ElementsAre(ParId::camData));
        EXPECT_THAT(errors(), ElementsAre(errorOf(Error::transferBufferTooSmall)));

        // The drive still has that read open.
        ASSERT_TRUE(read(camInto(length)));
        // The read that broke off must be closed once before the new one begins.
        EXPECT_THAT(drive.writesOf(ParId::abortBlockRead), SizeIs(1));
        EXPECT_EQ(ByteVector(result.buffer.get(), result.buffer.get() + length), patternOf(length));
        EXPECT_THAT(errors(), IsEmpty());
    }
}

TEST_F(DataBlocks, AFaultyRecordSendsNothing)
{
    using Change = std::function<void(datblock_axstruct&)>;
    // Each case spoils a record that is otherwise complete. No module "block" is installed, so the
    // unchanged record ends with dataModuleMissing, and the other downloads show that their check
    // comes before the module is looked up. The two traceData records have no name either, so the
    // indexes are checked before the name.
    const std::tuple<u16, Change, Error> cases[] = {
        {ncDOWNLOAD, [](auto& b) { b.par_id = ParId::none; }, Error::transferParIdInvalid},
        {ncUPLOAD, [](auto& b) { b.par_id = ParId::maxSpeedPos; }, Error::transferParIdInvalid},
        {ncDOWNLOAD, [](auto& b) { b.index1_par_id = ParId::none; }, Error::transferIndex1ParIdInvalid},
        {ncDOWNLOAD, [](auto& b) { b.index2_par_id = ParId::camDataIndex; }, Error::transferIndex2ParIdInvalid},
        {ncDOWNLOAD, [](auto& b) { b = {.par_id = ParId::traceData, .index1_par_id = ParId::maxSpeedPos}; },
         Error::transferIndex1ParIdInvalid},
        {ncDOWNLOAD, [](auto& b) { b = {.par_id = ParId::traceData, .index2_par_id = ParId::maxSpeedPos}; },
         Error::transferIndex2ParIdInvalid},
        {ncDOWNLOAD, [](auto& b) { b.name[0] = 0; }, Error::transferNameMissing},
        {ncUPLOAD, [](auto& b) { b.name[0] = 0; }, Error::transferNameMissing},
        {ncDOWNLOAD, [](auto& b) { b.object_type = 2; }, Error::dataObjectTypeInvalid},
        {ncDOWNLOAD, [](auto&) {}, Error::dataModuleMissing},
        {ncGET_PAR, [](auto& b) { b.buffer = nullptr; }, Error::transferBufferZero},
        {ncGET_PAR, [](auto& b) { b.buffer_length = 0; }, Error::transferBufferLengthZero},
    };
    for (const auto& [action, change, error] : cases) {
        // Buffer, name and indexes are all set, so the same record serves download, upload and
        // read until change spoils it.
        datblock_axstruct block = camInto(8);
        change(block);
        EXPECT_FALSE(transfer(ncDATA_BLOCK, action, block));
        EXPECT_THAT(errors(), ElementsAre(errorOf(error)));
        EXPECT_THAT(drive.log(), IsEmpty());
    }
}

TEST_F(DataBlocks, ADriveErrorOrSilenceAtAnyRequestEndsThemAndTheNextOneWorks)
{
    // 600 bytes are segments of 252, 252 and 96. With index and length that makes 5 requests,
    // while a framed cam needs 3, for 240, 252 and 108 bytes.
    const ByteVector data = patternOf(600);
    writeFile("block", data);
    // The order matters: the uploads fetch the cam that the successful downloads of the first
    // entry have left in the drive.
    const std::pair<u32, std::function<bool()>> transfers[] = {
        {5, [&] { return download(cam(asFile)); }},
        {5, [&] { return upload(cam(asModule)); }},
        {5, [&] { return upload(cam(asFile)); }},
        {3, [&] { return downloadCam(inMemory(data, 3)); }},
    };
    for (const auto& [requests, run] : transfers) {
        // The first half of the rounds refuses requests and the second half leaves them
        // unanswered. With 5 requests, round 7 lets 2 pass and ignores the rest.
        for (u32 passed = 0; passed < 2 * requests; ++passed) {
            const bool silent = passed >= requests;
            const Requests rest = Requests::all().onRoad(Road::acyclic).after(passed % requests);
            silent ? drive.ignore(rest) : drive.refuse(rest);
            EXPECT_FALSE(run());
            // A refusal must be reported with the drive's own error, and silence with some other
            // one. In both cases just one error may be recorded.
            EXPECT_THAT(machine.takeErrors(axis),
                        ElementsAre(Conditional(silent, Ne(driveError::invalidValue), driveError::invalidValue)));
            drive.behave();
            // Run at once after the fault, so nothing that the broken transfer left open may
            // hinder it.
            EXPECT_TRUE(run());
            EXPECT_THAT(errors(), IsEmpty());
        }
    }
    EXPECT_EQ(camInDrive(), data);
    EXPECT_EQ(moduleContent("block"), data);
    EXPECT_EQ(fileContent("block"), data);
}

TEST_F(DataBlocks, AWarningIsRecordedAndFailsOnlyWhereItStandsInPlaceOfData)
{
    // The warning comes in place of the normal answer, once. An answer that only confirms a write
    // is not missed, so the transfer goes on. Where the length or a segment was to be read, the
    // data is lacking and the transfer must fail.
    const auto expectWarned = [&](ParId at, bool done, const std::function<bool()>& run) {
        drive.refuse(Requests{at}.once(), driveError::warning);
        EXPECT_EQ(run(), done) << toString(at);
        EXPECT_THAT(errors(), ElementsAre(errorOf(driveError::warning, 0, at)));
    };
    writeFile("block", patternOf(300));
    // Also puts the 300 bytes into the drive that the reads below fetch.
    ASSERT_TRUE(download(cam(asFile)));
    expectWarned(ParId::camDataIndex, true, [&] { return download(cam(asFile)); });
    expectWarned(ParId::writeLastSegment, true, [&] { return download(cam(asFile)); });
    expectWarned(ParId::writeLastSegment, true, [&] { return downloadCam(inMemory(patternOf(300))); });
    expectWarned(ParId::camDataIndex, true, [&] { return read(camInto(300)); });
    expectWarned(ParId::camData, false, [&] { return read(camInto(300)); });
    expectWarned(ParId::readSegment, false, [&] { return read(camInto(300)); });
}

TEST_F(DataBlocks, ABlockThatWasLeftOpenNeverGetsTheDataOfTheNext)
{
    writeFile("block", patternOf(300));
    // 300 bytes begin with a full segment. Its refusal leaves the block for cam 3 open in the
    // drive.
    drive.refuse(Requests{ParId::writeSegment}.once());
    ASSERT_FALSE(download(cam(asFile)));

    datblock_axstruct next = cam(asFile);
    next.index1 = 4;
    drive.refuse(Requests{ParId::abortBlockWrite}.once(), driveError::warning); // and the block stays open
    EXPECT_FALSE(download(next));
    // A segment sent now would go into the open block of cam 3, so the transfer must stop before
    // the first one.
    EXPECT_THAT(drive.writesOf(ParId::writeSegment), IsEmpty());
    EXPECT_TRUE(download(next));
    EXPECT_EQ(drive.block(ParId::camData, 4), patternOf(300));
}

TEST_F(DataBlocks, AFailingPlatformCallEndsThemWithItsError)
{
    drive.setBlock(ParId::camData, patternOf(300), 3);
    const std::tuple<const char*, u16, Error> cases[] = {
        {"QvmAllocModuleMemory", asModule, Error::dataModuleNoMemory},
        {"ncda_wr", asModule, Error::dataModuleWriteFailed},
        {"FileCreate", asFile, Error{32406}},
        {"FileWrite", asFile, Error{32407}},
    };
    for (const auto& [function, type, error] : cases) {
        // The function fails until clearFailures, not just once.
        controller.fail(function);
        EXPECT_FALSE(upload(cam(type))) << function;
        EXPECT_THAT(machine.takeErrors(axis), ElementsAre(error));
        // A failed upload must not leave the ident of a module in the record.
        EXPECT_EQ(result.ident, 0U);
        controller.clearFailures();
    }
    controller.fail("SM_malloc"); // only the file's buffer is missing
    // The upload succeeds although the allocation fails, so the buffer is not a condition for
    // writing the file.
    EXPECT_TRUE(upload(cam(asFile)));
    EXPECT_EQ(fileContent("block"), patternOf(300));
}

TEST_F(DataBlocks, ACamArrivesFramed)
{
    // The first frame holds a header of 12 bytes and up to 240 of data. 492 bytes are 240 + 252
    // and need one more segment, 493 need two.
    const std::pair<std::size_t, std::vector<int>> cases[] = {
        {1, {camFrame}},
        {240, {camFrame}},
        {241, {camFrame, lastSegment}},
        {492, {camFrame, lastSegment}},
        {493, {camFrame, segment, lastSegment}},
    };
    for (const auto& [length, ids] : cases) {
        datbl_user record = inMemory(patternOf(length), 3);
        ASSERT_TRUE(transfer(ncCAM_DATA, ncDOWNLOAD, record, &virtualAxis));
        EXPECT_EQ(camInDrive(), patternOf(length));
        EXPECT_EQ(writtenIds(), ids);
        EXPECT_EQ(record.sent_length, length);
    }
    Buffer header = drive.writes().front().data;
    header.resize(13);
    // Low byte first: index 3, then 0xED and 1, which is 493, the length of the last case. Byte 13
    // is the first byte of the cam itself.
    EXPECT_THAT(header, ElementsAre(3, 0, 0xED, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1));

    controller.install(buildDataBlockModule("profile", ParId::camData, patternOf(300)));
    // The cam comes from the module named here, so neither address nor length is given.
    EXPECT_TRUE(downloadCam({.name = "profile", .index = 3}));
    EXPECT_EQ(camInDrive(), patternOf(300));
}

TEST_F(DataBlocks, ACamRecordIsChecked)
{
    u8 data[4]{};
    // The first five are refused by the checks on the controller. In the fourth the length is
    // missing too, so the clash of name and address is noticed before the length.
    const std::pair<datbl_user, Error> cases[] = {
        {{.length = 4, .data = data}, Error::dataBlockIndexZero},
        {{.length = 4, .index = 1}, Error::dataBlockAddressZero},
        {{.data = data, .index = 1}, Error::dataBlockLengthZero},
        {{.data = data, .name = "profile", .index = 1}, Error::dataBlockNameAndAddress},
        {{.name = "profile", .index = 1}, Error::dataModuleMissing},
        // Index 0 goes out, and this drive has no such cam.
        {{.length = 4, .data = data, .index = 5, .flags = datbl_user::noIndex}, driveError::invalidValue},
    };
    for (const auto& [record, error] : cases) {
        EXPECT_FALSE(downloadCam(record));
        EXPECT_THAT(machine.takeErrors(axis), ElementsAre(error));
    }
}

TEST_F(DataBlocks, AMissingRecordIsReportedInTheAxis)
{
    axis.service.data_address = nullptr;
    for (const u16 subject : {ncCAM_DATA, ncPARAMETER_SEQUENCE, ncXML_PARAMETERS}) {
        // Called without the helpers, since those take a record to transfer and here there is
        // none. The error must therefore appear in the axis.
        ASSERT_EQ(machine.action(&axis, subject, ncDOWNLOAD), ncOK);
        machine.runCycles(5);
        EXPECT_THAT(errors(), ElementsAre(errorOf(Error::dataBlockRecordZero)));
    }
}

} // namespace
} // namespace vrd7::host
