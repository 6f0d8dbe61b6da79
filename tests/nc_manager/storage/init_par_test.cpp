// Saving and loading init-parameter modules, and the tables and saves of setup runs.
#include "host/project/drive_parameters.h"
#include "shared/par_table.h"
#include "shared/text.h"
#include "tests/nc_manager/storage/storage_rig.h"

namespace vrd7::host {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Base for the module tests. Its helpers go through the axis record as a program would: name in,
// action started, then done or error read back. The checks in the base class destructor also cover
// failed saves, so a save that gives up must release the memory it took.
class InitParModules : public StorageTest {
protected:
    // The name has to be in the record before the action starts, because the action has no other
    // argument that carries it. True means done, false means error; the error records stay queued
    // for the test to take.
    bool run(VRD7AXIS_typ& record, u16 action, const std::string& name)
    {
        copyText(record.init_par.name, name);
        perform(record, ncGLOBAL, action);
        return outcome(record.init_par.done, record.init_par.error);
    }

    // Puts a ready-made module on the controller without using the save under test. In its data
    // the first chunk's head is at byte 16 and its values at byte 20; every chunk has a head of 4
    // bytes.
    void install(const std::string& name, const InitParameters& parameters, u8 memoryType = kx::userMemory)
    {
        controller.install(buildNcDataModule(name, initParameterModule, initParameterData(parameters)), memoryType);
    }
};

TEST_F(InitParModules, WhatIsSavedLoadsAgain)
{
    for (VRD7AXIS_typ* record : {&axis, &virtualAxis}) {
        // Two names, so that the virtual axis creates a module of its own instead of saving into
        // the real axis's module, which would be refused for its object type.
        const std::string name = record == &axis ? "SavedReal" : "SavedVirt";
        record->limits.pos_sw_end = 4711;
        ASSERT_TRUE(run(*record, ncSAVE, name));
        const u32 ident = record->init_par.ident;
        EXPECT_EQ(ident, _moHandleToDataObjId(_moFindByName(name.c_str())));
        // The indexes count from byte 4 of the module's data, so bytes 10, 13 and 14 are the ones
        // compared.
        const Bytes information = controller.moduleData(name).subspan(4, 12);
        EXPECT_THAT((ByteVector{information[6], information[9], information[10]}), ElementsAre(255, 255, 0));

        // Overwritten so that the 4711 found afterwards can only have come from the module.
        record->limits.pos_sw_end = 1;
        ASSERT_TRUE(run(*record, ncLOAD, name));
        EXPECT_EQ(record->limits.pos_sw_end, 4711);
        EXPECT_EQ(record->init_par.ident, ident);
    }
}

TEST_F(InitParModules, AnExistingModuleKeepsItsShapeAndTakesEffectAtTheNextStart)
{
    constexpr u8 otherMemory = 66;
    // One chunk of four zero bytes, with a node and a memory type that differ from the defaults. A
    // save may fill in the four bytes but must leave the rest as it was.
    install("Own", {.chunks = {{offsetof(VRD7AXIS_typ, limits.pos_sw_end), ByteVector(4)}}, .node = 7}, otherMemory);
    const ByteVector before = copyOf(controller.moduleData("Own"));
    const std::size_t length = controller.moduleImage("Own").size();
    axis.limits.pos_sw_end = 0x04030201;
    ASSERT_TRUE(run(axis, ncSAVE, "Own"));
    // The second save meets a module that has already been saved into, and must neither append to
    // it nor change its size.
    ASSERT_TRUE(run(axis, ncSAVE, "Own"));

    ByteVector expected = before;
    // The limit 0x04030201 lies in memory as 1, 2, 3, 4, which is pattern(4). It belongs at byte
    // 20: 16 bytes in front, then the chunk's head of 4.
    std::copy_n(pattern(4).begin(), 4, expected.begin() + 20);
    EXPECT_EQ(copyOf(controller.moduleData("Own")), expected);
    EXPECT_EQ(controller.moduleImage("Own").size(), length);
    EXPECT_EQ(_moGetMemType(_moFindByName("Own")), otherMemory);

    ASSERT_TRUE(run(axis, ncSAVE, "initpar1"));
    // Cleared after the save, so the value seen after the restart must come from initpar1, which
    // is loaded during boot.
    axis.limits.pos_sw_end = 0;
    machine.restart();
    ASSERT_TRUE(machine.boot());
    EXPECT_EQ(axis.limits.pos_sw_end, 0x04030201);
}

TEST_F(InitParModules, AFailureEndsWithErrorAndItsReason)
{
    install("Foreign", {.package = HardwareId{0x81}});
    // The first chunk takes bytes 16 to 27, so the second one's head is at 28 and its 40 values
    // would reach byte 72. Cutting at 48 leaves a whole first chunk and a broken second one, and
    // the expected info 28 names the broken chunk's position.
    ByteVector cut = initParameterData({.chunks = {{428, ByteVector(8)}, {440, ByteVector(40)}}});
    cut.resize(48);
    controller.install(buildNcDataModule("Cut", initParameterModule, cut));

    // The same module can fail differently by action: vrd7cfg is a wrong type for a load but no
    // init-parameter module for a save. For a mismatch, the info holds what was found in the
    // module, such as ncV_AXIS or 0x81.
    const std::tuple<u16, const char*, err_rec> cases[] = {
        {ncLOAD, "Missing", errorOf(Error::dataModuleMissing)},
        {ncLOAD, "vrd7cfg", errorOf(Error::dataModuleWrongType, 12 << 8 | 11)},
        {ncLOAD, "initpar2", errorOf(Error::initParObjectTypeMismatch, ncV_AXIS)},
        {ncSAVE, "initpar2", errorOf(Error::initParObjectTypeMismatch, ncV_AXIS)},
        {ncSAVE, "Foreign", errorOf(Error::initParHardwareIdMismatch, 0x81)},
        {ncSAVE, "vrd7cfg", errorOf(Error::notInitParModule)},
        {ncSAVE, "vrd7man", errorOf(Error::notInitParModule)},
        {ncSAVE, "no name", errorOf(Error::dataModuleNameInvalid, kx::invalidArgument)},
        {ncSAVE, "Cut", errorOf(Error::initParRangeExceeded, 28)},
    };
    for (const auto& [action, name, expected] : cases) {
        EXPECT_FALSE(run(axis, action, name)) << name;
        EXPECT_THAT(machine.takeErrorRecords(axis), ElementsAre(expected)) << name;
    }
    // A save checks all chunks before it writes: even the intact first chunk keeps its old bytes.
    // A load behaves differently and keeps what it entered before the bad chunk.
    EXPECT_EQ(copyOf(controller.moduleData("Cut")), cut);

    // Each of these saves must fail without leaving a module called New behind. Otherwise the next
    // one would save into the existing module and never reach the step that is to fail.
    const auto errorOfSave = [this] {
        EXPECT_FALSE(run(axis, ncSAVE, "New"));
        return machine.takeErrors(axis);
    };
    controller.fail("QvmAllocModuleMemory", {.times = 1});
    EXPECT_THAT(errorOfSave(), ElementsAre(Error::dataModuleNoMemory));
    controller.fail("_QV_installEx", {.times = 1});
    EXPECT_THAT(errorOfSave(), ElementsAre(Error::dataModuleInstallFailed));
    objectOf(axis).hw_id = HardwareId::cnc;
    EXPECT_THAT(errorOfSave(), ElementsAre(Error::dataModuleMissing)) << "only for objects of the manager's own";
    objectOf(axis).hw_id = HardwareId::vrd7;
    // With the template empty, its allocation status decides the reason: untouched it means there
    // is none for this object type, with outOfMemory it means that memory ran short.
    list().templates.axis = {};
    EXPECT_THAT(errorOfSave(), ElementsAre(Error::noInitParForObjectType));
    list().templates.axis.allocation_status = kx::outOfMemory;
    EXPECT_THAT(errorOfSave(), ElementsAre(Error::initParNoMemory));
}

TEST_F(InitParModules, AModuleCannotWriteTheRecordInWhichItsLoadReports)
{
    const InitParameterChunk limit{offsetof(VRD7AXIS_typ, limits.pos_sw_end), copyOf(bytesOf(i32{4711}))};
    // Copies what the record holds now, so loading such a chunk changes nothing and the test sees
    // only whether the range is accepted.
    const auto chunkAt = [this](std::size_t offset, std::size_t length) {
        return InitParameterChunk{static_cast<u16>(offset), copyOf(bytesOf(axis).subspan(offset, length))};
    };
    constexpr std::size_t start = offsetof(VRD7AXIS_typ, init_par);
    constexpr std::size_t end = start + sizeof(AxisInitPar);

    // Each covers a part of the record: from the field before it up to its error byte, its ident, its name's last byte.
    const std::tuple<const char*, u16, ByteVector> covering[] = {
        {"Errors", start - 4, {0, 0, 0, 0, 0x44, 1}},
        {"Ident", offsetof(VRD7AXIS_typ, init_par.ident), ByteVector(4, 0xFF)},
        {"NameEnd", end - 1, {'X'}},
    };
    // The harmless limit comes first, with its head at 16 and its values at 20 to 23. The refused
    // chunk therefore starts at 24, the info expected for all three.
    for (const auto& [name, offset, values] : covering) {
        install(name, {.chunks = {limit, {offset, values}}});
        axis.limits.pos_sw_end = 1;
        EXPECT_FALSE(run(axis, ncLOAD, name)) << name;
        EXPECT_THAT(machine.takeErrorRecords(axis), ElementsAre(errorOf(Error::initParRangeExceeded, 24))) << name;
        // Chunks are entered one after the other and are not taken back, so the limit holds
        // although the load failed. The ident stays 0 and the name stays as the caller wrote it.
        EXPECT_EQ(axis.limits.pos_sw_end, 4711) << name;
        EXPECT_EQ(axis.init_par.ident, 0U) << name;
        EXPECT_STREQ(axis.init_par.name, name);
    }

    // The fields on either side are entered.
    install("Beside", {.chunks = {limit, chunkAt(start - 4, 4), chunkAt(end, 4)}});
    axis.limits.pos_sw_end = 1;
    // One chunk ends exactly where init_par starts and another begins exactly where it ends. Both
    // must pass, so the comparison at either border has to be exact to the byte.
    ASSERT_TRUE(run(axis, ncLOAD, "Beside"));
    EXPECT_EQ(axis.limits.pos_sw_end, 4711);
    EXPECT_EQ(axis.init_par.ident, _moHandleToDataObjId(_moFindByName("Beside")));
}

TEST_F(InitParModules, AModuleCannotGiveTheOnlineTestsCommands)
{
    constexpr u16 start = offsetof(VRD7AXIS_typ, nc_test);
    // Up to the record's address, which was kept from modules before.
    const auto blockOf = [](const NcTestBlock& test) {
        return copyOf(bytesOf(test).first(offsetof(NcTestBlock, record)));
    };
    // A take-over on a copy of the record, and an action carried out on the record itself.
    const std::tuple<const char*, NcTestBlock> commands[] = {
        {"TakeOver", {.exclusive_command = NcTestBlock::takeOver}},
        {"Action", {.direct_mode = 1, .request = 1, .subject = ncCONTROLLER, .action = ncSWITCH_ON}},
    };
    for (const auto& [name, test] : commands) {
        // The limit in front puts the command chunk at byte 24 again, which is the info expected
        // below.
        install(name, {.chunks = {{offsetof(VRD7AXIS_typ, limits.pos_sw_end), copyOf(bytesOf(i32{4711}))},
                                  {start, blockOf(test)}}});
        const ByteVector before = blockOf(axis.nc_test);
        EXPECT_FALSE(run(axis, ncLOAD, name)) << name;
        EXPECT_THAT(machine.takeErrorRecords(axis), ElementsAre(errorOf(Error::initParRangeExceeded, 24))) << name;
        // Time for a command that had slipped in to be carried out; a take-over would show as
        // p_user pointing away from the axis.
        machine.runFor(1s);
        EXPECT_EQ(blockOf(axis.nc_test), before) << name;
        EXPECT_EQ(objectOf(axis).p_user.get(), &axis) << name;
        // The ban applies to loading only: saving reads the same range out of the record and
        // succeeds. It also shows that the axis still answers its own record.
        EXPECT_TRUE(run(axis, ncSAVE, name)) << name << ": the program's record shows what comes next";
    }

    // The program's two options in front of the commands are its parameters.
    install("Options", {.chunks = {{start, {1, 1}}}});
    ASSERT_TRUE(run(axis, ncLOAD, "Options"));
    EXPECT_EQ(axis.nc_test.direct_mode, 1);
    EXPECT_EQ(axis.nc_test.keep_movement, 1);
}

class SetupModules : public InitParModules {
protected:
    // The log is cleared just before the action, so reads and writes counted by a test belong to
    // this one action, not to boot or an earlier setup.
    bool setup(u16 subject, u16 action, const std::string& name)
    {
        copyText(axis.setup.nameField(), name);
        drive.clearLog();
        perform(axis, subject, action);
        const bool done = outcome(axis.setup.done, axis.setup.error);
        // Checked for failures too: a kind left set would mean the setup had not been closed.
        EXPECT_EQ(axis.setup.kind, 0);
        return done;
    }

