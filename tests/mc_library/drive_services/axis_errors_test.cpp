// The blocks that show, explain and acknowledge error records, and the one that hands a command error to the drive.
#include "host/project/error_text_module.h"
#include "shared/text.h"
#include "tests/support/mc_machine.h"

#include <vrd7/axis_errors.h>
#include <vrd7/axis_status.h>
#include <vrd7/drive_state.h>
#include <vrd7/move.h>

namespace vrd7::host {
namespace {

using namespace std::chrono_literals;
using testing::Each;
using testing::HasSubstr;
using testing::IsEmpty;

// In place of an axis this reference names the manager object, whose records are in netGlobal().
// For the error collector it stands for the manager object and all axes together.
const AxisRef manager = AxisRef::fromBits(0xFFFFFFFF);
constexpr u16 wrapped = 3; // terminated lines, wrapped at blanks

// A buffer with a guard behind it, which no text may reach.
struct GuardedBuffer {
    // The largest length that a test gives is 400, which leaves these 32 bytes behind it. With a
    // shorter length everything after that length counts as guard too.
    static constexpr std::size_t guard = 32;
    std::array<char, 400 + guard> bytes;

    char* data() { return bytes.data(); }
    std::string text() const { return std::string{textOf(bytes)}; }
    // All lines, each ended by a line feed.
    std::string lines() const
    {
        // The first '#' is where the untouched part begins. For example the bytes "ab", 0, "cd",
        // 0, "##" become two lines, "ab" and "cd", each with its line feed. A text that itself
        // contains '#' would be cut there.
        std::string all{bytes.begin(), std::find(bytes.begin(), bytes.end(), '#')};
        std::replace(all.begin(), all.end(), '\0', '\n');
        return all;
    }
    // The length is the one given to the block, not the size of the array: with 40, the 392 bytes
    // from index 40 on must still hold the fill character.
    bool isGuardIntact(std::size_t length) const
    {
        return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(length), bytes.end(),
                           [](char c) { return c == '#'; });
    }
};

class AxisErrors : public testing::Test {
protected:
    AxisErrors()
    {
        // The text has 131 characters, so it needs several lines at a line length of 40 and cannot
        // fit into a buffer of 40 bytes.
        const std::string longText = "Jetzt nicht, und auch nachher nicht, denn die Achse ist nicht gekoppelt und "
                                     "wird es auch nicht, solange sie in diesem Zustand steht";
        const ErrorTextDescription texts{.name = "texts", .errors = {{Error::movementNotAllowed, {longText}}}};
        machine.controller().install(buildModuleImage(errorTextModuleOf(texts)));
        machine.initialisedAxis();
    }

    // Each a library message in the axis.
    void enterRecords(int count)
    {
        // The axis is not coupled, so each call is refused with movementNotAllowed and leaves one
        // record that names the gearOut block as its source.
        for (int record = 0; record < count; ++record)
            machine.execute(MC_GearOut, {.Slave = &axis});
        machine.runFor(50ms);
    }

    GuardedBuffer& buffer()
    {
        // Each call makes a new buffer, filled with '#', so that every byte a block writes or
        // clears can be told from one it has left alone.
        auto& made = machine.controller().make<GuardedBuffer>();
        made.bytes.fill('#');
        return made;
    }

