// The blocks that evaluate a cam profile, and those that bring one into a drive.
#include "host/project/cam_module.h"
#include "mc_library/sync_motion/cam_table/cam_table.h"
#include "shared/text.h"
#include "tests/support/mc_machine.h"

#include <vrd7/axis_parameters.h>
#include <vrd7/cam_calculation.h>
#include <vrd7/cam_position.h>
#include <vrd7/cam_table.h>

#include <stdexcept>

namespace vrd7::host {
namespace {

using testing::Contains;
using testing::IsEmpty;

// Each polynomial here has its end before its coefficients, the reverse of CamProfileData. The
// slave rises at 0.5 to 900 at master 1800 and rests there to the end of the period at 3600.
const CamDescription lift{3600, 900, {{1800, {0, 0.5F}}, {3600, {900}}}};
// The slave runs backwards: -2 * 100 gives the negative slave period of -200.
const CamDescription line{100, -200, {{100, {0, -2}}}};

// Fixture with one drive and two axes, two cams installed as data modules and a third in memory.
// Both axes share the cam table of their drive, so an entry taken through one of them is taken for
// the other as well.
class CamBlocks : public testing::Test {
protected:
    CamBlocks()
    {
        machine.controller().install(buildCamModule("Lift", lift));
        machine.controller().install(buildCamModule("TenLetters", line));
        machine.initialisedAxis("Axis");
        machine.initialisedAxis("Virtual");
        profile = {64, 128, 64};
        // Cuts a line of slope 2 into 64 pieces. A polynomial counts from its own start, so piece
        // 30 begins with the value 60 and ends at master 31; the last one ends at 64, which is the
        // master period, with the slave at 128.
        for (u32 index = 0; index < 64; ++index)
            profile.polynomials[index] = {{2.0F * index, 2}, index + 1.0F};
    }

    // The entry, or 0 after an error.
    int select(std::string_view name, bool periodic = false)
    {
        // The slave stays the axis set in the fixture. A caller that gets 0 finds the reason with
        // outcomeOf(selector).
        copyText(selector.CamTable, name);
        selector.Periodic = periodic;
        machine.execute(selector);
        return selector.CamTableID;
    }

    // This is the table that the library keeps, not the content of the drive. What has really
    // arrived there is read with drive.block(ParId::camData, id).
    const mc::CamTableSlot& slot(u16 id) { return recordOf(axis).channel().cam_table[id]; }

    std::pair<u32, i32> periodsOf(u16 id)
    {
        // An entry without a cam has no periods and shows here as 0 and 0.
        const mc::CamPeriods periods = getCamMasterSlavePeriod(slot(id)).value_or(mc::CamPeriods{});
        return {periods.master, periods.slave};
    }

