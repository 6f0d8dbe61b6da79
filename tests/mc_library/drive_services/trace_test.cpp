// The blocks of the network trace and of the multi-axis trace.
#include "mc_library/core/module/mc_list.h"
#include "shared/text.h"
#include "tests/support/manager_access.h"
#include "tests/support/mc_machine.h"

#include <vrd7/move.h>
#include <vrd7/trace.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vrd7::host {
namespace {

using namespace std::chrono_literals;

// "Disk" is the name under which the fixture registers its directory with addFileDevice, so a save
// under the name "net" turns up there as net.bin. The format is left at its default; a test that
// needs another one sets it afterwards.
TraceSaveCfg target(std::string_view name, TraceTarget type = TraceTarget::file)
{
    TraceSaveCfg config{.Type = type};
    copyText(config.Name, name);
    copyText(config.Device, "Disk");
    return config;
}

// Gives each test a running machine with a ready axis, and direct access to the trace objects that
// the blocks act on. A test can therefore compare what a block reports with the state it has
// caused, and can also set that state by hand.
class TraceBlocks : public testing::Test {
protected:
    ~TraceBlocks() override
    {
        // The destructor's body runs before the members are destroyed, so the machine can still be
        // cycled here. A block that a test has left in mid-command gets this second to finish; a
        // lock still held afterwards fails the test that left it.
        runCommands();
        EXPECT_FALSE(locks().net_trace.isHeld()) << "the network trace stays locked";
        EXPECT_FALSE(locks().par_trace.isHeld()) << "the multi-axis trace stays locked";
    }

    mc::TrcObjLocks& locks() const { return recordOf(axis)->mc_list->trc_obj_locks; }

    // A tenth of a second of the axis' position.
    ParTraceCfg traceConfig(std::string_view name = "data", TraceTarget type = TraceTarget::file) const
    {
        // 0.1 s at one sample in 0.002 s makes about 50 samples, so such a trace soon ends by
        // itself. Tests that need it to keep running copy this configuration and raise
        // recording_time to 5. Just the first point is filled in.
        ParTraceCfg config{.SaveConfig = target(name, type)};
        config.TraceConfiguration = {.recording_time = 0.1F, .sampling_time = 0.002F};
        config.TraceConfiguration.points[0] = {&axis, ParId::setPosition};
        return config;
    }

    MC_QV_ParTrace_typ& parTrace(ParTraceCommand command, const ParTraceCfg& config)
    {
        // Each call makes a further block instance. Tests that let several instances compete for
        // the trace rely on this, and keep the reference when they need the same instance again.
        return machine.block(MC_QV_ParTrace, {.Command = command, .Configuration = config});
    }
    MC_QV_ParTrace_typ& parTrace(ParTraceCommand command) { return parTrace(command, traceConfig()); }

    MC_QV_NetTrace_typ& netTrace(NetTraceCommand command, const TraceSaveCfg& save = target("net"))
    {
        return machine.block(MC_QV_NetTrace, {.Command = command, .Configuration = {.SaveConfig = save}});
    }

    // The trace commands that the drive has received.
    std::vector<int> traceCommands()
    {
        // Reads the drive's log of written parameters. An empty result thus proves that a refused
        // block has sent no trace command to the drive.
        std::vector<int> commands;
        for (const Write& written : machine.drive().writesOf(ParId::traceCommand))
            commands.push_back(static_cast<int>(written.number()));
        return commands;
    }

    bool exists(const std::string& name) const { return std::filesystem::exists(directory / name); }

    // Lets a command of the manager end before the fixture looks at the locks.
    void runCommands() { machine.runFor(1s); }