    std::string textOfModule(const std::string& name) { return std::string{asText(controller.moduleData(name))}; }
};

TEST_F(SetupModules, AControllerSaveRefreshesOnlyTheControllerGroup)
{
    // The first two chunks straddle the ends of the group, which lies from 428 to 596.
    install("Tuned", {.chunks = {{424, ByteVector(8, 0xEE)}, {592, ByteVector(8, 0xEE)}, {400, ByteVector(4, 0xEE)}}});
    ByteVector expected = copyOf(controller.moduleData("Tuned"));
    store(mutableBytesOf(axis).subspan(592), u32{0x04030201});
    ASSERT_TRUE(setup(ncSETUP_CONTROLLER, ncSAVE, "Tuned"));

    // The first chunk covers 424 to 431 with its values from byte 20, so only 428 to 431, at byte
    // 24, are refreshed. The second covers 592 to 599 with its values from byte 32, so only 592 to
    // 595 are. The third lies wholly outside and keeps 0xEE.
    copyBytes(MutableBytes{expected}.subspan(24, 4), bytesOf(axis).subspan(428));
    copyBytes(MutableBytes{expected}.subspan(32, 4), pattern(4));
    EXPECT_EQ(copyOf(controller.moduleData("Tuned")), expected);
    EXPECT_EQ(axis.setup.ident, _moHandleToDataObjId(_moFindByName("Tuned")));
}

TEST_F(SetupModules, ASaveWithoutATableUsesTheBuiltInOneAndARunCanStartFromIt)
{
    drive.setValue(ParId::identRatedSpeed, 1450);
    // The last number is how many parameters the built-in table has; a save reads each of them
    // from the drive once.
    const std::tuple<u16, const char*, int> kinds[] = {
        {ncSETUP_ISQ_RIPPLE, "Ripple", 3}, {ncSETUP_MOTOR_SYNCHRON, "Sync", 18}, {ncSETUP_MOTOR_INDUCTION, "Ind", 21}};
    for (const auto& [subject, name, parameters] : kinds) {
        ASSERT_TRUE(setup(subject, ncSAVE, name)) << name;
        EXPECT_THAT(drive.reads(), SizeIs(parameters));
    }
    ASSERT_TRUE(setup(ncSETUP, ncSTART, "Ind"));
    // The 21 parameters of the induction table and the start command make 22 writes. The speed
    // 1450 has gone from the drive into the saved table and back.
    EXPECT_THAT(drive.writes(), AllOf(SizeIs(22), Contains(write(ParId::identRatedSpeed, 1450))));
}

TEST_F(SetupModules, AFailedSaveEndsWithErrorAndTheNextOneWorks)
{
    controller.install(buildParameterTableModule("Empty", {}));
    controller.install(buildParameterTableModule("Table", {{ParId::identRatedSpeed, "0"}}));
    // Plain ncSETUP and motor phasing have no built-in table to fall back on, so an unknown name
    // is an error. A controller save looks for an init-parameter module instead and reports a
    // different one.
    const std::tuple<u16, const char*, Error> cases[] = {
        {ncSETUP, "", Error::dataObjectNameMissing},
        {ncSETUP, "Missing", Error::parTableMissing},
        {ncSETUP_MOTOR_PHASING, "Missing", Error::parTableMissing},
        {ncSETUP_CONTROLLER, "Missing", Error::dataModuleMissing},
        {ncSETUP_ISQ_RIPPLE, "initpar1", Error::parTableWrongModuleType},
        {ncSETUP, "Empty", Error::parTableNoParameters},
        {ncSETUP, "Table", driveError::warning},
    };
    // Matters for the last case, whose table holds this parameter. The drive's own error number is
    // then passed on unchanged.
    drive.refuse(ParId::identRatedSpeed, driveError::warning);
    for (const auto& [subject, name, expected] : cases) {
        EXPECT_FALSE(setup(subject, ncSAVE, name)) << name;
        EXPECT_THAT(machine.takeErrors(axis), ElementsAre(expected)) << name;
    }
    drive.behave();
    drive.setValue(ParId::identRatedSpeed, 2900);
    EXPECT_TRUE(setup(ncSETUP, ncSAVE, "Table"));
    // The closing quote is left out, so digits or a fraction after 2900 do not matter.
    EXPECT_THAT(textOfModule("Table"), HasSubstr("Value=\"2900"));
}

TEST_F(SetupModules, ARunSendsTheParametersThatApply)
{
    // The entry with 0xFFFF and the one with true at its end are left out of the run. The others
    // go out in table order, with the start command last.
    controller.install(buildParameterTableModule("Run", {{ParId::identPolePairs, "3"},
                                                         {ParId::identRatedSpeed, "1", 0xFFFF},
                                                         {ParId::startAbsolute, "1", 0, true},
                                                         {ParId::identMotorType, "2"}}));
    ASSERT_TRUE(setup(ncSETUP, ncSTART, "Run"));
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::identPolePairs, 3), write(ParId::identMotorType, 2),
                                            write(ParId::identCommand, ncSTART)));
}