    // The machine must be declared before the axis: members are initialised in this order, and the
    // reference below is taken from the machine.
    McMachine machine{drivesWithAxes({{.name = "Axis"}, {.name = "Other"}})};
    VRD7AXIS_typ& axis = machine.axis("Axis");
};

TEST_F(AxisErrors, ReadAxisErrorShowsAndAcknowledgesOneRecordAfterAnother)
{
    enterRecords(2);
    auto& read = machine.block(MC_QV_ReadAxisError, {.Axis = &axis});
    EXPECT_EQ(machine.trigger(read), done);
    // The count goes 2, then 1. Acknowledge falls at the end of each turn, since the next record
    // needs a new rising edge.
    for (u16 left = 2; left > 0; --left) {
        EXPECT_TRUE(read.ErrorAvailable);
        EXPECT_EQ(read.LibraryMessageCount, left);
        EXPECT_EQ(read.ErrorRecord.record.number, Error::movementNotAllowed);
        EXPECT_EQ(read.ErrorRecord.record.info, raw(FbId::gearOut));
        EXPECT_EQ(read.ErrorRecord.type, ErrorClass::libraryMessage);
        read.Acknowledge = true;
        machine.runCycles(3);
        read.Acknowledge = false;
        machine.runCycles(1);
    }
    // With no record left the block is still enabled and without error; only ErrorAvailable tells
    // that there is nothing to show.
    EXPECT_EQ(outcomeOf(read), done);
    EXPECT_FALSE(read.ErrorAvailable);
    EXPECT_EQ(read.LibraryMessageCount, 0);
    EXPECT_EQ(axis.message.library_count, 0);
    EXPECT_EQ(machine.release(read), idle);
}

TEST_F(AxisErrors, ReadAxisErrorAcknowledgesAllOnOneEdgeButNotAfterItWasDisabled)
{
    enterRecords(3);
    auto& read = machine.block(MC_QV_ReadAxisError, {.Axis = &axis, .Mode = ReadErrorMode::acknowledgeAll});
    machine.trigger(read);
    read.Acknowledge = true;
    // One call takes one of the 3 records, so the run is stopped here with 2 still to go.
    machine.runCycles(1);
    EXPECT_EQ(axis.message.library_count, 2) << "one record a call";
    machine.release(read);
    // Acknowledge falls while the block is disabled. The run that follows then has no edge of its
    // own, and a count below 2 could only come from the earlier run going on.
    read.Acknowledge = false;
    read.Mode = ReadErrorMode::show;
    EXPECT_EQ(machine.trigger(read), done);
    machine.runCycles(10);
    EXPECT_EQ(axis.message.library_count, 2) << "the run ended with Enable";

    // A new edge in this mode removes both remaining records, with Acknowledge held and no further
    // edge.
    read.Mode = ReadErrorMode::acknowledgeAll;
    machine.trigger(read);
    read.Acknowledge = true;
    machine.runCycles(10);
    EXPECT_EQ(axis.message.library_count, 0);
    EXPECT_FALSE(read.ErrorAvailable);
    EXPECT_EQ(read.ErrorCount + read.WarningCount + read.LibraryMessageCount, 0);
}

TEST_F(AxisErrors, ReadAxisErrorExplainsTheRecordsOfTheManagerObject)
{
    GuardedBuffer& text = buffer();
    enterRecords(1);
    // The restart is refused as invalid input, which puts a library message into the manager
    // object's record and leaves the axis' own record alone.
    machine.execute(MC_QV_NetworkInit, {.Axis = manager, .Command = NetworkCommand::restart});
    machine.runFor(50ms);
    ASSERT_EQ(machine.netGlobal().message.library_count, 1);
    auto& read =
        machine.block(MC_QV_ReadAxisError,
                      {.Axis = manager, .Mode = ReadErrorMode::text, .TextConfig = {wrapped, 40, 200, 0, text.data()}});
    machine.trigger(read);
    EXPECT_EQ(machine.await(read), done);
    EXPECT_THAT(text.text(), HasSubstr("Invalid input parameter"));
    EXPECT_EQ(read.ErrorRecord.record.info, raw(FbId::qvNetworkInit));
    EXPECT_TRUE(text.isGuardIntact(200));
    EXPECT_EQ(axis.message.library_count, 1) << "the axis' own record stays";

    // Once the record is acknowledged its text goes as well, although the block is still enabled.
    read.Acknowledge = true;
    machine.runCycles(3);
    EXPECT_EQ(machine.netGlobal().message.library_count, 0);
    EXPECT_EQ(text.text(), "");
}

// A drive's own numbers have texts, built in and in the error-text modules, as the manager's own numbers do. Every
// block that explains records finds them: the built-in texts go by an empty name in one block and by their own in the
// others.
TEST_F(AxisErrors, TheDrivesRefusalOfANegativeSpeedIsExplainedByEveryBlock)
{
    // The text has 71 characters and fits into one line of 80. With a shorter line length it would
    // be wrapped, and the search for the whole sentence would fail.
    const std::string expected = "Movement not possible: speed, acceleration or deceleration out of range";
    VRD7AXIS_typ& moving = machine.readyAxis("Other");
    machine.execute(MC_MoveAbsolute,
                    {.Axis = &moving, .Position = 10, .Velocity = -100, .Acceleration = 1000, .Deceleration = 1000});
    machine.runFor(50ms);
    ASSERT_EQ(moving.message.shown.number, driveError::invalidDynamics);
    // MC_QV_GetErrorText takes a record and not an axis, so the record shown at the axis is copied
    // together with its class.
    const ErrorRecord refusal{moving.message.shown, ErrorClass::error};

    for (const char* name : {"", "texts"}) {
        SCOPED_TRACE(name);
        GuardedBuffer& text = buffer();
        TextConfig config{wrapped, 80, 400, 0, text.data()};
        copyText(config.DataObjectName, name);
        auto& read =
            machine.block(MC_QV_ReadAxisError, {.Axis = &moving, .Mode = ReadErrorMode::text, .TextConfig = config});
        machine.trigger(read);
        EXPECT_EQ(machine.await(read), done);
        EXPECT_THAT(text.lines(), HasSubstr(expected + "\n"));
    }
    for (const char* name : {"$$XtvEtxEn", "texts"}) {
        SCOPED_TRACE(name);
        GuardedBuffer& text = buffer();
        auto& read = machine.block(MC_ReadAxisError, {&moving, text.data(), 400});
        copyText(read.DataObjectName, name);
        EXPECT_EQ(machine.trigger(read), busy);
        // This block reports through Valid, so the wait ends on Valid or Error, whichever comes
        // first.
        EXPECT_TRUE(machine.runUntil([&] { return read.Valid || read.Error; }));
        EXPECT_THAT(text.lines(), HasSubstr(expected + "\n"));

        // A second buffer, so that the text the block before has written cannot pass for this
        // one's.
        GuardedBuffer& other = buffer();
        auto& explain = machine.block(MC_QV_GetErrorText, {wrapped, 80, 400, 0, other.data(), "", refusal});
        copyText(explain.DataObjectName, name);
        machine.trigger(explain);
        EXPECT_EQ(machine.await(explain), done);
        EXPECT_THAT(other.lines(), HasSubstr(expected + "\n"));
    }
}

// Other blocks share the axis' message record, and the program may give another buffer: the manager writes into the
// buffer of the request it has, with that buffer's length.
TEST_F(AxisErrors, ReadAxisErrorWritesNoTextBeyondTheBufferItHasNow)
{
    GuardedBuffer& large = buffer();
    GuardedBuffer& small = buffer();
    enterRecords(1);
    auto& read = machine.block(
        MC_QV_ReadAxisError,
        {.Axis = &axis, .Mode = ReadErrorMode::text, .TextConfig = {wrapped, 200, 400, 0, large.data(), "texts"}});
    auto& other = machine.block(
        MC_QV_ReadAxisError,
        {.Axis = &axis, .Mode = ReadErrorMode::text, .TextConfig = {wrapped, 40, 40, 0, small.data(), "texts"}});
    EXPECT_EQ(machine.trigger(read), busy);
    EXPECT_EQ(machine.await(read), done);
    EXPECT_THAT(large.text(), HasSubstr("Jetzt nicht"));
    EXPECT_EQ(machine.trigger(other), busy);
    // The outcome is left open, as the text is longer than 40 bytes. What counts is that nothing
    // was written beyond them.
    machine.await(other);
    EXPECT_TRUE(small.isGuardIntact(40));

    // The buffer changes while the block is enabled, and the new record asks for a text again. The
    // old length of 400 together with the new address would write past byte 40, which the guard
    // check shows.
    read.TextConfig.DataAddress = small.data();
    read.TextConfig.DataLength = 40;
    read.Acknowledge = true;
    enterRecords(1);
    machine.runFor(100ms);
    EXPECT_TRUE(small.isGuardIntact(40));
    EXPECT_TRUE(large.isGuardIntact(400));
}

TEST_F(AxisErrors, ReadAxisErrorRefusesABadTextConfigAndSaysWhyThereIsNoText)
{
    GuardedBuffer& text = buffer();
    enterRecords(1);
    struct Case {
        ReadErrorMode mode;
        TextConfig config;
        Error error;
        bool byManager = false; // which has then written into the buffer
    };
    // The cases without the last flag are refused on their inputs, before the buffer is touched. A
    // length of 20 and an unknown module name are accepted as inputs, and the error comes only
    // when the manager looks for the text.
    const Case cases[] = {
        {ReadErrorMode::text, {wrapped, 40, 200, 0, nullptr}, Error::invalidDataAddress},
        {ReadErrorMode::text, {wrapped, 40, 0, 0, text.data()}, Error::dataLengthTooSmall},
        {ReadErrorMode::text, {wrapped, 0, 200, 0, text.data()}, Error::invalidInput},
        {ReadErrorMode::text, {4, 40, 200, 0, text.data()}, Error::invalidInput},
        {ReadErrorMode{4}, {}, Error::invalidInput},
        {ReadErrorMode::text, {wrapped, 40, 20, 0, text.data()}, Error::dataLengthTooSmall, true},
        {ReadErrorMode::text, {wrapped, 40, 200, 0, text.data(), "nosuch"}, Error::errorTextFailed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.error));
        auto& read = machine.block(MC_QV_ReadAxisError, {.Axis = &axis, .Mode = c.mode, .TextConfig = c.config});
        machine.trigger(read);
        EXPECT_EQ(machine.await(read), c.error);
        if (c.error == Error::errorTextFailed) {
            EXPECT_THAT(text.text(), HasSubstr("does not exist")) << "the manager's reason";
        }
        EXPECT_EQ(machine.release(read), idle);
        // An untouched buffer still holds '#' and is not empty. One that the manager has written
        // into is cleared when Enable falls.
        EXPECT_EQ(text.text().empty(), c.byManager) << "the buffer is cleared only if this run has used it";
        EXPECT_TRUE(text.isGuardIntact(c.config.DataLength));
        EXPECT_EQ(axis.message.shown.number, Error::movementNotAllowed) << "the record stays";
        // Filled again for the next case, which would otherwise find a buffer that was cleared
        // before it began.
        text.bytes.fill('#');
    }
}