    // The order of these members matters: they are initialised from top to bottom, and the axis
    // and the directory are both obtained from the machine.
    McMachine machine;
    VRD7AXIS_typ& axis = machine.readyAxis();
    // A reference to the shared object itself, not a copy. Its status and configuration change
    // while the machine runs, and a value that a test writes here is seen by the blocks.
    ncMULTI_AX_TRACE& trace = *allocate(alloc::multiAxisTrace).as<ncMULTI_AX_TRACE>();
    ncNET_GLOBAL& global = *allocate(alloc::netGlobal).as<ncNET_GLOBAL>();
    const std::filesystem::path directory = machine.controller().addFileDevice("Disk");
};

TEST_F(TraceBlocks, TheNetworkTraceIsSwitchedHeldReleasedResetAndSaved)
{
    auto& status = machine.block(MC_QV_ReadNetTraceStatus, {.Enable = true});
    struct Case {
        NetTraceCommand command;
        // A pointer to member lets one loop check a different byte for each command: on for the
        // first two, hold_set for the next two, reset_requested for the last.
        u8 NetGlobalTrace::*shows;
        u8 value;
    };
    // The rows build on each other, so their order counts. The network trace is on from the start,
    // which makes off the first command with a visible effect; release likewise needs the hold
    // before it. After reset the request byte must read 0 once the block is done.
    const Case cases[] = {
        {NetTraceCommand::off, &NetGlobalTrace::on, 0},
        {NetTraceCommand::on, &NetGlobalTrace::on, 1},
        {NetTraceCommand::hold, &NetGlobalTrace::hold_set, 1},
        {NetTraceCommand::release, &NetGlobalTrace::hold_set, 0},
        {NetTraceCommand::reset, &NetGlobalTrace::reset_requested, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(raw(c.command));
        EXPECT_EQ(machine.execute(netTrace(c.command)), done);
        EXPECT_EQ(global.net_trace.*c.shows, c.value);
        // The status block gets one more cycle to pick up the state that the command has just
        // changed.
        machine.runCycles(1);
        EXPECT_EQ(outcomeOf(status), done);
        EXPECT_EQ(status.Status, global.net_trace.on);
    }

    auto& save = netTrace(NetTraceCommand::save);
    EXPECT_EQ(machine.execute(save), done);
    EXPECT_TRUE(exists("net.bin"));
    EXPECT_EQ(save.ErrorRecord.record.number, Error::none);
    // When Enable falls, the output goes back to 0 whatever the trace itself is doing.
    EXPECT_EQ(machine.release(status), idle);
    EXPECT_EQ(status.Status, 0);
}

TEST_F(TraceBlocks, AFailedSaveEndsWithTheManagersReason)
{
    TraceSaveCfg wrong = target("net");
    // A target type outside the enumerators reaches the manager, which refuses it. The block then
    // shows the general seeErrorRecord, and the actual reason stands in its ErrorRecord.
    wrong.Type = TraceTarget{3};
    auto& net = netTrace(NetTraceCommand::save, wrong);
    EXPECT_EQ(machine.execute(net), Error::seeErrorRecord);
    EXPECT_EQ(net.ErrorRecord.record.number, Error::dataObjectTypeInvalid);
    EXPECT_EQ(net.ErrorRecord.type, errorClass(Error::dataObjectTypeInvalid));
    // Releasing the block also clears its record, so an old reason cannot be taken for that of a
    // later call.
    EXPECT_EQ(machine.release(net), idle);
    EXPECT_EQ(net.ErrorRecord.record.number, Error::none);

    auto& par =
        machine.block(MC_QV_ParTraceConfig,
                      {.Command = TraceConfigCommand::load, .DataAddress = nullptr, .SaveConfig = target("missing")});
    // Static, because the fixture's destructor runs the machine for another second after the
    // locals of the test body are gone, while the block still holds this address.
    static ParTraceConfigData data;
    // The address has to be there before Execute rises: a load without one ends with
    // invalidDataAddress and would never get as far as looking for the file.
    par.DataAddress = &data;
    EXPECT_EQ(machine.execute(par), Error::seeErrorRecord);
    EXPECT_NE(par.ErrorRecord.record.number, Error::none);
}

TEST_F(TraceBlocks, BadInputChangesNothing)
{
    struct Case {
        ParTraceCommand command;
        u32 reserved;
        Error error;
    };
    // One unknown command and two known ones with Reserved set. The value 262 does not fit into a
    // byte, so it must be judged at its full width; cut to a byte it would read as 6.
    for (const Case& c :
         {Case{ParTraceCommand{262}, 0, Error::invalidInput}, Case{ParTraceCommand::start, 1, Error::invalidInput},
          Case{ParTraceCommand::stop, 1, Error::invalidInput}}) {
        ParTraceCfg config = traceConfig();
        config.Reserved = c.reserved;
        auto& block = parTrace(c.command, config);
        EXPECT_EQ(machine.execute(block), c.error);
        // The refusal has to come before anything is written to the shared trace object, since its
        // configuration may belong to a trace of another block.
        EXPECT_EQ(trace.status, traceStatus::off);
        EXPECT_EQ(trace.config.points[0].object, nullptr) << "no configuration is written";
    }
    auto& net = machine.block(MC_QV_NetTrace, {.Command = NetTraceCommand::off, .Configuration = {.Reserved = 1}});
    EXPECT_EQ(machine.execute(net), Error::invalidInput);
    // The trace was on before and still is, so the off command with Reserved set has not been
    // carried out.
    EXPECT_EQ(global.net_trace.on, 1);
    auto& unknown = netTrace(NetTraceCommand{260});
    // Although the manager refuses this command, the block shows invalidInput itself and not
    // seeErrorRecord as for a failed save.
    EXPECT_EQ(machine.execute(unknown), Error::invalidInput) << "the manager refuses it";

    auto& config = machine.block(MC_QV_ParTraceConfig, {.Command = TraceConfigCommand::load});
    EXPECT_EQ(machine.execute(config), Error::invalidDataAddress);
    auto& status = machine.block(MC_QV_ReadParTraceStatus, {.Configuration = {.Reserved = 1}});
    // The status block reports the bad input straight from the trigger, with no waiting for a
    // command to end.
    EXPECT_EQ(machine.trigger(status), Error::invalidInput);
    EXPECT_THAT(traceCommands(), testing::IsEmpty());
}

TEST_F(TraceBlocks, TheMultiAxisTraceIsStartedStoppedAndSaved)
{
    auto& status = machine.block(MC_QV_ReadParTraceStatus, {.Enable = true});
    ParTraceCfg longer = traceConfig();
    // With 5 s the trace is still recording when the next blocks run. The usual 0.1 s could be
    // over before the stop, which would then have nothing to end.
    longer.TraceConfiguration.recording_time = 5;
    auto& start = parTrace(ParTraceCommand::start, longer);
    EXPECT_EQ(machine.execute(start), done);
    EXPECT_TRUE(traceStatus::isActive(trace.status));
    EXPECT_EQ(trace.config.points[0].object, &axis);
    machine.runCycles(1);
    EXPECT_EQ(status.Status, trace.status);

    // The plain start has given the lock back when it was done. This block therefore does not wait
    // but finds the trace active and is refused at once; while a start-and-save holds the lock, a
    // second block would stay Busy instead.
    EXPECT_EQ(machine.execute(parTrace(ParTraceCommand::startAndSave)), Error::commandNotPossibleNow);
    EXPECT_EQ(machine.execute(parTrace(ParTraceCommand::stop)), done);
    // The status values are ordered: finished and those below it mean that no trace is running.
    // The data recorded up to the stop remain and can be saved by the next block.
    EXPECT_LE(trace.status, traceStatus::finished);
    EXPECT_EQ(machine.execute(parTrace(ParTraceCommand::save)), done);
    EXPECT_TRUE(exists("data.bin"));
    EXPECT_EQ(machine.execute(parTrace(ParTraceCommand::stop)), done) << "with no trace";
}

TEST_F(TraceBlocks, AStartAndSaveIsDoneWhenItsTraceHasSavedItself)
{
    auto& block = parTrace(ParTraceCommand::startAndSave, traceConfig("self"));
    machine.trigger(block);
    // Execute falls while the trace is still running. The block must carry on to the end of the
    // save regardless, and still report done.
    machine.release(block);
    EXPECT_EQ(machine.await(block), done);
    EXPECT_TRUE(exists("self.bin"));
}

TEST_F(TraceBlocks, AConfigurationIsSavedAndLoaded)
{
    static ParTraceConfigData saved;
    saved.TraceConfiguration = traceConfig().TraceConfiguration;
    // 0.25 has an exact representation in f32, so the loaded value can be compared with EXPECT_EQ.
    saved.TraceConfiguration.delay = 0.25F;
    auto& save =
        machine.block(MC_QV_ParTraceConfig,
                      {.Command = TraceConfigCommand::save, .DataAddress = &saved, .SaveConfig = target("conf")});
    EXPECT_EQ(machine.execute(save), done);
    // A configuration gets the extension .mtc, where recorded data get .bin.
    EXPECT_TRUE(exists("conf.mtc"));

    // The 7 marks old contents. The saved data hold 0 in Word0, so reading 0 after the load shows
    // that the block has filled in this field too.
    static ParTraceConfigData loaded{.Word0 = 7};
    // Empties the shared configuration, so that the axis and the delay found after the load cannot
    // be left over from it.
    trace.config = {};
    trace.status = traceStatus::heldByDiagnostics; // a load does not disturb the diagnostics service
    auto& load =
        machine.block(MC_QV_ParTraceConfig,
                      {.Command = TraceConfigCommand::load, .DataAddress = &loaded, .SaveConfig = target("conf")});
    EXPECT_EQ(machine.execute(load), done);
    EXPECT_EQ(loaded.Word0, 0U);
    EXPECT_EQ(loaded.TraceConfiguration.delay, 0.25F);
    EXPECT_EQ(loaded.TraceConfiguration.points[0].object, &axis);
    // Set by hand, with no trace behind it: the load looks at the status and is refused while it
    // shows a recording.
    trace.status = traceStatus::recording;
    EXPECT_EQ(machine.execute(load), Error::commandNotPossibleNow);
    // Nothing else would end this made-up recording, and the fixture still runs the machine in its
    // destructor.
    trace.status = traceStatus::off;
}

// A start-and-save holds the trace until its data are saved; others wait for it, but for a stop, which goes out at
// once and ends the trace without a save. The lock is then free, though the first block stays Busy.
TEST_F(TraceBlocks, ASecondInstanceWaitsForTheFirstAndNeitherReleasesTheOther)
{
    ParTraceCfg longer = traceConfig();
    // The trace has to outlast the two waits of 500 ms below; if it ended by itself, the lock
    // would come free without the stop.
    longer.TraceConfiguration.recording_time = 5;
    auto& first = parTrace(ParTraceCommand::startAndSave, longer);
    machine.trigger(first);
    machine.runUntil([&] { return traceStatus::isActive(trace.status); });
    auto& save = parTrace(ParTraceCommand::save);
    auto& config =
        machine.block(MC_QV_ParTraceConfig,
                      {.Command = TraceConfigCommand::load, .DataAddress = nullptr, .SaveConfig = target("conf")});
    static ParTraceConfigData data;
    config.DataAddress = &data;
    // Two blocks meet the held trace in different ways: the save stays Busy until the lock is
    // free, while the load gives up with commandNotPossibleNow.
    machine.trigger(save);
    machine.trigger(config);
    machine.runFor(500ms);
    EXPECT_EQ(outcomeOf(config), Error::commandNotPossibleNow);
    // The load never had the lock, so its release must not free the one that the first block
    // holds. The save, still Busy after another 500 ms, shows this.
    EXPECT_EQ(machine.release(config), idle);
    machine.runFor(500ms);
    EXPECT_EQ(outcomeOf(save), busy) << "the end of another block has not given the lock back";

    auto& stop = parTrace(ParTraceCommand::stop);
    EXPECT_EQ(machine.execute(stop), done);
    EXPECT_EQ(machine.release(stop), idle);
    EXPECT_EQ(machine.await(save), done) << "the lock has come free";
    EXPECT_EQ(outcomeOf(first), busy) << "until Execute falls";
    EXPECT_EQ(machine.release(first), idle);
}

// The diagnostics service stops whichever trace runs, and so the trace of a start-and-save ends without a save,
// though no block of the library has given a stop.
TEST_F(TraceBlocks, AStopFromOutsideTheLibraryEndsAStartAndSaveAndFreesTheTrace)
{
    ParTraceCfg longer = traceConfig();
    longer.TraceConfiguration.recording_time = 5;
    auto& first = parTrace(ParTraceCommand::startAndSave, longer);
    machine.trigger(first);
    // Waits for a real recording and not merely for a requested start: the status must be at least
    // recording but below startRequested. The stop then meets a running trace.
    machine.runUntil(
        [&] { return trace.status >= traceStatus::recording && trace.status < traceStatus::startRequested; });
    ncMULTI_AX_TRACE& diagnostics = *allocate(alloc::diagnosticsTrace).as<ncMULTI_AX_TRACE>();
    // The command goes directly to the manager through another trace object, so no block's state
    // records that a stop was given. The first block has to learn of it from the trace's status.
    ASSERT_EQ(machine.submit(&diagnostics, ncPARAMETER_TRACE, ncSTOP), ncOK);
    machine.runUntil([&] { return trace.status <= traceStatus::finished; });

    auto& save = parTrace(ParTraceCommand::save);
    // The save needs the lock that the start-and-save took. It can only end if the first block has
    // given the lock up while staying Busy.
    EXPECT_EQ(machine.execute(save, 5s), done) << "the trace has come free";
    EXPECT_EQ(outcomeOf(first), busy) << "until Execute falls";
    EXPECT_EQ(machine.release(first), idle);
}

// A trace that has ended by itself shows 1 while its data go out. A stop through the other trace object, whose command
// slot is free meanwhile, comes too late to cut the save short: the block sees the save done.
TEST_F(TraceBlocks, AStopThatComesWhileTheDataAreSavedDoesNotEndTheStartAndSave)
{
    auto& block = parTrace(ParTraceCommand::startAndSave, traceConfig("late"));
    machine.trigger(block);
    ASSERT_TRUE(machine.runUntil([&] { return trace.status == traceStatus::finished; }, 2s));
    // Guards the premise of the test: with the save already over, the stop below would no longer
    // fall between the end of the recording and the end of the save.
    ASSERT_EQ(trace.data_object.done, 0) << "the save has not ended yet";
    ncMULTI_AX_TRACE& diagnostics = *allocate(alloc::diagnosticsTrace).as<ncMULTI_AX_TRACE>();
    ASSERT_EQ(machine.submit(&diagnostics, ncPARAMETER_TRACE, ncSTOP), ncOK);
    EXPECT_EQ(machine.await(block, 2s), done);
    EXPECT_TRUE(exists("late.bin"));
}

// Two starts wait while a configuration is saved. The second does not take the first one's trace for its own.
TEST_F(TraceBlocks, AStartThatHasWaitedFindsTheTraceRecording)
{
    static ParTraceConfigData data;
    data.TraceConfiguration = traceConfig().TraceConfiguration;
    auto& save =
        machine.block(MC_QV_ParTraceConfig,
                      {.Command = TraceConfigCommand::save, .DataAddress = &data, .SaveConfig = target("conf")});
    ParTraceCfg longer = traceConfig();
    longer.TraceConfiguration.recording_time = 5;
    auto& first = parTrace(ParTraceCommand::start, longer);
    auto& second = parTrace(ParTraceCommand::start, longer);
    // All three inputs rise before the same cycle, so both starts meet the lock of the
    // configuration save and have to wait.
    save.Execute = first.Execute = second.Execute = true;
    machine.runCycles(1);
    EXPECT_EQ(outcomeOf(second), busy);
    EXPECT_EQ(machine.await(save), done);
    EXPECT_EQ(machine.await(first), done);
    // When the second start gets its turn, the first one's trace is recording. It must check the
    // status again after waiting, or it would report done for a trace that it has not started.
    EXPECT_EQ(machine.await(second), Error::commandNotPossibleNow);
    EXPECT_EQ(machine.execute(parTrace(ParTraceCommand::stop)), done);
}

// Another instance may acknowledge the message that a failed save has shown before the block has seen it: here the
// block runs in a slow task class, and the test acknowledges in between.
TEST_F(TraceBlocks, AFailedByteEndsTheSaveWhateverTheRecordShows)
{
    constexpr u32 slowTaskClass = 4;
    auto& save = machine.block(MC_QV_ParTrace,
                               {.Command = ParTraceCommand::save, .Configuration = traceConfig("", TraceTarget::file)},
                               slowTaskClass);
    save.Execute = true;
    // The failed byte is set by now, but the block in its slow task class has yet to see it.
    // Taking the record here leaves the byte as the only sign of the failure.
    machine.runUntil([&] { return trace.data_object.error != 0; });
    machine.takeErrorRecords(&trace, trace.message);
    EXPECT_EQ(trace.message.shown.number, Error::none);
    // A block that went by the record alone would find Error::none and keep waiting, or report
    // success.
    EXPECT_EQ(machine.await(save, 1s), Error::seeErrorRecord);
}

TEST_F(TraceBlocks, ADataObjectNameIsCutToItsField)
{
    const std::string longName(33, 'n');
    // Of the 33 letters 31 remain, in the manager's object as well as in the file name. The
    // extension is added after the cut, so it is never lost to a long name.
    auto& net = netTrace(NetTraceCommand::save, target(longName));
    EXPECT_EQ(machine.execute(net), done);
    EXPECT_EQ(textOf(global.net_trace.save.name), longName.substr(0, 31));
    EXPECT_TRUE(exists(longName.substr(0, 31) + ".bin"));
}

// What a program that traces into a text file finds there: the file named with its extension, a line of "%" for each
// point, and rows of time and value for each point, with the values as the drives have them.
TEST(TraceFile, HoldsTheDrivesValuesUnderTheNameWithItsExtension)
{
    // Table has 10 drive units to a degree, so its period of 3600 is one turn of 360 degrees. Belt
    // has 100 units to a user unit.
    McMachine machine{drivesWithAxes({{.name = "Table", .period = 3600, .units = 10}, {.name = "Belt", .units = 100}})};
    VRD7AXIS_typ& table = machine.readyAxis("Table");
    VRD7AXIS_typ& belt = machine.readyAxis("Belt");
    const std::filesystem::path directory = machine.controller().addFileDevice("Disk");
    constexpr f32 tableSpeed = 720; // degrees/s: 72 drive units in each sample
    // Belt stops at 20 before the trace starts, which gives the second point a constant value: 20
    // * 100 = 2000 drive units in each row.
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, {.Axis = &belt,
                                                .Position = 20,
                                                .Velocity = 1000,
                                                .Acceleration = 1e4F,
                                                .Deceleration = 1e4F,
                                                .Execute = true}),
              done);
    EXPECT_EQ(
        machine.execute(
            MC_MoveVelocity,
            {.Axis = &table, .Velocity = tableSpeed, .Acceleration = 1e5F, .Deceleration = 1e5F, .Execute = true}),
        done);
    machine.runFor(std::chrono::seconds{1}); // two turns