    // Must stay the first member, because the references below are initialised from it in the
    // order of declaration. The axes have different units, 4 and 10, so that a conversion with the
    // wrong axis changes the result.
    McMachine machine{
        {.drives = {{.axes = {{.name = "Axis", .units = 4}, {.name = "Virtual", .type = ncV_AXIS, .units = 10}}}}}};
    VRD7AXIS_typ& axis = machine.axis("Axis");
    VRD7AXIS_typ& virtualAxis = machine.axis("Virtual");
    Drive& drive = machine.drive();
    CamProfileData& profile = machine.controller().make(CamProfileData{});
    MC_CamTableSelect_typ& selector = machine.block(MC_CamTableSelect, {.Slave = &axis});
};

TEST_F(CamBlocks, EvaluateInTheUnitsOfTheAxesThatAreGiven)
{
    // The name goes before the address when both are given. Master 60 is 600 in increments of the
    // virtual axis, the factor 2 makes it 300 in the cam, and the lift gives 150 there; times -3
    // and divided by the slave's 4 units this is -112.5.
    auto& slave = machine.block(MC_QV_GetCamSlavePosition, {.Master = &virtualAxis,
                                                            .Slave = &axis,
                                                            .DataObjectName = "Lift",
                                                            .DataAddress = &profile,
                                                            .MasterPosition = 60,
                                                            .MasterFactor = 2,
                                                            .SlaveFactor = -3});
    EXPECT_EQ(machine.trigger(slave), done);
    EXPECT_EQ(slave.SlavePosition, -3 * 150 / 4.0F);
    EXPECT_EQ(machine.release(slave), done);
    EXPECT_EQ(slave.SlavePosition, 0);
    // Without axes nothing is converted, and without a name the profile in memory counts: 60 / 2 =
    // 30 gives 60, times -3.
    slave.Master = slave.Slave = nullptr;
    slave.DataObjectName[0] = '\0';
    EXPECT_EQ(machine.trigger(slave), done);
    EXPECT_EQ(slave.SlavePosition, -3 * 60);

    // The way back uses the same units: slave 100 is 400, which the lift reaches at 800, and 800 /
    // 10 = 80.
    auto& master = machine.block(MC_QV_GetCamMasterPosition, {.Master = &virtualAxis,
                                                              .Slave = &axis,
                                                              .DataObjectName = "Lift",
                                                              .MasterStartPosition = 10,
                                                              .SlavePosition = 100,
                                                              .MasterFactor = 1,
                                                              .SlaveFactor = 1});
    EXPECT_EQ(machine.trigger(master), done);
    EXPECT_FLOAT_EQ(master.MasterPosition, 80);
    // A start at 81 is 810 in the cam, where the slave is already at 405. From there it rises and
    // then rests, so it does not come back to 400 within the period. The error is also entered at
    // the slave axis.
    master.MasterStartPosition = 81;
    EXPECT_EQ(machine.trigger(master), Error::camValueNotCalculable);
    EXPECT_THAT(machine.takeErrors(axis), Contains(Error::camValueNotCalculable));
}

TEST_F(CamBlocks, EvaluateNothingThatIsMissingOrCutShort)
{
    // One byte less than the polynomial count calls for, and below a module of 8 bytes, must be
    // refused rather than read past the end. The third module has a complete cam but the type 28
    // instead of 27, so it does not count as a cam.
    ByteVector cut = camBytes(lift);
    cut.pop_back();
    machine.controller().install(buildNcDataModule("Cut", 27, cut));
    machine.controller().install(buildNcDataModule("Stub", 27, ByteVector(8)));
    machine.controller().install(buildNcDataModule("NoCam", 28, camBytes(lift)));
    // The last two rows fix the order of the checks: a negative position is reported before the
    // missing address, and a missing master factor before the name that leads to no cam.
    const std::pair<MC_QV_GetCamSlavePosition_typ, Error> cases[] = {
        {{.DataObjectName = "Cut", .MasterFactor = 1}, Error::invalidPolynomialCount},
        {{.DataObjectName = "Stub", .MasterFactor = 1}, Error::invalidPolynomialCount},
        {{.DataObjectName = "NoCam", .MasterFactor = 1}, Error::noCamName},
        {{.MasterFactor = 1}, Error::invalidDataAddress},
        {{.MasterPosition = -1, .MasterFactor = 1}, Error::invalidInput},
        {{.DataObjectName = "NoCam"}, Error::invalidInput},
    };
    for (const auto& [inputs, error] : cases)
        EXPECT_EQ(machine.execute(MC_QV_GetCamSlavePosition, inputs), error) << inputs.DataObjectName;
}

// Ten characters are the most that a module's name has and a cam table entry holds, though the blocks' fields are
// longer: no block may find, make or download an object by a longer name, least of all one cut to ten characters.
TEST_F(CamBlocks, ACamDataObjectsNameHasAtMostTenCharactersInEveryBlock)
{
    EXPECT_EQ(machine.execute(MC_QV_SaveCamProfileObj, {.DataObjectName = "Saved10Chr", .DataAddress = &profile}),
              done);
    EXPECT_EQ(select("Saved10Chr"), 1);
    EXPECT_EQ(machine.execute(MC_QV_GetCamSlavePosition, {.DataObjectName = "Saved10Chr", .MasterFactor = 1}), done);

    // A name cut to ten characters would hit the installed module TenLetters, so its bytes are
    // compared afterwards to show that nothing was overwritten. The block itself reports only
    // seeErrorRecord; the cause is in its record.
    auto& save = machine.block(MC_QV_SaveCamProfileObj, {.DataObjectName = "TenLetters12", .DataAddress = &profile});
    EXPECT_EQ(machine.execute(save), Error::seeErrorRecord);
    EXPECT_EQ(save.ErrorRecord.record.number, Error::dataModuleNameInvalid);
    const Bytes kept = machine.controller().moduleData("TenLetters");
    EXPECT_EQ(ByteVector(kept.begin(), kept.end()), camBytes(line));

    static f32 slavePositions[3];
    // TenLetters exists, so a block that shortened the name would find it and end with done.
    EXPECT_EQ(select("TenLetters1"), 0);
    EXPECT_EQ(outcomeOf(selector), Error::noCamName);
    EXPECT_EQ(machine.execute(MC_QV_GetCamSlavePosition, {.DataObjectName = "TenLetters12", .MasterFactor = 1}),
              Error::noCamName);
    EXPECT_EQ(machine.execute(MC_QV_CalcPointsFromCam,
                              {.DataObjectName = "TenLetters1", .SlavePositions = slavePositions, .NumberOfPoints = 3}),
              Error::noCamName);

    // The builder of the tests keeps the same limit, so no test can install a module that the
    // blocks could not name.
    EXPECT_THAT([] { buildCamModule("ElevenChars", lift); },
                testing::ThrowsMessage<std::invalid_argument>(testing::HasSubstr("1 to 10 letters")));
}

TEST_F(CamBlocks, SelectReusesAnEntryOnlyForTheSameObjectAndKind)
{
    // The same object takes a second entry when it is wanted as periodic, because the kind is kept
    // with the entry: Lift has 1, and as a periodic cam 3.
    EXPECT_EQ(select("Lift"), 1);
    EXPECT_EQ(drive.block(ParId::camData, 1), camBytes(lift));
    EXPECT_EQ(select("TenLetters"), 2);
    EXPECT_EQ(select("Lift", true), 3);
    EXPECT_TRUE(slot(3).periodic);
    EXPECT_EQ(periodsOf(2), std::pair(100U, -200));
    EXPECT_FALSE(getCamMasterSlavePeriod(slot(4)));

    // Empties the block in the drive behind the library's back. The select still finds entry 2 by
    // its name, but downloads the cam again, so a reused entry does not depend on what the drive
    // has kept.
    drive.setBlock(ParId::camData, {}, 2);
    EXPECT_EQ(select("TenLetters"), 2);
    EXPECT_EQ(drive.block(ParId::camData, 2), camBytes(line));
    EXPECT_EQ(machine.release(selector), idle);
    EXPECT_EQ(selector.CamTableID, 0);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

TEST_F(CamBlocks, SelectLeavesItsEntryFreeAfterAFailureAndStopsAtEntry14)
{
    const std::pair<const char*, Error> cases[] = {
        {"", Error::noCamName}, {"ElevenChars", Error::noCamName}, {"Missing", Error::camDownloadFailed}};
    // Each failure must give its entry back. The next select, made through the other axis,
    // therefore fills entry 1.
    for (const auto& [name, error] : cases) {
        EXPECT_EQ(select(name), 0);
        EXPECT_EQ(outcomeOf(selector), error) << name;
    }
    EXPECT_EQ(machine.execute(MC_CamTableSelect, {.Slave = &virtualAxis, .CamTable = "Lift"}), done);
    EXPECT_FALSE(slot(1).isEmpty());
    // Downloads to a fixed entry occupy it too, though they come from memory and have no object
    // name. With 1 already taken, this leaves a select no entry up to 14.
    for (u16 id = 2; id <= 14; ++id) {
        ASSERT_EQ(
            machine.execute(MC_QV_DownloadCamProfileData, {.Axis = &axis, .DataAddress = &profile, .CamTableID = id}),
            done);
    }
    // Clears the earlier downloads from the log, so that the check below shows that a select
    // without a free entry writes nothing to the drive.
    drive.clearLog();
    EXPECT_EQ(select("TenLetters"), 0);
    EXPECT_EQ(outcomeOf(selector), Error::camDownloadFailed);
    EXPECT_THAT(drive.writes(), IsEmpty());
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

TEST_F(CamBlocks, SelectsOfOneCycleGetAnEntryEach)
{
    // Both start with Execute set and so begin in the same cycle as the selector. An entry must be
    // reserved at the start and not only when the download ends, or all three would get 1. The
    // numbers follow the order in which the blocks were made, the selector of the fixture being
    // the first.
    auto& other = machine.block(MC_CamTableSelect, {.Slave = &virtualAxis, .CamTable = "TenLetters", .Execute = true});
    auto& third =
        machine.block(MC_CamTableSelect, {.Slave = &axis, .CamTable = "Lift", .Execute = true, .Periodic = true});
    EXPECT_EQ(select("Lift"), 1);
    EXPECT_EQ(machine.await(other), done);
    EXPECT_EQ(machine.await(third), done);
    EXPECT_EQ(other.CamTableID, 2);
    EXPECT_EQ(third.CamTableID, 3);
    EXPECT_EQ(drive.block(ParId::camData, 1), camBytes(lift));
    EXPECT_EQ(drive.block(ParId::camData, 2), camBytes(line));
}

TEST(CamTable, AnEntryThatAnotherInstanceIsFillingIsNeitherMatchedNorTaken)
{
    mc::CamTable table;
    // Only the addresses identify the instances; the equal values do not matter.
    const int filler = 0;
    const int other = 0;
    ASSERT_EQ(table.select("Lift", false, &filler), 1);
    copyText(table[1].name, "Li"); // the name is being written; the cam is still on its way to the drive
    EXPECT_EQ(table.select("Li", false, &other), 2);
    // Frees entry 2 again, which the last select of this test relies on.
    table.release(&other);
    EXPECT_EQ(table.select("Li", false, &filler), 1) << "its own instance may";

    // Records the finished object in the entry. After the release another instance may match it,
    // but by matching it holds the entry itself, so the filler has to take 2.
    table[1].holdObject("Lift", false);
    table.release(&filler);
    EXPECT_EQ(table.select("Lift", false, &other), 1);
    EXPECT_EQ(table.select("Lift", false, &filler), 2) << "a matching entry is held until its download has ended";
}

TEST_F(CamBlocks, DownloadsReplaceEachOtherAndOutlastExecute)
{
    // 0x14 is 20, and the cam lands in entry 20, beyond the 14 that a select hands out.
    auto& data = machine.block(MC_QV_DownloadCamProfileData,
                               {.Axis = &axis, .DataAddress = &profile, .CamTableID = 0x8014, .Periodic = true});
    EXPECT_EQ(machine.trigger(data), busy);
    // Execute falls while the download is under way. It still runs to its end and reports done,
    // and only the next release brings the block to idle.
    machine.release(data);
    EXPECT_EQ(machine.await(data), done);
    EXPECT_EQ(machine.release(data), idle);
    EXPECT_EQ(drive.block(ParId::camData, 20), ByteVector(bytesOf(profile).begin(), bytesOf(profile).end()));
    EXPECT_EQ(periodsOf(20), std::pair(64U, 128));
    EXPECT_TRUE(slot(20).periodic);

    auto& object =
        machine.block(MC_QV_DownloadCamProfileObj, {.Axis = &axis, .DataObjectName = "Lift", .CamTableID = 20});
    EXPECT_EQ(machine.execute(object), done);
    EXPECT_EQ(drive.block(ParId::camData, 20), camBytes(lift));
    EXPECT_FALSE(slot(20).periodic);

    // Fails the download at its last segment. The entry keeps the periods of the lift, as new ones
    // are taken over only after a complete download.
    drive.refuse(ParId::writeLastSegment);
    EXPECT_EQ(machine.execute(data), Error::camDownloadFailed);
    EXPECT_EQ(periodsOf(20), std::pair(3600U, 900));
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

TEST_F(CamBlocks, DownloadsToOneAxisTakeTurnsAndAreBusyWhileTheyWait)
{
    auto& object = machine.block(MC_QV_DownloadCamProfileObj,
                                 {.Axis = &axis, .DataObjectName = "Lift", .CamTableID = 5, .Execute = true});
    auto& data = machine.block(MC_QV_DownloadCamProfileData,
                               {.Axis = &axis, .DataAddress = &profile, .CamTableID = 6, .Execute = true});
    // The axis takes one download at a time. The block that waits for its turn must already show
    // busy, since its caller could not otherwise tell it from one that never started.
    machine.runCycles(1);
    EXPECT_EQ(outcomeOf(object), busy);
    EXPECT_EQ(outcomeOf(data), busy);
    EXPECT_EQ(machine.await(object), done);
    EXPECT_EQ(machine.await(data), done);
    EXPECT_EQ(drive.block(ParId::camData, 5), camBytes(lift));
    EXPECT_EQ(drive.block(ParId::camData, 6), ByteVector(bytesOf(profile).begin(), bytesOf(profile).end()));
    EXPECT_EQ(periodsOf(5), std::pair(3600U, 900));
    EXPECT_EQ(periodsOf(6), std::pair(64U, 128));
}

TEST_F(CamBlocks, DownloadsCheckTheirInputsInOrder)
{
    // The first row also has no valid entry, yet the name is reported. 0x8003 is refused although
    // a plain 3 is a valid entry, so the upper bit is not simply dropped.
    const std::pair<MC_QV_DownloadCamProfileObj_typ, Error> byName[] = {
        {{.Axis = &axis}, Error::noCamName},
        {{.Axis = &axis, .DataObjectName = "ElevenChars", .CamTableID = 1}, Error::noCamName},
        {{.Axis = &axis, .DataObjectName = "Lift", .CamTableID = 21}, Error::invalidDataObjectIndex},
        {{.Axis = &axis, .DataObjectName = "Lift", .CamTableID = 0x8003}, Error::invalidDataObjectIndex},
    };
    for (const auto& [inputs, error] : byName)
        EXPECT_EQ(machine.execute(MC_QV_DownloadCamProfileObj, inputs), error) << inputs.CamTableID;

    // One polynomial more than the 64 that a profile may have. The second row below has this fault
    // too and still reports the index, which is checked before the content.
    profile.polynomial_count = 65;
    const std::pair<MC_QV_DownloadCamProfileData_typ, Error> fromMemory[] = {
        {{.Axis = &axis}, Error::invalidDataAddress},
        {{.Axis = &axis, .DataAddress = &profile, .CamTableID = 0x8000}, Error::invalidDataObjectIndex},
        {{.Axis = &axis, .DataAddress = &profile, .CamTableID = 1}, Error::invalidCamPolynomialCount},
    };
    for (const auto& [inputs, error] : fromMemory)
        EXPECT_EQ(machine.execute(MC_QV_DownloadCamProfileData, inputs), error) << inputs.CamTableID;

    auto& late = machine.block(MC_QV_DownloadCamProfileObj, {.DataObjectName = "Lift", .CamTableID = 1});
    EXPECT_EQ(machine.trigger(late), Error::invalidAxis);
    // The trigger stays set, and the block starts as soon as it has an axis, without a new edge.
    // The single cycle lets it see the axis before its outcome is awaited.
    late.Axis = &axis;
    machine.runCycles(1);
    EXPECT_EQ(machine.await(late), done);
}

TEST_F(CamBlocks, ADriveThatRestartsEndsTheDownloadAndEmptiesTheTable)
{
    EXPECT_EQ(select("TenLetters"), 1);
    // Lift would get entry 2 here, as 1 is taken. That it gets 1 after the restart shows that the
    // table was emptied.
    copyText(selector.CamTable, "Lift");
    EXPECT_EQ(machine.trigger(selector), busy);
    drive.powerCycle();
    // Either error is accepted, but no lock may stay behind, or later downloads to this axis would
    // wait for ever.
    EXPECT_THAT(machine.await(selector), testing::AnyOf(Error::communicationLost, Error::camDownloadFailed));
    EXPECT_THAT(heldLocks(axis), IsEmpty());

    ASSERT_TRUE(machine.runUntil([&] { return slot(1).isEmpty() && axis.network.init != 0; }));
    EXPECT_EQ(machine.reset(axis), done);
    EXPECT_EQ(select("Lift"), 1);
    EXPECT_EQ(drive.block(ParId::camData, 1), camBytes(lift));
}

} // namespace
} // namespace vrd7::host