TEST_F(SetupModules, ABadTableStartsNoRun)
{
    // 49 copies are the most a run takes. The fiftieth is refused, and the info gives the limit,
    // not the count found.
    const TableParameter good{ParId::identPolePairs, "3"};
    controller.install(buildParameterTableModule("Most", std::vector(49, good)));
    EXPECT_TRUE(setup(ncSETUP, ncSTART, "Most"));

    const auto longValue =
        std::find_if(std::begin(parTable), std::end(parTable), [](auto& row) { return row.length > 6; });
    // In three cases a good entry stands before the bad one. As the drive still gets no write, the
    // whole table has to be checked before the first parameter is sent.
    const std::pair<std::vector<TableParameter>, err_rec> cases[] = {
        {std::vector(50, good), errorOf(Error::setupTooManyParameters, 49)},
        {{good, {ParId{0x8000}, "1"}}, {ParId{0x8000}, Error::parIdReserved, 3}},
        {{good, {longValue->id, "text"}}, errorOf(Error::setupDataTooLong, toNumber(longValue->id))},
        {{good, {ParId{7}, "1"}}, errorOf(Error::parTableTextParInvalid, 7)},
    };
    for (const auto& [parameters, expected] : cases) {
        controller.install(buildParameterTableModule("Bad", parameters));
        EXPECT_FALSE(setup(ncSETUP, ncSTART, "Bad"));
        EXPECT_THAT(machine.takeErrorRecords(axis), ElementsAre(expected));
        EXPECT_THAT(drive.writes(), IsEmpty());
    }
    EXPECT_FALSE(setup(ncSETUP, ncSTART, "Missing"));
    EXPECT_FALSE(setup(ncSETUP, ncSTART, ""));
    // Neither start's error was taken in between, so both are queued here in the order of the
    // calls.
    EXPECT_THAT(machine.takeErrors(axis), ElementsAre(Error::parTableMissing, Error::dataObjectNameMissing));
}

} // namespace
} // namespace vrd7::host