// The program uses the buffer of an earlier run for something else by the time a later run fails.
TEST_F(AxisErrors, ReadAxisErrorClearsOnlyTheBufferOfItsPresentRun)
{
    GuardedBuffer& text = buffer();
    enterRecords(1);
    auto& read = machine.block(
        MC_QV_ReadAxisError,
        {.Axis = &axis, .Mode = ReadErrorMode::text, .TextConfig = {wrapped, 40, 200, 0, text.data(), "texts"}});
    machine.trigger(read);
    EXPECT_EQ(machine.await(read), done);
    machine.release(read);
    copyText({text.data(), 10}, "in use");
    // The length of 0 makes the second run fail before it has used any buffer, so its end must
    // leave the program's own text in place.
    read.TextConfig.DataLength = 0;
    EXPECT_EQ(machine.trigger(read), Error::dataLengthTooSmall);
    EXPECT_EQ(machine.release(read), idle);
    EXPECT_EQ(text.text(), "in use");
}

TEST_F(AxisErrors, AxisErrorCollectorFlagsOneAxisOrAllOfThem)
{
    // The fixture has initialised only the first axis; the collector for all of them is to watch
    // this one too.
    machine.initialisedAxis("Other");
    auto& one = machine.block(MC_QV_AxisErrorCollector, {.Axis = &axis});
    auto& all = machine.block(MC_QV_AxisErrorCollector, {.Axis = manager});
    EXPECT_EQ(machine.trigger(one), done);
    EXPECT_EQ(machine.trigger(all), done);
    // Done and Busy hold together here: the block keeps watching for as long as it is enabled.
    EXPECT_TRUE(one.Busy);
    const auto flags = [](const MC_QV_AxisErrorCollector_typ& block) {
        return std::array{block.LibraryMessage, block.AxisError, block.AxisWarning, block.AxisErrorStop};
    };
    using Flags = std::array<bool, 4>;
    EXPECT_EQ(flags(one), (Flags{}));
    EXPECT_EQ(flags(all), (Flags{}));

    machine.execute(MC_QV_NetworkInit, {.Axis = manager, .Command = NetworkCommand::restart});
    machine.runCycles(3);
    EXPECT_EQ(flags(one), (Flags{}));
    EXPECT_EQ(flags(all), (Flags{true, false, false, false})) << "the manager object";
    // Takes the manager's record away, so that the flags checked next can come only from the
    // drive's fault.
    machine.takeErrorRecords(&machine.netGlobal(), machine.netGlobal().message);

    // A fault in the drive sets the error flag and the errorstop flag but no library message, and
    // it must not reach the collector of the first axis.
    machine.driveAxis("Other").raiseFault();
    machine.runUntil([&] { return stateOf(machine.axis("Other")) == AxisState::errorStop; });
    machine.runCycles(3);
    EXPECT_EQ(flags(one), (Flags{}));
    EXPECT_EQ(flags(all), (Flags{false, true, false, true}));

    machine.takeErrorRecords(machine.axis("Other"));
    // The errorstop flag follows the axis' state, so taking the records is not enough: the axis
    // must also be reset before only the library message is left.
    machine.reset(machine.axis("Other"));
    enterRecords(1);
    EXPECT_EQ(flags(one), (Flags{true, false, false, false}));
    EXPECT_EQ(flags(all), (Flags{true, false, false, false}));

    // A changed Axis input ends the block with an error and clears its flags, although the first
    // axis still has its record.
    one.Axis = &machine.axis("Other");
    machine.runCycles(1);
    EXPECT_EQ(outcomeOf(one), Error::axisChanged);
    EXPECT_EQ(flags(one), (Flags{}));
}

