// Cam profiles on their way to several drives at once.
#include "nc_manager/transfer/parallel_cam.h"
#include "tests/nc_manager/transfer/drive_data_rig.h"

namespace vrd7::host {
namespace {

// "A" and "A2" are the channels of the first drive.
MachineDescription twoDrives(bool pipelined = false)
{
    MachineDescription description{.drives = {{.node = 1, .axes = {{.name = "A"}, {.name = "A2", .channel = 1}}},
                                              {.node = 2, .axes = {{.name = "B"}, {.name = "BV", .type = ncV_AXIS}}}},
                                   .settings = {.parallelCamTransfer = true}};
    description.controller.library = false;
    description.controller.microsecondIo = true;
    return onRoad(pipelined ? ListRoad::microsecondTask : ListRoad::roundTrips, description);
}

struct Download {
    Download(TestMachine& owner, const char* name, std::size_t length, u16 index = 1)
        : machine{owner}, axis{owner.axis(name)}, profile{patternOf(length)}
    {
        void* copy = machine.controller().allocate(length + 1);
        std::ranges::copy(profile, static_cast<u8*>(copy));
        record = {.length = static_cast<u32>(length), .data = copy, .index = index};
    }

    void submit()
    {
        axis.service.data_address = &record;
        ASSERT_EQ(machine.action(&axis, ncCAM_DATA, ncDOWNLOAD), ncOK);
    }

    // True for done.
    bool await()
    {
        EXPECT_TRUE(machine.runUntil([this] { return record.done + record.error != 0; }));
        EXPECT_EQ(record.done + record.error, 1);
        EXPECT_EQ(record.sent_length, record.done != 0 ? profile.size() : 0);
        return record.done != 0;
    }

    bool run()
    {
        submit();
        return await();
    }

    TestMachine& machine;
    VRD7AXIS_typ& axis;
    ByteVector profile;
    datbl_user record;
};

std::vector<int> writtenIds(const Drive& drive)
{
    std::vector<int> ids;
    for (const Write& write : drive.writes())
        ids.push_back(toNumber(write.parId));
    std::erase(ids, toNumber(ParId::liveSignTime));
    return ids;
}

enum class Rounds { wokenByNcTask, wokenByMicrosecondTask, inNcTask };

class ParallelCam : public TestWithParam<Rounds> {
protected:
    ParallelCam()
    {
        EXPECT_TRUE(machine.boot());
        if (GetParam() == Rounds::inNcTask)
            RtkDeleteTask(std::exchange(list().parallel_cam.task.ident, 0));
        first.clearLog();
        second.clearLog();
    }

    void TearDown() override
    {
        EXPECT_EQ(list().parallel_cam.powerlink_count, 0);
        EXPECT_TRUE(Download(machine, "A", 300).run()) << "the axis and the drive's channel are free again";
    }

    man::nc_list& list() { return objectOf(machine.axis("A")).list(); }

