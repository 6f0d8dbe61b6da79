// The blocks with which a program has any parameter read or written in every cycle, and the one that shows the groups
// of the read frame.
#include "tests/mc_library/cyclic/fixture.h"

#include <vrd7/cyclic_values.h>

namespace vrd7::host {
namespace {

using namespace std::chrono_literals;

// Given as DataType it switches off the comparison with the parameter's type; the tests use it for
// floats and words alike.
constexpr u16 anyType = 0xFFFF;
constexpr u16 realType = raw(ParType::float32);
constexpr u16 wordType = raw(ParType::uint16);
// A parameter that the blocks refuse as too large for the cyclic frame, whatever DataType is
// given.
constexpr ParId textPar = ParId::orderText;

// On the frame profile of POWERLINK: eight groups of at most 18 bytes, six values and two of two bytes.
constexpr u8 groups = 8;

// The tables belong to the channel that the axis is on, and not to the axis itself.
mc::CyclicData& cyclicOf(VRD7AXIS_typ& axis)
{
    return recordOf(axis).channel().cyclic;
}

// Takes the slots that are left in the frame with writes of 2-byte values, configured for good, so that a new ParID
// finds no room but in a freed slot.
void fillWriteSlots(McMachine& machine, VRD7AXIS_typ& axis)
{
    // Static, because a configured write goes on reading its variable after this function has
    // returned. A local variable would be gone while the slots still point to it.
    static u16 filler = 0;
    // The count is read anew before each pass. A ParID that already has a slot would not raise it,
    // and the loop then simply goes on to the next ParID until six slots are taken.
    for (unsigned index = 0; cyclicOf(axis).write_cnt < 6; ++index)
        ASSERT_EQ(
            machine.execute(MC_QV_InitCyclicWrite,
                            {.Axis = &axis, .ParID = wordPar(index), .DataAddress = &filler, .DataType = anyType}),
            done);
}

// What a block leaves that has configured nothing.
void expectNothingTaken(McMachine& machine, VRD7AXIS_typ& axis)
{
    // The caller has to clear the log after the axis was initialised, or the writes from then
    // would fail this check.
    EXPECT_THAT(machine.drive().writes(), IsEmpty());
    EXPECT_THAT(heldLocks(axis), IsEmpty());
    EXPECT_EQ(cyclicOf(axis).read_cnt, 0);
    EXPECT_EQ(cyclicOf(axis).write_cnt, 1) << "the multiplexer's";
}

// The block that configures a read is only needed to set it up. It ends and gives back its locks,
// while the channel goes on copying into the variable, which therefore has to live as long as the
// channel runs.
TEST(CyclicBlocks, AConfiguredReadKeepsTheVariableAtTheDrivesValueInEitherMode)
{
    for (const CyclicReadMode mode : {CyclicReadMode::oncePerRound, CyclicReadMode::everyFrame}) {
        SCOPED_TRACE(raw(mode));
        // What is configured stays for good, so each mode needs a machine of its own.
        McMachine machine;
        VRD7AXIS_typ& axis = machine.initialisedAxis();
        machine.drive().setValue(realPars[0], 1.5);
        f32 value = 0;
        auto& init = machine.block(
            MC_QV_InitCyclicRead,
            {.Axis = &axis, .ParID = realPars[0], .DataAddress = &value, .DataType = realType, .Mode = mode});
        EXPECT_EQ(machine.execute(init), done);
        EXPECT_EQ(value, 1.5F) << "from Done on";
        EXPECT_EQ(machine.release(init), idle);
        // A read in every frame must sit in each of the eight groups, as one frame carries one
        // group. It is therefore told to the drive eight times, and a read once per round just
        // once.
        EXPECT_EQ(machine.drive().writesOf(ParId::cyclicReadParId).size(),
                  mode == CyclicReadMode::everyFrame ? groups : 1);

        machine.drive().setValue(realPars[0], -3);
        machine.runCycles(3);
        EXPECT_EQ(value, -3.0F) << "the block has ended, and the read stays";
        EXPECT_THAT(heldLocks(axis), IsEmpty());
    }
}

// A refusal has to come before anything is reserved. After each case the tables, the locks and the
// drive's log are compared with the untouched state, so a leak is reported by the case that caused
// it.
TEST(CyclicBlocks, RefuseBadInputsAndTakeNothing)
{
    McMachine machine;
    VRD7AXIS_typ& axis = machine.initialisedAxis();
    machine.drive().clearLog();
    f32 value = 0;
    // The four helpers differ only in the block that they run, so the same bad input can be put to
    // the configuring blocks and to the enabled ones.
    const auto initRead = [&](ParId parId, void* address, u16 type, CyclicReadMode mode = {}) {
        return machine.execute(MC_QV_InitCyclicRead,
                               {.Axis = &axis, .ParID = parId, .DataAddress = address, .DataType = type, .Mode = mode});
    };
    const auto read = [&](ParId parId, void* address, u16 type, CyclicReadMode mode = {}) {
        return machine.execute(MC_QV_CyclicRead,
                               {.Axis = &axis, .ParID = parId, .DataAddress = address, .DataType = type, .Mode = mode});
    };
    const auto initWrite = [&](ParId parId, void* address, u16 type) {
        return machine.execute(MC_QV_InitCyclicWrite,
                               {.Axis = &axis, .ParID = parId, .DataAddress = address, .DataType = type});
    };
    const auto write = [&](ParId parId, void* address, u16 type) {
        return machine.execute(MC_QV_CyclicWrite,
                               {.Axis = &axis, .ParID = parId, .DataAddress = address, .DataType = type});
    };
    // The calls are stored as functions and run only in the loop, each under its own trace.
    const struct {
        const char* what;
        std::function<Outcome()> run;
        Error error;
    } cases[] = {
        {"no variable to read into", [&] { return initRead(realPars[0], nullptr, anyType); },
         Error::invalidDataAddress},
        {"a mode that is neither", [&] { return initRead(realPars[0], &value, anyType, CyclicReadMode{2}); },
         Error::invalidInput},
        {"another type", [&] { return initRead(realPars[0], &value, wordType); }, Error::wrongDataType},
        {"no ParID", [&] { return initRead(ParId::none, &value, anyType); }, Error::invalidInput},
        {"a text", [&] { return initRead(textPar, &value, anyType); }, Error::parIdTooLarge},
        {"an enabled read without a variable", [&] { return read(realPars[0], nullptr, anyType); },
         Error::invalidDataAddress},
        {"an enabled read in a mode that is neither",
         [&] { return read(realPars[0], &value, anyType, CyclicReadMode{7}); }, Error::invalidInput},
        {"an enabled read of another type", [&] { return read(realPars[0], &value, wordType); }, Error::wrongDataType},
        {"no variable to write from", [&] { return initWrite(realPars[0], nullptr, anyType); },
         Error::invalidDataAddress},
        {"a write of another type", [&] { return initWrite(realPars[0], &value, wordType); }, Error::wrongDataType},
        {"a write of a text", [&] { return initWrite(textPar, &value, anyType); }, Error::parIdTooLarge},
        {"an enabled write without a variable", [&] { return write(realPars[0], nullptr, anyType); },
         Error::invalidDataAddress},
        {"an enabled write of another type", [&] { return write(realPars[0], &value, wordType); },
         Error::wrongDataType},
    };
    for (const auto& [what, run, error] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(run(), error);
        expectNothingTaken(machine, axis);
    }

    // The axis is otherwise good; only its interface kind is changed for two calls and then set
    // back. Reading in every frame depends on the interface, so the same inputs that pass on
    // POWERLINK are refused here.
    axis.header.if_kind = InterfaceKind::can;
    EXPECT_EQ(initRead(realPars[0], &value, anyType, CyclicReadMode::everyFrame), Error::notAvailableOnCan);
    EXPECT_EQ(read(realPars[0], &value, anyType, CyclicReadMode::everyFrame), Error::notAvailableOnCan);
    axis.header.if_kind = InterfaceKind::powerlink;
    expectNothingTaken(machine, axis);
}

// Readers of one ParID share one place in the frame, but each copies from it into its own
// variable. The second reader must therefore cost no further request to the drive, and moving the
// variable of one must leave the other alone.
TEST(CyclicBlocks, EnabledReadersOfOneParIdShareItsSlotAndFollowTheirVariables)
{
    McMachine machine;
    VRD7AXIS_typ& axis = machine.initialisedAxis();
    machine.drive().setValue(realPars[0], 2);
    f32 first = 0;
    f32 second = 0;
    f32 moved = 0;
    auto& one = machine.block(MC_QV_CyclicRead,
                              {.Axis = &axis, .ParID = realPars[0], .DataAddress = &first, .DataType = anyType});
    auto& other = machine.block(MC_QV_CyclicRead,
                                {.Axis = &axis, .ParID = realPars[0], .DataAddress = &second, .DataType = realType});
    ASSERT_EQ(machine.execute(one), done);
    ASSERT_EQ(machine.execute(other), done);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 2);
    // One request for two readers shows that the second found the place of the first.
    EXPECT_EQ(machine.drive().writesOf(ParId::cyclicReadParId).size(), 1);
    // The ParID already has a place that is sent once per round. A reader that wants it in every
    // frame cannot share that place, and is refused instead of being served more slowly than it
    // asked.
    EXPECT_EQ(machine.execute(MC_QV_CyclicRead, {.Axis = &axis,
                                                 .ParID = realPars[0],
                                                 .DataAddress = &moved,
                                                 .DataType = anyType,
                                                 .Mode = CyclicReadMode::everyFrame}),
              Error::parIdNotReadableInMode);