    ParTraceCfg config{.SaveConfig = target("positions")};
    config.SaveConfig.Format = TraceFormat::commaSeparated;
    config.TraceConfiguration = {.recording_time = 0.2F, .sampling_time = 0.01F};
    config.TraceConfiguration.points[0] = {&table, ParId::actualPosition};
    config.TraceConfiguration.points[1] = {&belt, ParId::actualPosition};
    auto& trace = machine.block(MC_QV_ParTrace, {.Command = ParTraceCommand::startAndSave, .Configuration = config});
    ASSERT_EQ(machine.execute(trace), done);

    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator{directory})
        files.push_back(entry.path().filename());
    ASSERT_THAT(files, testing::ElementsAre("positions.csv"));
    // Binary mode keeps the carriage returns on every platform, as the loop below checks for them.
    // std::getline removes just the line feed.
    std::ifstream file{directory / "positions.csv", std::ios::binary};
    std::stringstream content;
    content << file.rdbuf();
    std::vector<std::string> lines;
    for (std::string line; std::getline(content, line);) {
        EXPECT_TRUE(line.ends_with('\r')) << line;
        line.pop_back();
        lines.push_back(line);
    }
    // Two title lines and more than ten rows; 0.2 s at 0.01 s a sample gives about 20. Asserted,
    // as the lines are indexed below.
    ASSERT_GT(lines.size(), 12U);
    const std::string title = "% TYPE=CHART-DATA-ASCII V=2.0 TITLE=\"";
    EXPECT_TRUE(lines[0].starts_with(title + "Table: ParID=111, ")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with(title + "Belt: ParID=111, ")) << lines[1];

    std::vector<std::vector<f64>> rows;
    for (auto line = lines.begin() + 2; line != lines.end(); ++line) {
        ASSERT_TRUE(line->ends_with(',')) << *line;
        std::istringstream fields{*line};
        std::vector<f64>& row = rows.emplace_back();
        // Each row ends with a comma, after which std::getline yields no further empty field. Two
        // points with a time and a value each therefore give exactly four numbers.
        for (std::string field; std::getline(fields, field, ',');)
            row.push_back(std::stod(field));
        ASSERT_EQ(row.size(), 4U) << *line;
    }
    // Starts at 1 because each row is compared with the one before. Table must advance by 720 * 10
    // * 0.01 = 72 drive units a row, also across the end of a turn, where a wrapped value would
    // jump back by 3600.
    for (std::size_t index = 1; index < rows.size(); ++index) {
        EXPECT_NEAR(rows[index][0] - rows[index - 1][0], 0.01, 1e-6);
        EXPECT_NEAR(rows[index][1] - rows[index - 1][1], tableSpeed * 10 * 0.01, 1) << "not wrapped into 0 to 3600";
        EXPECT_EQ(rows[index][3], 20 * 100);
    }
    // Table has turned for over a second at two turns a second, so even its first value lies
    // beyond 7200.
    EXPECT_GT(rows.front()[1], 2 * 3600);
}

TEST(TraceBlocksWithoutManager, FailWithoutTheirRecord)
{
    MachineDescription description = drivesWithAxes({{.name = "Axis"}});
    // Without the manager each block must end with libraryInitFailed by itself, since nothing
    // would ever answer its command.
    description.controller.manager = false;
    McMachine machine{description};
    machine.start();
    static ParTraceConfigData data;
    EXPECT_EQ(machine.execute(MC_QV_NetTrace, {.Command = NetTraceCommand::on}), Error::libraryInitFailed);
    EXPECT_EQ(machine.execute(MC_QV_ParTrace, {.Command = ParTraceCommand::stop}), Error::libraryInitFailed);
    // The address is valid here, so the error cannot come from the check of DataAddress.
    EXPECT_EQ(machine.execute(MC_QV_ParTraceConfig, {.Command = TraceConfigCommand::save, .DataAddress = &data}),
              Error::libraryInitFailed);
    EXPECT_EQ(machine.trigger(machine.block(MC_QV_ReadNetTraceStatus)), Error::libraryInitFailed);
    EXPECT_EQ(machine.trigger(machine.block(MC_QV_ReadParTraceStatus)), Error::libraryInitFailed);
}

} // namespace
} // namespace vrd7::host