    TestMachine machine{twoDrives(GetParam() == Rounds::wokenByMicrosecondTask)};
    Drive& first = machine.drive(1);
    Drive& second = machine.drive(2);
};

TEST_P(ParallelCam, ArrivesWholeAtEveryLengthAroundTheSegments)
{
    const std::pair<std::size_t, std::vector<int>> cases[] = {
        {1, {432}}, {240, {432}}, {241, {432, 1071}}, {492, {432, 1071}}, {493, {432, 1070, 1071}}};
    for (const auto& [length, ids] : cases) {
        first.clearLog();
        Download download{machine, "A", length, 7};
        EXPECT_TRUE(download.run());
        EXPECT_EQ(writtenIds(first), ids);
        EXPECT_EQ(first.block(ParId::camData, 7), download.profile);
    }
}

TEST_P(ParallelCam, TwoDrivesGetTheirRequestsInTheSameRounds)
{
    Download a{machine, "A", 1000};
    Download b{machine, "B", 1000};
    a.submit();
    b.submit();
    ASSERT_TRUE(machine.runUntil([&] {
        EXPECT_EQ(writtenIds(first), writtenIds(second));
        return a.record.done != 0;
    }));
    EXPECT_EQ(b.record.done, 1);
    EXPECT_THAT(writtenIds(second), ElementsAre(432, 1070, 1070, 1070, 1071));
}

TEST_P(ParallelCam, TheAxesOfOneDriveTakeTurns)
{
    Download downloads[] = {{machine, "A", 600}, {machine, "A2", 700}, {machine, "B", 800}, {machine, "BV", 900, 2}};
    for (Download& download : downloads)
        download.submit();
    for (Download& download : downloads)
        EXPECT_TRUE(download.await());
    EXPECT_EQ(first.block(ParId::camData, 1, 0), downloads[0].profile);
    EXPECT_EQ(first.block(ParId::camData, 1, 1), downloads[1].profile);
    EXPECT_EQ(second.block(ParId::camData, 1), downloads[2].profile);
    EXPECT_EQ(second.block(ParId::camData, 2), downloads[3].profile);
}

TEST_P(ParallelCam, AFailedRequestEndsItAndAWarningDoesNot)
{
    for (u32 request = 0; request < 3; ++request) {
        const Requests chosen = Requests::all().onRoad(Road::acyclic).after(request).once();
        Download download{machine, "A", 600};
        first.clearLog();
        first.refuse(chosen);
        EXPECT_FALSE(download.run());
        EXPECT_THAT(writtenIds(first), SizeIs(request + 1));

        first.ignore(chosen);
        EXPECT_FALSE(download.run());

        machine.controller().fail("plAcycWrite", {.after = request, .times = 1});
        EXPECT_FALSE(download.run());
        EXPECT_THAT(machine.takeErrors(download.axis),
                    ElementsAre(driveError::invalidValue, Error::acyclicWriteTimeout, Error::acyclicWriteSendFailed));
    }

    Download download{machine, "A", 1000};
    first.clearLog();
    first.refuse(ParId::writeSegment, driveError::warning);
    first.refuse(ParId::writeLastSegment, driveError::warning);
    EXPECT_TRUE(download.run());
    EXPECT_THAT(writtenIds(first), SizeIs(5));
    EXPECT_THAT(machine.takeErrors(download.axis), ElementsAre(driveError::warning));
    first.behave();
}

TEST_P(ParallelCam, TheRecordIsCheckedWhenItsTurnComes)
{
    const std::pair<void (*)(datbl_user&), int> cases[] = {
        {[](datbl_user& record) { record = {.flags = datbl_user::noIndex}; }, 32171},
        {[](datbl_user& record) { record.name[0] = 'x'; }, 32241},
        {[](datbl_user& record) { record.data = nullptr; }, 32138},
        {[](datbl_user& record) { record.length = 0; }, 32139},
    };
    for (const auto& [spoil, number] : cases) {
        Download before{machine, "BV", 10};
        Download download{machine, "B", 10};
        before.submit();
        download.submit();
        spoil(download.record);
        EXPECT_FALSE(download.await());
        EXPECT_THAT(machine.takeErrors(download.axis), ElementsAre(Error(number)));
    }

    VRD7AXIS_typ& axis = machine.axis("A");
    axis.service.data_address = nullptr;
    ASSERT_EQ(machine.action(&axis, ncCAM_DATA, ncDOWNLOAD), ncOK);
    machine.runCycles(2);
    EXPECT_THAT(machine.takeErrors(axis), ElementsAre(Error{32137}));
}

TEST_P(ParallelCam, ANetworkInitialisationWaitsForItsEnd)
{
    Download download{machine, "A", 5000};
    download.submit();
    ASSERT_EQ(machine.action(&download.axis, ncNETWORK_CONTROL, ncINIT_RESET), ncOK);
    EXPECT_TRUE(download.await());
    EXPECT_TRUE(machine.runUntil([&] { return download.axis.network.init != 0; }));
}

TEST_P(ParallelCam, HoldsBackTheIdleTasksWorkForADrive)
{
    Download download{machine, "A", 5000};
    download.submit();
    machine.controller().call([&] { man::wait_for_parallel_cam_transfers(list().modules()[1]); });
    EXPECT_EQ(download.record.done, 1);
}

INSTANTIATE_TEST_SUITE_P(Rounds, ParallelCam,
                         Values(Rounds::wokenByNcTask, Rounds::wokenByMicrosecondTask, Rounds::inNcTask));

TEST(ParallelCamTask, IsNotPossibleWithoutMicrosecondIoSoTheIdleTaskDownloads)
{
    MachineDescription description = twoDrives();
    description.controller.microsecondIo = false;
    TestMachine machine{description};
    ASSERT_TRUE(machine.boot());
    EXPECT_THAT(machine.logbookTexts(), Contains("Parallel transfer of CAM data not possible"));
    Download download{machine, "A", 600};
    download.submit();
    EXPECT_EQ(objectOf(download.axis).cfg().xfer.parallel_allowed, 0);
    EXPECT_TRUE(download.await());
}

TEST(ParallelCamTask, ThatCannotBeInstalledKeepsTheManagerFromStarting)
{
    const std::tuple<u8, const char*, const char*, const char*> cases[] = {
        {7, "RtkCreateFifo", "nothing", "TcNo2Name returned NULL"},
        {0, "RtkCreateFifo", "Vrd7CamTrfFifo", "CreateFifo Vrd7CamTrfFifo"},
        {2, "RtkCreateTask", "Vrd7CamTrfTsk", "CreateTask Vrd7CamTrfTsk error"},
    };
    for (const auto& [taskClass, function, subject, text] : cases) {
        MachineDescription description = twoDrives();
        description.settings.camTransferTaskClass = taskClass;
        TestMachine machine{description};
        machine.controller().fail(function, {.subject = subject});
        EXPECT_THROW(machine.boot(), std::runtime_error);
        EXPECT_THAT(machine.logbookTexts(), IsSupersetOf({text, "Vrd7CamTrfTsk: Install error"}));
    }
}

TEST(ParallelCamTask, IsWokenAgainAfterALostMessageAndDeletedAtTheExit)
{
    TestMachine machine{twoDrives()};
    ASSERT_TRUE(machine.boot());
    EXPECT_THAT(machine.logbookTexts(), Contains("Vrd7CamTrfTsk: Install OK"));
    machine.controller().fail("RtkWriteFifo", {.subject = "Vrd7CamTrfFifo", .times = 3});
    EXPECT_TRUE(Download(machine, "A", 600).run());
    machine.controller().unload();
    kx::Ident task = 0;
    EXPECT_NE(RtkGetIdent("Vrd7CamTrfTsk", &task), kx::ok);
}

} // namespace
} // namespace vrd7::host