TEST_F(AxisErrors, GetErrorTextExplainsAnyRecordOneInstanceAtATime)
{
    GuardedBuffer& first = buffer();
    GuardedBuffer& second = buffer();
    // The record is put together by hand: the block explains it without any axis having such an
    // error.
    const ErrorRecord record{{ParId::none, Error::movementNotAllowed, raw(FbId::gearOut)}, ErrorClass::libraryMessage};
    auto& one = machine.block(MC_QV_GetErrorText, {wrapped, 40, 200, 0, first.data(), "texts", record});
    auto& two = machine.block(MC_QV_GetErrorText, {wrapped, 40, 300, 0, second.data(), "texts", record});
    // Both start in the same cycle and ask for their texts at once. One has to wait for the other,
    // but neither fails, and each text must land in its own buffer.
    one.Execute = two.Execute = true;
    machine.runCycles(1);
    EXPECT_EQ(outcomeOf(one), busy);
    EXPECT_EQ(outcomeOf(two), busy);
    EXPECT_EQ(machine.await(one), done);
    EXPECT_THAT(first.text(), HasSubstr("Jetzt nicht"));
    EXPECT_EQ(machine.await(two), done);
    EXPECT_THAT(second.text(), HasSubstr("Jetzt nicht"));
    EXPECT_TRUE(first.isGuardIntact(200));
    EXPECT_TRUE(second.isGuardIntact(300));
    EXPECT_EQ(machine.release(one), idle);
    // The release clears only the buffer of its own instance; the other one is still executed and
    // keeps its text.
    EXPECT_EQ(first.text(), "");
    EXPECT_THAT(second.text(), HasSubstr("Jetzt nicht"));
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

TEST_F(AxisErrors, GetErrorTextRefusesWhatIsMissingAndSaysWhyThereIsNoText)
{
    GuardedBuffer& text = buffer();
    const ErrorRecord record{{ParId::none, Error::invalidInput, 0}, ErrorClass::libraryMessage};
    struct Case {
        MC_QV_GetErrorText_typ inputs;
        Error error;
        bool byManager = false;
    };
    // Unlike MC_QV_ReadAxisError, this block refuses an empty module name. In the last two cases
    // the manager has already used the buffer, so the release clears it.
    const Case cases[] = {
        {{wrapped, 40, 200, 0, nullptr, "texts", record}, Error::invalidDataAddress},
        {{wrapped, 40, 0, 0, text.data(), "texts", record}, Error::dataLengthTooSmall},
        {{wrapped, 40, 200, 0, text.data(), "", record}, Error::noDataObjectName},
        {{wrapped, 40, 20, 0, text.data(), "texts", record}, Error::dataLengthTooSmall, true},
        {{wrapped, 40, 200, 0, text.data(), "nosuch", record}, Error::errorTextFailed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.error));
        auto& get = machine.block(MC_QV_GetErrorText, c.inputs);
        machine.trigger(get);
        EXPECT_EQ(machine.await(get), c.error);
        if (c.error == Error::errorTextFailed) {
            EXPECT_THAT(text.text(), HasSubstr("does not exist"));
        }
        EXPECT_EQ(machine.release(get), idle);
        EXPECT_EQ(text.text().empty(), c.byManager);
        EXPECT_TRUE(text.isGuardIntact(c.inputs.DataLength));
        text.bytes.fill('#');
    }
}