    // The address is taken anew while the reader is enabled. The old variable keeps its 2, and the
    // new one gets the 5.
    one.DataAddress = &moved;
    machine.drive().setValue(realPars[0], 5);
    machine.runCycles(3);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(moved, 5);
    EXPECT_EQ(second, 5);
    // A null address leaves the last good one in use, so the value still arrives in the variable
    // set before.
    one.DataAddress = nullptr;
    machine.drive().setValue(realPars[0], 6);
    machine.runCycles(3);
    EXPECT_EQ(moved, 6) << "an address of 0 is not followed";

    // While the channel does not run, nothing is copied and nothing is wrong.
    recordOf(axis).channel().cyc_ready = false;
    // The drive changes to 7 while the channel is down. The reader turns busy, which is no error,
    // and its variable keeps the 6.
    machine.drive().setValue(realPars[0], 7);
    machine.runCycles(3);
    EXPECT_EQ(outcomeOf(one), busy);
    EXPECT_EQ(moved, 6);
    recordOf(axis).channel().cyc_ready = true;
    // One cycle after the channel is back, the reader is done again and has the 7, without a new
    // start.
    machine.runCycles(1);
    EXPECT_EQ(outcomeOf(one), done);
    EXPECT_EQ(moved, 7);

    // Both give their locks back, and the check after them would find one that a shared slot had
    // left behind.
    EXPECT_EQ(machine.release(one), idle);
    EXPECT_EQ(machine.release(other), idle);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

// Three ways to write are compared: configured for good, for as long as the block is enabled, and
// straight into the frame. The first two must bring the value to the drive before they report
// success.
TEST(CyclicBlocks, WritesReachTheDriveInEveryCycle)
{
    McMachine machine;
    VRD7AXIS_typ& axis = machine.initialisedAxis();
    f32 configured = 1.5F;
    u16 enabled = 300;
    f32 direct = 4.5F;
    auto& init = machine.block(MC_QV_InitCyclicWrite,
                               {.Axis = &axis, .ParID = realPars[0], .DataAddress = &configured, .DataType = realType});
    ASSERT_EQ(machine.execute(init), done);
    EXPECT_EQ(machine.drive().number(realPars[0]), 1.5) << "from Done on";
    EXPECT_EQ(machine.release(init), idle);
    auto& writer = machine.block(MC_QV_CyclicWrite,
                                 {.Axis = &axis, .ParID = wordPar(0), .DataAddress = &enabled, .DataType = anyType});
    ASSERT_EQ(machine.execute(writer), done);
    EXPECT_EQ(machine.drive().number(wordPar(0)), 300) << "from Valid on";
    // Both variables change in each round, so a value that was sent just once would be noticed.
    // After the first round the drive must hold 2.5 and 293.
    for (int round = 1; round <= 3; ++round) {
        configured += 1;
        enabled -= 7;
        machine.runCycles(3);
        EXPECT_EQ(machine.drive().number(realPars[0]), configured);
        EXPECT_EQ(machine.drive().number(wordPar(0)), enabled);
    }
    u16 elsewhere = 55;
    writer.DataAddress = &elsewhere;
    machine.runCycles(3);
    EXPECT_EQ(machine.drive().number(wordPar(0)), 55);
    // As with the readers, a null address is ignored: the 66 written into the variable afterwards
    // still goes out.
    writer.DataAddress = nullptr;
    elsewhere = 66;
    machine.runCycles(3);
    EXPECT_EQ(machine.drive().number(wordPar(0)), 66) << "an address of 0 is not followed";

    // Straight into the frame, before the exchange.
    auto& now = machine.block(MC_QV_CyclicWrite, {.Axis = &axis,
                                                  .ParID = realPars[1],
                                                  .DataAddress = &direct,
                                                  .DataType = anyType,
                                                  .Mode = CyclicWriteMode::alsoIntoFrame});
    ASSERT_EQ(machine.execute(now), done);
    // Changed after the block is done, so that only the next call can bring -8 into the frame.
    direct = -8;
    // Calls the block alone, without running a cycle. Nothing else has had the chance to copy the
    // value, so what is found in the frame was put there by this call.
    machine.controller().callAs(machine.ncTaskClass(), [&] { MC_QV_CyclicWrite(&now); });
    const mc::CyclWriteSlot& slot = cyclicOf(axis).write_slots[now.write_slot];
    // The frame is reached through the axis' NC object and the module that it is on; the channel
    // number picks the output area. The slot's position counts from behind the header.
    const CycDataArea& output = recordOf(axis)->nc_obj->p_mod->cyc_data[recordOf(axis)->nc_obj->channel].user_output;
    f32 inFrame = 0;
    // Copied byte by byte, since a slot may begin at an address that is not aligned for a float.
    std::memcpy(&inFrame, output.data.get() + mc::CyclicData::headerBytes + slot.pos, sizeof inFrame);
    EXPECT_EQ(inFrame, -8);
    // The exchange has to carry the value on as well; up to here it was only seen in the
    // controller's memory.
    machine.runCycles(3);
    EXPECT_EQ(machine.drive().number(realPars[1]), -8);
}

// Called in a task class whose period is a multiple of 256 frames, a writer sees the frame counters where they were at
// its last call.
TEST(CyclicBlocks, WritersSeeTheirFramesComeWhateverNumberOfFramesPassBetweenCalls)
{
    // 256 and 512 bring a counter that wraps at 256 back to its old value, and 255 makes it look
    // one step behind. A writer that waited for the counter to change would hang in the first two
    // cases. 1 is the plain one.
    for (const u32 frames : {1U, 255U, 256U, 512U}) {
        SCOPED_TRACE(frames);
        McMachine machine;
        VRD7AXIS_typ& axis = machine.initialisedAxis();
        f32 configured = 2.5F;
        u16 enabled = 77;
        // Made without being called in every cycle, because the test decides itself how many
        // frames pass between two calls.
        auto& init = machine.controller().make<MC_QV_InitCyclicWrite_typ>(
            {.Axis = &axis, .ParID = realPars[0], .DataAddress = &configured, .DataType = realType, .Execute = true});
        auto& writer = machine.controller().make<MC_QV_CyclicWrite_typ>(
            {.Axis = &axis, .ParID = wordPar(0), .DataAddress = &enabled, .DataType = anyType, .Enable = true});
        // Twenty calls are the limit, so a writer that waits for good ends the loop and fails the
        // checks below. With 512 frames that is at most 10240 cycles.
        for (int call = 0; call < 20 && (outcomeOf(init) != done || outcomeOf(writer) != done); ++call) {
            machine.controller().callAs(machine.ncTaskClass(), [&] {
                MC_QV_InitCyclicWrite(&init);
                MC_QV_CyclicWrite(&writer);
            });
            machine.runCycles(frames);
        }
        EXPECT_EQ(outcomeOf(init), done);
        EXPECT_EQ(outcomeOf(writer), done);
        EXPECT_EQ(machine.drive().number(realPars[0]), 2.5);
        EXPECT_EQ(machine.drive().number(wordPar(0)), 77);
    }
}

// A write slot is shared by all writers of its ParID. A block that has configured it holds it for good; an enabled one
// gives it back, and the slot is free once its last user has let it go.
TEST(CyclicBlocks, ADisabledWriterGivesItsSlotBackWithoutCuttingOffAnotherUser)
{
    // Follows two slots through their users. The first has a configured user and an enabled one,
    // the second two enabled ones, and only the second can become free.
    McMachine machine;
    VRD7AXIS_typ& axis = machine.initialisedAxis();
    f32 configured = 1;
    f32 enabled = 2;
    ASSERT_EQ(machine.execute(MC_QV_InitCyclicWrite,
                              {.Axis = &axis, .ParID = realPars[0], .DataAddress = &configured, .DataType = anyType}),
              done);
    // Both writers use one slot with different variables, so the value in the drive tells whose
    // turn it is: 2 from the enabled one while it is active, then the 3 of the configured one.
    auto& sharing = machine.block(MC_QV_CyclicWrite,
                                  {.Axis = &axis, .ParID = realPars[0], .DataAddress = &enabled, .DataType = anyType});
    ASSERT_EQ(machine.execute(sharing), done);
    EXPECT_EQ(machine.drive().number(realPars[0]), 2) << "the enabled writer goes first";
    EXPECT_EQ(machine.release(sharing), idle);
    configured = 3;
    machine.runCycles(3);
    EXPECT_EQ(machine.drive().number(realPars[0]), 3) << "the configured write goes on";

    f32 values[] = {4, 4};
    auto& one = machine.block(MC_QV_CyclicWrite,
                              {.Axis = &axis, .ParID = realPars[1], .DataAddress = &values[0], .DataType = anyType});
    auto& other = machine.block(MC_QV_CyclicWrite,
                                {.Axis = &axis, .ParID = realPars[1], .DataAddress = &values[1], .DataType = anyType});
    ASSERT_EQ(machine.execute(one), done);
    ASSERT_EQ(machine.execute(other), done);
    // The same slot number proves that they share; otherwise the release of one would say nothing
    // about the other.
    EXPECT_EQ(one.write_slot, other.write_slot);
    EXPECT_EQ(machine.release(one), idle);
    values[1] = 5;
    machine.runCycles(3);
    EXPECT_EQ(outcomeOf(other), done);
    EXPECT_EQ(machine.drive().number(realPars[1]), 5) << "the other writer goes on";

    // Once the last one has let go, a writer of another ParID of the size takes the slot where the frame has no other
    // room, and the drive keeps the last value that it got.
    fillWriteSlots(machine, axis);
    // Noted before the release, to compare it with the slot that the newcomer gets.
    const u8 freed = other.write_slot;
    const u8 placed = cyclicOf(axis).write_cnt;
    EXPECT_EQ(machine.release(other), idle);
    f32 next = 6;
    auto& newcomer = machine.block(MC_QV_CyclicWrite,
                                   {.Axis = &axis, .ParID = realPars[2], .DataAddress = &next, .DataType = anyType});
    ASSERT_EQ(machine.execute(newcomer), done);
    EXPECT_EQ(newcomer.write_slot, freed);
    // An unchanged count shows that the slot was used again and that none was added behind the
    // others.
    EXPECT_EQ(cyclicOf(axis).write_cnt, placed);
    EXPECT_EQ(machine.drive().number(realPars[2]), 6);
    // The old ParID keeps its 5 although its slot now carries 6 for another one, and the
    // configured write still holds its 3.
    EXPECT_EQ(machine.drive().number(realPars[1]), 5);
    EXPECT_EQ(machine.drive().number(realPars[0]), 3);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

// The drive takes the frame's bytes for a slot's ParID from the moment that it learns of it: neither what the last
// writer left there may reach the next ParID, nor the next value the last one, nor any the value behind them.
TEST(CyclicBlocks, AFreedSlotCarriesNoValueFromOneParIdToAnother)
{
    // Three ParIDs are watched on the drive's side: the one that leaves the slot, the one that
    // takes it, and one that lies behind it in the frame. A value that goes astray at the change
    // of hands would show in the list of the wrong ParID.
    McMachine machine;
    VRD7AXIS_typ& axis = machine.initialisedAxis();
    const ParId first = realPars[0];
    const ParId next = realPars[1];
    const ParId behind = realPars[2];
    // Start values that no writer uses. Any write to these parameters then changes something that
    // can be seen.
    machine.drive().setValue(first, 1);
    machine.drive().setValue(next, 99);
    std::map<ParId, std::vector<f64>> seen;
    for (const ParId id : {first, next, behind}) {
        machine.drive().channel().parameters.onWrite(id, [&seen, id](const Value& value) {
            // The same value arrives again with every exchange, so a repeated one is left out and
            // the list holds the changes. After 5, 5, 6, 6 it would be 5, 6.
            if (seen[id].empty() || seen[id].back() != value.toNumber(id))
                seen[id].push_back(value.toNumber(id));
            return accepted;
        });
    }

    f32 values[] = {5, 6};
    f32 configured = 7;
    auto& writer = machine.block(MC_QV_CyclicWrite,
                                 {.Axis = &axis, .ParID = first, .DataAddress = &values[0], .DataType = realType});
    ASSERT_EQ(machine.execute(writer), done);
    ASSERT_EQ(machine.execute(MC_QV_InitCyclicWrite,
                              {.Axis = &axis, .ParID = behind, .DataAddress = &configured, .DataType = realType}),
              done);
    // With no room left, the next writer has to take the freed slot; otherwise it would get a new
    // place and the test would miss its subject.
    fillWriteSlots(machine, axis);
    EXPECT_EQ(machine.release(writer), idle);
    EXPECT_THAT(seen[first], ElementsAre(5)) << "a new slot has its value before the drive learns of it";
    // The list and the log are emptied so that they hold only what happens from the change of
    // hands on.
    seen.clear();
    machine.drive().clearLog();
    auto& successor = machine.block(MC_QV_CyclicWrite,
                                    {.Axis = &axis, .ParID = next, .DataAddress = &values[1], .DataType = realType});
    ASSERT_EQ(machine.execute(successor), done);
    ASSERT_EQ(successor.write_slot, writer.write_slot);
    machine.runCycles(5);
    // A 5 in front of the 6 would be the last writer's value, taken for the new ParID.
    EXPECT_THAT(seen[next], ElementsAre(6));
    // Also holds for an empty list: the first ParID may get no more writes, but if it does, then
    // only its own 5.
    EXPECT_THAT(seen[first], testing::Each(5));
    EXPECT_THAT(seen[behind], testing::Each(7));
    // First 0 and then the new ParID. Between the two the drive takes the slot for nothing, which
    // leaves time to put the new value into the frame.
    EXPECT_THAT(machine.drive().writesOf(ParId::cyclicWriteParId),
                ElementsAre(write(ParId::cyclicWriteParId, 0), write(ParId::cyclicWriteParId, toNumber(next))))
        << "emptied first";
    EXPECT_EQ(machine.drive().number(first), 5);
    EXPECT_EQ(machine.drive().number(next), 6);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

// Emptying a slot that the drive takes for another ParID asks the drive for something that it may refuse. Where the
// frame has room, a writer of another ParID takes a new place instead, and no slot is emptied.
TEST(CyclicBlocks, AWriterOfAnotherParIdTakesANewPlaceBeforeAFreedSlot)
{
    // The round with the refusal shows that emptying is not even tried. If it were, the second
    // writer would fail there, while the first round would only show one more write.
    for (const bool refusesEmptying : {false, true}) {
        SCOPED_TRACE(refusesEmptying);
        McMachine machine;
        VRD7AXIS_typ& axis = machine.initialisedAxis();
        if (refusesEmptying) {
            // Refuses just the ParID 0, with which a slot is emptied; telling the drive a real
            // ParID still works.
            machine.drive().channel().parameters.onWrite(ParId::cyclicWriteParId, [](const Value& id) {
                return id.as<ParId>() == ParId::none ? refusal(driveError::invalidValue) : accepted;
            });
        }
        f32 values[] = {5, 6, 7, 8};
        const auto writer = [&](unsigned index, f32& value) -> auto&
        {
            return machine.block(
                MC_QV_CyclicWrite,
                {.Axis = &axis, .ParID = realPars[index], .DataAddress = &value, .DataType = realType});
        };
        auto& first = writer(0, values[0]);
        ASSERT_EQ(machine.execute(first), done);
        ASSERT_EQ(machine.release(first), idle);
        // The block still holds the number of its slot after the release, and it is compared with
        // those that the other writers get.
        const u8 freed = first.write_slot;
        machine.drive().clearLog();
        // The frame has room for both, so neither needs the freed slot.
        for (unsigned index : {1U, 2U}) {
            auto& other = writer(index, values[index]);
            ASSERT_EQ(machine.execute(other), done);
            EXPECT_NE(other.write_slot, freed);
        }
        // Two writes, both with real ParIDs. A 0 among them would be an emptied slot.
        EXPECT_THAT(machine.drive().writesOf(ParId::cyclicWriteParId),
                    ElementsAre(write(ParId::cyclicWriteParId, toNumber(realPars[1])),
                                write(ParId::cyclicWriteParId, toNumber(realPars[2]))))
            << "nothing emptied";

        // The freed slot is still the place of its own ParID.
        auto& again = writer(0, values[3]);
        // No emptying is needed here, because the drive still takes the slot for this ParID. That
        // is why it works in the round with the refusal too.
        ASSERT_EQ(machine.execute(again), done);
        EXPECT_EQ(again.write_slot, freed);
        machine.runCycles(3);
        EXPECT_EQ(machine.drive().number(realPars[0]), 8);
        EXPECT_EQ(machine.drive().number(realPars[1]), 6);
        EXPECT_EQ(machine.drive().number(realPars[2]), 7);
        EXPECT_THAT(heldLocks(axis), IsEmpty());
    }
}

// A list that tells the drive a slot's ParID may have been carried out although its answer was lost: the drive may
// take the slot for that ParID from then on, and the next ParID's first value must not reach it.
TEST(CyclicBlocks, ASlotWhoseParIdWasToldWithoutAnAnswerIsEmptiedBeforeTheNextParIdTakesIt)
{
    // A lost answer leaves the controller not knowing whether the drive carried out the list. The
    // test picks the worse case, in which it did, and checks that the slot is then emptied before
    // it is used again.
    McMachine machine;
    VRD7AXIS_typ& axis = machine.initialisedAxis();
    const ParId first = realPars[0];
    const ParId unanswered = realPars[1];
    const ParId next = realPars[3];
    // The 99 tells apart a drive that has taken the slot for this ParID from one that has not.
    machine.drive().setValue(unanswered, 99);
    std::vector<f64> seen;
    machine.drive().channel().parameters.onWrite(unanswered, [&seen](const Value& value) {
        if (seen.empty() || seen.back() != value.toNumber(unanswered))
            seen.push_back(value.toNumber(unanswered));
        return accepted;
    });

    f32 values[] = {5, 6, 7};
    f32 configured = 8;
    auto& writer = machine.block(MC_QV_CyclicWrite,
                                 {.Axis = &axis, .ParID = first, .DataAddress = &values[0], .DataType = realType});
    ASSERT_EQ(machine.execute(writer), done);
    // Takes a place that stays in use, so that after the slots are filled the released one is the
    // only one free.
    ASSERT_EQ(machine.execute(MC_QV_InitCyclicWrite,
                              {.Axis = &axis, .ParID = realPars[2], .DataAddress = &configured, .DataType = realType}),
              done);
    fillWriteSlots(machine, axis);
    EXPECT_EQ(machine.release(writer), idle);

    // The slot is emptied, and then told its new ParID, whose answer is lost.
    machine.drive().dropAnswer(Requests{ParId::cyclicWriteParId}.after(1).once());
    // The first request empties the slot and is answered, the second names the ParID and loses its
    // answer. The block therefore fails although the drive has done what it was told.
    auto& lost = machine.block(MC_QV_CyclicWrite,
                               {.Axis = &axis, .ParID = unanswered, .DataAddress = &values[1], .DataType = realType});
    EXPECT_NE(machine.execute(lost), done);
    EXPECT_EQ(machine.release(lost), idle);
    // The 6 has replaced the 99: the drive writes this slot to the ParID, even though the writer
    // has failed and been released.
    ASSERT_EQ(machine.drive().number(unanswered), 6) << "the drive took the slot for it";

    auto& successor = machine.block(MC_QV_CyclicWrite,
                                    {.Axis = &axis, .ParID = next, .DataAddress = &values[2], .DataType = realType});
    ASSERT_EQ(machine.execute(successor), done);
    // Without the same slot the check below would hold for no good reason.
    ASSERT_EQ(successor.write_slot, writer.write_slot);
    machine.runCycles(5);
    // If the slot were told its next ParID without being emptied, the 7 would already lie in the
    // frame while the drive still took it for this ParID, and would follow the 6 here.
    EXPECT_THAT(seen, ElementsAre(6)) << "nothing of the next ParID";
    EXPECT_EQ(machine.drive().number(next), 7);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

// The channel's tables are set up anew when the drive restarts, and a slot may then carry another ParID.
TEST(CyclicBlocks, AnEnabledReaderReadsOnlyFromASlotThatStillCarriesItsParId)
{
    // Stands in for a restart by freeing the reader's place behind its back and giving it to
    // another ParID. The reader has to compare the ParID of the slot with its own in each call and
    // not rely on the number that it noted at the start.
    McMachine machine;
    VRD7AXIS_typ& axis = machine.initialisedAxis();
    machine.drive().setValue(realPars[0], 1);
    machine.drive().setValue(realPars[1], 2);
    f32 mine = 0;
    f32 theirs = 0;
    auto& reader = machine.block(MC_QV_CyclicRead,
                                 {.Axis = &axis, .ParID = realPars[0], .DataAddress = &mine, .DataType = anyType});
    ASSERT_EQ(machine.execute(reader), done);
    // Takes the place away without telling the reader, whose block goes on being called.
    ASSERT_EQ(CycReadPMDeAlloc(mc::AxisView::of(&axis), reader.group, realPars[0]), Error::none);
    ASSERT_EQ(machine.execute(MC_QV_InitCyclicRead,
                              {.Axis = &axis, .ParID = realPars[1], .DataAddress = &theirs, .DataType = anyType}),
              done);
    // The reader ends with an error, and its variable keeps the 1. A 2 would be the other
    // parameter's value, which has the same size and could not be told apart afterwards.
    EXPECT_EQ(outcomeOf(reader), Error::cyclicConfigFailed);
    EXPECT_EQ(mine, 1);
    EXPECT_EQ(theirs, 2);
}

TEST(CyclicBlocks, AnEnabledWriterWritesOnlyIntoASlotThatStillCarriesItsParId)
{
    // The same for a writer, where the harm would be greater: it would send its own value to a
    // parameter of another block.
    McMachine machine;
    VRD7AXIS_typ& axis = machine.initialisedAxis();
    f32 mine = 1;
    f32 theirs = 2;
    auto& writer = machine.block(MC_QV_CyclicWrite,
                                 {.Axis = &axis, .ParID = realPars[0], .DataAddress = &mine, .DataType = anyType});
    ASSERT_EQ(machine.execute(writer), done);
    fillWriteSlots(machine, axis);
    // Frees the slot while the writer is still enabled, which leaves it with a slot number that is
    // no longer its own.
    freeWriteSlot(mc::AxisView::of(&axis), writer.write_slot);
    auto& successor = machine.block(MC_QV_CyclicWrite,
                                    {.Axis = &axis, .ParID = realPars[1], .DataAddress = &theirs, .DataType = anyType});
    ASSERT_EQ(machine.execute(successor), done);
    // The successor must have got the very same slot; only then do both blocks point to one place.
    ASSERT_EQ(successor.write_slot, writer.write_slot);
    EXPECT_EQ(outcomeOf(writer), Error::cyclicConfigFailed);
    machine.runCycles(3);
    // Still the successor's 2 after some cycles, and not the 1 of the writer that lost the slot.
    EXPECT_EQ(machine.drive().number(realPars[1]), 2);
    // The failed writer must not give back a slot that it no longer holds. If it did, the
    // successor's user would be counted off, and the 3 sent below would not arrive.
    EXPECT_EQ(machine.release(writer), idle);
    EXPECT_EQ(outcomeOf(successor), done) << "the failed writer has taken nothing from it";
    theirs = 3;
    machine.runCycles(3);
    EXPECT_EQ(machine.drive().number(realPars[1]), 3);
}

// Reads are spread over the groups by size, and the info block shows the result while it is
// enabled. The times are in microseconds: the task runs every 1000, the bus every 4000, and a
// round over three groups takes 12000.
TEST(CyclicBlocks, TheDataInfoShowsTheGroupsAndParIdsThatTheDriveSends)
{
    // The channel is exchanged in every fourth cycle of task class 1.
    MachineDescription description =
        drivesWithAxes({{.name = "Axis", .attributes = {{"PLCopen_CyclicData_TaskClass", "1"}}}});
    // The three task classes have different periods, so TaskCycle shows which one was looked up.
    description.controller.taskClasses = {{1, 1000us}, {2, 4000us}, {3, 20000us}};
    description.settings.taskClass = 2;
    description.buses[0].cycle = 4000us;
    McMachine machine{description};
    VRD7AXIS_typ& axis = machine.initialisedAxis();
    auto& info = machine.block(MC_QV_CyclicReadDataInfo, {.Axis = &axis});
    ASSERT_EQ(machine.execute(info), done);
    EXPECT_EQ(info.GroupCount, 0);
    EXPECT_EQ(info.TaskClass, 1);
    EXPECT_EQ(info.TaskCycle, 1000);
    EXPECT_EQ(info.CycleTime, 4000);

    // Four values of four bytes and one of two fill the first group; the third value of two bytes is one too many for
    // the second.
    std::vector<ParId> reads(std::begin(realPars), std::end(realPars));
    // Six floats come first and four words after them. The order decides the groups: the fifth
    // float no longer fits beside four others, 20 bytes against 18, and opens the second group,
    // while the first word still finds the last 2 bytes of the first.
    for (unsigned index = 0; index < 4; ++index)
        reads.push_back(wordPar(index));
    // A float's room is enough for a word too, so one array serves both sizes. It stays alive to
    // the end, as the configured reads go on writing into it.
    f32 sink[10] = {};
    for (std::size_t index = 0; index < reads.size(); ++index)
        ASSERT_EQ(
            machine.execute(MC_QV_InitCyclicRead,
                            {.Axis = &axis, .ParID = reads[index], .DataAddress = &sink[index], .DataType = anyType}),
            done);
    // The info block was started before there were any reads. It has to follow the changes without
    // a new start.
    machine.runCycles(4);
    EXPECT_EQ(outcomeOf(info), done);
    EXPECT_EQ(info.GroupCount, 3);
    EXPECT_EQ(info.ReadCount, 10);
    // Each frame brings one group, so a value is renewed once in as many frames as there are
    // groups.
    EXPECT_EQ(info.RefreshTime, 3 * 4000);
    // Only the range is checked, since which group comes last depends on the cycle in which one
    // looks.
    EXPECT_LT(info.GroupIndex, 3);
    const auto idsOf = [](const CyclicReadGroupInfo& group) {
        return std::vector<ParId>(std::begin(group.par_ids), std::end(group.par_ids));
    };
    // Unused places in a group read as no ParID, so the expected lists are filled up to 16 before
    // they are compared.
    const auto padded = [](std::vector<ParId> ids) {
        ids.resize(16, ParId::none);
        return ids;
    };
    EXPECT_EQ(idsOf(info.Groups[0]), padded({realPars[0], realPars[1], realPars[2], realPars[3], wordPar(0)}));
    // Two floats and two words make 12 bytes. The fourth word would fit by size, but a group takes
    // no more than two values of two bytes, so it opens the third group.
    EXPECT_EQ(idsOf(info.Groups[1]), padded({realPars[4], realPars[5], wordPar(1), wordPar(2)}));
    EXPECT_EQ(idsOf(info.Groups[2]), padded({wordPar(3)}));
    EXPECT_EQ(info.Groups[0].count, 5);
    EXPECT_EQ(info.Groups[1].count_2byte, 2);
    EXPECT_EQ(info.Groups[1].count_4byte, 2);
    EXPECT_EQ(info.Groups[2].count_1byte, 0);

    // On release the outputs are cleared, so that a program cannot take old numbers for current
    // ones. The reads themselves stay configured.
    EXPECT_EQ(machine.release(info), idle);
    EXPECT_EQ(info.GroupCount, 0);
    EXPECT_EQ(info.CycleTime, 0);
    EXPECT_EQ(info.Groups[0].count, 0);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

} // namespace
} // namespace vrd7::host