TEST_F(AxisErrors, CommandErrorReachesTheDrive)
{
    machine.drive().clearLog();
    auto& command = machine.block(MC_QV_CommandError, {.Axis = &axis, .Command = 1234});
    EXPECT_EQ(machine.execute(command), done);
    EXPECT_THAT(machine.drive().writes(), testing::Contains(write(ParId::commandError, 1234)));
    EXPECT_EQ(machine.release(command), idle);

    // The drive's refusal comes back as the block's error, so a command that did not arrive is not
    // reported as done.
    machine.drive().refuse(ParId::commandError);
    EXPECT_EQ(machine.execute(command), Error::invalidInput);
}

TEST(CommandError, ReachesTheVirtualAxisOfTheDrive)
{
    McMachine machine{drivesWithAxes({{.name = "Virtual", .type = ncV_AXIS}})};
    VRD7AXIS_typ& axis = machine.initialisedAxis("Virtual");
    machine.drive().clearLog();
    EXPECT_EQ(machine.execute(MC_QV_CommandError, {.Axis = &axis, .Command = 77}), done);
    // The command for a virtual axis goes to a ParID of its own, and it is the only write: the
    // real axis of the same drive gets none.
    EXPECT_THAT(machine.drive().writes(), testing::ElementsAre(write(ParId::commandErrorVirtual, 77)));
}

} // namespace
} // namespace vrd7::host
