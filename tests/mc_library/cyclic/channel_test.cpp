// The set-up of a drive channel at the start, after a loss of the network and after a restart, and where its frames are
// exchanged.
#include "tests/mc_library/cyclic/fixture.h"

#include <vrd7/actual_values.h>
#include <vrd7/move.h>
#include <vrd7/par_id.h>

#include <set>

namespace vrd7::host {
namespace {

using namespace std::chrono_literals;
using testing::Contains;

// Builds a one-axis machine whose drive uses a changed frame layout. The change gets the layout's
// first entry by reference and must run before the layout is copied into the drive's model.
MachineDescription withFrames(const std::function<void(ChannelLayout&)>& change)
{
    MachineDescription description = drivesWithAxes({{.name = "Axis"}});
    FrameLayout layout = basicLayout(1);
    change(layout[0]);
    description.drives[0].model.mapping = layout;
    return description;
}

MachineDescription inTaskClass(const char* number)
{
    return drivesWithAxes({{.name = "Axis", .attributes = {{"PLCopen_CyclicData_TaskClass", number}}}});
}

// Collects texts, not faults: one fault can leave several entries under the same number, so a
// single complaint comes back as three strings, in the order of the logbook.
std::vector<std::string> libraryFaults(McMachine& machine)
{
    std::vector<std::string> texts;
    for (const LogEntry& entry : machine.controller().logbook()) {
        if (entry.number == raw(Error::libraryFault))
            texts.push_back(entry.text);
    }
    return texts;
}

// A true restart switches the drive off, a false one merely takes it off the network. The ASSERT
// inside leaves this helper but not the calling test, which goes on after a failure.
void loseNetwork(McMachine& machine, bool restart)
{
    VRD7AXIS_typ& axis = machine.axis("Axis");
    restart ? machine.drive().switchOff() : machine.drive().unplug();
    // Waits for the axis variable itself to show the loss. Plugging in again before that could let
    // the loss pass unnoticed and make the test meaningless.
    ASSERT_TRUE(machine.runUntil([&axis] { return axis.network.init == 0; }));
    machine.runCycles(2);
}

// Counterpart of loseNetwork, to be called with the same restart value. It returns once the
// channel is ready, the axis has been reset and its initialisation is done.
void regainNetwork(McMachine& machine, bool restart)
{
    VRD7AXIS_typ& axis = machine.axis("Axis");
    machine.drive().behave();
    // Cleared before the drive comes back, so that what a test finds in the log afterwards was
    // written during the new set-up and not by an earlier one.
    machine.drive().clearLog();
    restart ? machine.drive().switchOn() : machine.drive().plugIn();
    ASSERT_TRUE(machine.runUntil([&axis] { return recordOf(axis).channel().cyc_ready; }));
    ASSERT_EQ(machine.reset(axis), done);
    ASSERT_TRUE(machine.runUntil([&axis] { return recordOf(axis)->init_done; }));
}

TEST(Channel, OpensTheMultiplexerAndCountsFrames)
{
    McMachine machine;
    const mc::AxisView axis = recordOf(machine.initialisedAxis());
    // ElementsAre asks for exactly this one write, so a set-up that ran twice would fail here as
    // well.
    EXPECT_THAT(machine.drive().writesOf(ParId::cyclicWriteSlot), ElementsAre(write(ParId::cyclicWriteSlot, 0)));
    EXPECT_THAT(machine.drive().writesOf(ParId::cyclicWriteParId), ElementsAre(write(ParId::cyclicWriteParId, 234)));
    EXPECT_EQ(axis->mc_node->rate_factor, 0.0004F);
    EXPECT_THAT(libraryFaults(machine), IsEmpty());

    const u8 before = axis.channel().cyclic.rx_echo;
    machine.runCycles(300);
    // The echo is a byte and goes round at 256, so the sum needs the cast: from 10, 300 frames
    // lead to 310, which is 54 as a byte.
    EXPECT_EQ(axis.channel().cyclic.rx_echo, u8(before + 300));
}

// Three words fill the first group of the read frame.
const mc::CyclicData& withTwoReadGroups(Engines& engines)
{
    // Uses EXPECT because a function that returns a value cannot use ASSERT. The returned
    // reference points into the engines and holds as long as they do.
    for (u8 index = 0; index < 3; ++index)
        EXPECT_EQ(engines.read(wordPar(index), 2), done);
    EXPECT_EQ(engines.data.group_cnt, 2);
    return engines.data;
}

// A mark holds once the drive has answered the frame it names, and not before: a mark for new values once it has
// answered a frame that asked for the last of the groups, one for a value sent once it has answered the next frame.
TEST(Channel, AMarkHoldsOnceItsFrameIsAnsweredAndNotBefore)
{
    McMachine machine;
    Engines engines{machine};
    const mc::CyclicData& data = withTwoReadGroups(engines);
    // All three values are taken without a cycle in between, so both marks refer to the same last
    // sent frame and the loop can count answers from it.
    const u8 sent = data.tx_counter;
    const u8 renewal = data.renewalMark();
    const u8 send = data.sendMark();
    for (u32 frame = 0; frame < 3U * data.group_cnt; ++frame) {
        SCOPED_TRACE(frame);
        // The cast keeps the distance right when the byte counter goes round. With 254 sent and 2
        // echoed, the difference is -252, which becomes 4; with 253 echoed it is -1, an answer to
        // an earlier frame.
        const auto answered = static_cast<i8>(data.rx_echo - sent); // the last frame sent before the marks: 0
        EXPECT_EQ(data.hasTaken(send), answered >= 1);
        // With two groups the renewal mark needs two answered frames, one for each group, while
        // the send mark above needs just one.
        EXPECT_EQ(data.isRenewed(renewal), answered >= data.group_cnt);
        machine.runCycles(1);
    }
    // If no answer ever came, both sides of the comparisons in the loop would stay false and
    // agree. This check makes sure that the marks were in fact reached.
    EXPECT_TRUE(data.isRenewed(renewal)) << "the drive answers within a few frames";
}

// Marks go round. One that is taken again for an earlier frame, while its first taker waits, must not end that wait.
TEST(Channel, AMarkTakenAgainWaitsForTheLaterOfItsFrames)
{
    McMachine machine;
    Engines engines{machine};
    const mc::CyclicData& data = withTwoReadGroups(engines);
    const u8 sent = data.tx_counter;
    const u8 renewal = data.renewalMark();
    u8 again = 0;
    // No cycle runs here, so no mark can be fulfilled in the meantime. The 256 marks go once round
    // the byte and the last one equals the renewal mark, which the next assertion confirms.
    for (int mark = 0; mark < 256; ++mark)
        again = data.sendMark();
    ASSERT_EQ(again, renewal);
    for (u32 frame = 0; frame < 3U * data.group_cnt; ++frame) {
        SCOPED_TRACE(frame);
        const auto answered = static_cast<i8>(data.rx_echo - sent);
        // The repeated mark alone would be satisfied after one answered frame. Since both takers
        // share one value, it must hold back until the second, as the renewal needs.
        EXPECT_EQ(data.isRenewed(renewal), answered >= data.group_cnt);
        machine.runCycles(1);
    }
    EXPECT_TRUE(data.hasTaken(again));
}

// A block in a slow task class sees the frames only now and then, and a frame counter cannot tell 256 frames from none.
TEST(Channel, AMarkHoldsWhateverNumberOfFramesPassBeforeItIsLookedAt)
{
    // The counts lie around multiples of 256. After 256 or 512 frames the byte counters are back
    // where they stood when the marks were taken, so comparing counters at the time of the query
    // would show no progress.
    for (const u32 frames : {255U, 256U, 257U, 512U, 1024U}) {
        SCOPED_TRACE(frames);
        McMachine machine;
        Engines engines{machine};
        const mc::CyclicData& data = withTwoReadGroups(engines);
        const u8 renewal = data.renewalMark();
        const u8 send = data.sendMark();
        machine.runCycles(frames);
        EXPECT_TRUE(data.isRenewed(renewal));
        EXPECT_TRUE(data.hasTaken(send));
    }
}

TEST(Channel, ChecksTheSizesOfTheFrames)
{
    // Each row gives a change to the layout, the expected complaint, or null for none, and the
    // outcomes of reading position and torque. Four bytes of user output are accepted and three
    // are not. Without user input the position can still be read, but torque finds no room.
    const struct {
        std::function<void(ChannelLayout&)> change;
        const char* complaint;
        Outcome position;
        Outcome torque;
    } cases[] = {
        {[](ChannelLayout& at) { at.userOutput.length = 4; }, nullptr, done, done},
        {[](ChannelLayout& at) { at.userOutput.length = 3; }, "Cyc. data to drive < 4Byte?", Error::libraryInitFailed,
         Error::libraryInitFailed},
        {[](ChannelLayout& at) { at.userInput.length = 0; }, "Cyc. data from drive off", done, Error::cyclicReadFull},
        {[](ChannelLayout& at) { at.monitor.length = 8; }, "Monitor data from drive reduced", Error::libraryInitFailed,
         Error::libraryInitFailed},
    };
    for (const auto& [change, complaint, position, torque] : cases) {
        McMachine machine{withFrames(change)};
        machine.boot();
        VRD7AXIS_typ& axis = machine.axis("Axis");
        EXPECT_EQ(machine.execute(MC_ReadActualPosition, {.Axis = &axis}), position);
        EXPECT_EQ(machine.execute(MC_ReadActualTorque, {.Axis = &axis}), torque);
        if (complaint == nullptr)
            EXPECT_THAT(libraryFaults(machine), IsEmpty());
        else
            EXPECT_THAT(libraryFaults(machine), ElementsAre("Axis", "POWERLINK configuration", complaint));
    }
}

TEST(Channel, OpensTheMultiplexerInASecondAttempt)
{
    McMachine machine;
    machine.drive().refuse(ParId::cyclicWriteParId);
    machine.boot();
    VRD7AXIS_typ& axis = machine.axis("Axis");
    // The same block instance is used before and after the reset, which shows that it can recover
    // from its error without being replaced.
    auto& torque = machine.block(MC_ReadActualTorque, {.Axis = &axis});
    EXPECT_EQ(machine.execute(torque), Error::libraryInitFailed);
    EXPECT_EQ(machine.execute(MC_QV_ReadParIDText, {.Axis = &axis, .ParID = ParId::speedGain}),
              Error::libraryInitFailed);

    machine.drive().behave();
    machine.drive().clearLog();
    // Clearing the restart flag makes sure that the success below comes from MC_Reset repeating
    // the set-up and not from the handling of a restarted drive.
    axis.network.restart = 0; // which would clear everything anyway
    EXPECT_EQ(machine.reset(axis), done);
    EXPECT_EQ(machine.execute(torque), done);
    // The log was emptied after the refusal, so this write can only belong to the second attempt.
    EXPECT_THAT(machine.drive().writes(), Contains(write(ParId::cyclicWriteParId, 234)));
}

// The drive keeps its controller on while its cable is out, so MC_Reset leaves the axis standing, not disabled.
TEST(Channel, ThatFailsWhileTheControllerIsOnIsSetUpAgainAfterAReset)
{
    McMachine machine;
    VRD7AXIS_typ& axis = machine.readyAxis();
    recordOf(axis).channel().telegram.lim_request = true; // as a limiter that could not be given back leaves it
    // The pending limiter request makes the next set-up write this parameter, and the refusal
    // makes that set-up fail. It must be in place before the drive is plugged in.
    machine.drive().refuse(ParId::torqueLimiterFeedForwardSource);
    loseNetwork(machine, false);
    // regainNetwork would not do here: it calls behave() first, which would lift the refusal
    // before the set-up runs.
    machine.drive().plugIn();
    ASSERT_TRUE(machine.runUntil([&] { return recordOf(axis)->init_state == mc::InitState::failed; }));
    EXPECT_EQ(machine.execute(MC_ReadActualPosition, {.Axis = &axis}), Error::libraryInitFailed);

    machine.drive().behave();
    EXPECT_EQ(machine.reset(axis), done);
    ASSERT_TRUE(machine.runUntil([&] { return recordOf(axis)->init_done; }));
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_EQ(machine.execute(MC_ReadActualPosition, {.Axis = &axis}), done);
    // Shows that the write refused in the first attempt was made up for after the reset, and not
    // just skipped.
    EXPECT_EQ(machine.drive().number(ParId::torqueLimiterFeedForwardSource), raw(ParId::feedForwardCurrent));
}

TEST(Channel, OpensTheMultiplexerWhenItsSetUpWasCutShort)
{
    for (const bool byNetworkLoss : {true, false}) {
        McMachine machine;
        machine.start();
        VRD7AXIS_typ& axis = machine.axis("Axis");
        mc::McMod& channel = recordOf(axis).channel();
        // Stops in the middle of the set-up, while the channel still waits for the multiplexer.
        // Both ways of cutting it short start from this state.
        ASSERT_TRUE(machine.runUntil([&] { return channel.cyc_state == mc::ChannelState::awaitMultiplexer; }));
        if (byNetworkLoss) {
            loseNetwork(machine, false);
            regainNetwork(machine, false);
        } else {
            channel.cyc_state = mc::ChannelState::awaitNetwork; // as the reset of a failed axis does
        }
        Engines engines{machine};
        // Three words need two groups, so reading them all back requires a working multiplexer.
        // The values 10, 11 and 12 differ, so a word delivered at the wrong place is noticed.
        for (u8 index = 0; index < 3; ++index) {
            machine.drive().setValue(wordPar(index), 10 + index);
            ASSERT_EQ(engines.read(wordPar(index), 2), done);
            EXPECT_EQ(engines.data.received<u16>(engines.place), 10 + index);
        }
    }
}

TEST(Channel, StartsAfreshAfterARestartOfTheDrive)
{
    McMachine machine;
    Engines engines{machine};
    ASSERT_EQ(engines.read(wordPar(0), 2), done);
    auto& torque = machine.block(MC_ReadActualTorque, {.Axis = &engines.variable});
    ASSERT_EQ(machine.execute(torque), done);
    mc::McMod& channel = engines.axis.channel();
    // From here the state is planted directly in the records, as if limits, tables and a position
    // transmission were in use, to see what a restart clears.
    channel.telegram.lim_request = true;
    engines.axis->load_limit_mask = 3;
    channel.zkn.zkn_tag_counter = 5;
    channel.zkn.tables[0].used = 1;
    channel.pos_send[0].state = true;

    loseNetwork(machine, true);
    EXPECT_EQ(outcomeOf(torque), Error::communicationLost);
    regainNetwork(machine, true);

    // Although a limiter request was pending, nothing is written back: a restarted drive has
    // nothing to restore, unlike one that merely lost its network.
    EXPECT_THAT(machine.drive().writesOf(ParId::torqueLimiterMode), IsEmpty());
    EXPECT_EQ(engines.axis->load_limit_mask, 0);
    // The tag counter is the exception and goes on from 5, while the table entry next to it is
    // released.
    EXPECT_EQ(channel.zkn.zkn_tag_counter, 5);
    EXPECT_EQ(channel.zkn.tables[0].used, 0);
    EXPECT_FALSE(channel.pos_send[0].state);
    machine.drive().setValue(ParId::actualTorque, 1.5);
    EXPECT_EQ(machine.execute(torque), done);
    EXPECT_EQ(torque.Torque, 1.5F);
    // Only the torque read is left. The word read before the restart has lost its slot; had it
    // been kept, the count would be 2.
    EXPECT_EQ(engines.data.read_cnt, 1);
}

TEST(Channel, KeepsItsSlotsAndRestoresTheDriveAfterAMereLossOfTheNetwork)
{
    McMachine machine{drivesWithAxes({{.name = "Axis"}, {.name = "Slave"}})};
    Engines engines{machine};
    ASSERT_EQ(engines.read(wordPar(0), 2), done);
    mc::McMod& channel = engines.axis.channel();
    channel.telegram = {.vc_request = true,
                        .integral_time = 0.5,
                        .gain = 3,
                        .prediction_time = 0.25,
                        .position_source = ParId::actualPosition,
                        .lim_request = true};
    engines.axis->load_limit_mask = 3;
    channel.pos_send[0] = {.parId = ParId::setPosition, .state = true};
    // The slave's reception names this axis as its master, so the loss of the master's network
    // must end it although it belongs to another axis.
    mc::PosReceiveEntry& reception = recordOf(machine.initialisedAxis("Slave")).channel().pos_receive[1];
    reception = {.master = &engines.variable, .state = true};

    loseNetwork(machine, false);
    regainNetwork(machine, false);

    // Parameter numbers and values in the order in which they must be written. The 3, 0.5 and 0.25
    // are the gain, integral time and prediction time put into the telegram above.
    const std::pair<u16, f64> expected[] = {{787, 0},  {788, 113},  {787, 1},    {788, 114},  {1032, 0},   {826, 0},
                                            {829, 0},  {253, 3},    {255, 0.5},  {102, 0.25}, {230, 111},  {1488, 281},
                                            {1483, 0}, {1484, 248}, {1485, 249}, {1486, 348}, {1487, 349}, {1480, 1}};
    std::vector<Write> restore;
    for (const auto& [number, value] : expected)
        restore.push_back(write(ParId{number}, value));
    const std::vector<Write> writes = machine.drive().writes();
    // Looks for the list as one unbroken run: other writes may come before or after it, but none
    // in between and none out of order.
    EXPECT_FALSE(std::ranges::search(writes, restore).empty());
    EXPECT_FALSE(channel.telegram.vc_request || channel.telegram.lim_request);
    EXPECT_EQ(engines.axis->load_limit_mask, 0);
    EXPECT_FALSE(reception.state);

    // The slots survive a mere loss, so the multiplexer is not opened again, and the place
    // obtained before the loss still delivers the word below.
    EXPECT_THAT(machine.drive().writesOf(ParId::cyclicWriteParId), IsEmpty());
    machine.drive().setValue(wordPar(0), 77);
    machine.runCycles(3);
    EXPECT_EQ(engines.data.received<u16>(engines.place), 77);
}

TEST(Channel, ExchangesInTheTaskClassThatTheAxisNames)
{
    McMachine machine{inTaskClass("2")};
    VRD7AXIS_typ& axis = machine.readyAxis();
    const mc::CyclicData& data = recordOf(axis).channel().cyclic;
    const u8 before = data.tx_counter;
    machine.runFor(100ms);
    // Ten frames in 100 ms mean one every 10 ms, the pace of the task class named by the axis.
    EXPECT_EQ(data.tx_counter, u8(before + 10));

    machine.drive().setValue(ParId::actualTorque, -4);
    auto& torque = machine.block(MC_ReadActualTorque, {.Axis = &axis}, 2);
    torque.Enable = true;
    ASSERT_TRUE(machine.runUntil([&] { return torque.Valid; }));
    EXPECT_EQ(torque.Torque, -4);
}

TEST(Channel, GivesAFasterTaskClassItsOwnPositionAndSkipsCyclesForASlowDrive)
{
    // With a 1 ms bus cycle the 1 ms task class sends in every cycle, which gives 40 frames in 40
    // ms. With 4 ms it sends in every fourth, which gives 10.
    for (const auto& [busCycle, divider] : {std::pair{1000us, 1}, std::pair{4000us, 4}}) {
        MachineDescription description = inTaskClass("1");
        description.controller.taskClasses = {{1, 1000us}, {2, 4000us}, {3, 20000us}};
        description.settings.taskClass = 2;
        description.buses[0].cycle = busCycle;
        description.buses[0].answerDelay = 4000us;
        McMachine machine{description};
        VRD7AXIS_typ& axis = machine.readyAxis();
        auto& position = machine.block(MC_ReadActualPosition, {.Axis = &axis, .Enable = true}, 1);
        ASSERT_EQ(machine.execute(MC_MoveVelocity,
                                  {.Axis = &axis, .Velocity = 5000, .Acceleration = 50000, .Deceleration = 50000}),
                  done);

        const mc::CyclicData& data = recordOf(axis).channel().cyclic;
        const u8 before = data.tx_counter;
        // A set keeps different values only. The axis is moving, so the number of positions tells
        // how often the block got a new one; the tolerance of one allows for the edges of the
        // window.
        std::set<f32> positions;
        for (int cycle = 0; cycle < 40; ++cycle) {
            machine.runFor(1000us);
            positions.insert(position.Position);
        }
        EXPECT_EQ(data.tx_counter, u8(before + 40 / divider));
        EXPECT_NEAR(positions.size(), 40 / divider, 1);
    }
}

TEST(Channel, FollowsAnExternalEncoderInAnyTaskClassUntilTheDriveRestarts)
{
    for (const MachineDescription& description : {drivesWithAxes({{.name = "Axis"}}), inTaskClass("2")}) {
        // Declared before the machine because the channel keeps a pointer to it: locals are
        // destroyed in reverse order, so the record outlives the channel.
        mc::ExtEndlessRecord record{};
        McMachine machine{description};
        Engines engines{machine};
        machine.drive().setValue(ParId::actualPosition, 900);
        ASSERT_EQ(engines.read(ParId::actualPosition, 4), done);
        engines.axis.channel().ext_encoders[1] = {
            .record = &record, .ext_range = 1000, .buf_off = engines.place, .ext_den = 1};
        // Switched on after the entry is complete, so that no cycle works with a half-filled
        // encoder.
        engines.axis.channel().ext_active[1] = true;
        machine.runFor(50ms);
        machine.drive().setValue(ParId::actualPosition, 1200);
        machine.runFor(50ms);
        // The drive moved from 900 to 1200 and thereby passed the range of 1000. The position
        // starts again and shows 200, the offset takes up the 1000, and together they give 1200.
        EXPECT_EQ(i64{record.second.position}, 200);
        EXPECT_EQ(i32{record.second.offset}, 1000);

        loseNetwork(machine, true);
        regainNetwork(machine, true);
        EXPECT_EQ(i64{record.second.position}, 200);
        EXPECT_EQ(i32{record.second.offset}, 1000);
    }
}

TEST(Channel, DropsAFrameThatAnswersNoneOfItsOwn)
{
    McMachine machine;
    Engines engines{machine};
    machine.drive().setValue(wordPar(0), 1);
    for (u8 index = 0; index < 3; ++index)
        ASSERT_EQ(engines.read(wordPar(index), 2), done);
    machine.drive().setValue(wordPar(0), 2);
    std::set<int> groups;
    for (int cycle = 0; cycle < 20; ++cycle) {
        // Spoils the whole ring before every cycle, so that whatever frame arrives next finds no
        // entry with its counter and must be dropped.
        for (mc::EchoEntry& entry : engines.data.echo_ring)
            entry.counter = engines.data.tx_counter + 100;
        machine.runCycles(1);
        groups.insert(engines.data.mux_idx);
    }
    EXPECT_EQ(engines.data.received<u16>(0), 1);
    // Dropping frames must not stop the multiplexer: both groups are still asked for in turn,
    // while the word above keeps its old value 1.
    EXPECT_THAT(groups, ElementsAre(0, 1));
    // With the ring left alone, new frames enter their own counters again, the answers match and
    // the value 2 gets through.
    machine.runCycles(5);
    EXPECT_EQ(engines.data.received<u16>(0), 2);
}

TEST(Channel, LearnsThatTheDriveHasStoppedSendingAPosition)
{
    McMachine machine;
    const mc::AxisView axis = recordOf(machine.initialisedAxis());
    axis.channel().pos_send[0].state = axis.channel().pos_send[2].state = true;
    // A reference to the flag itself, so that the last check can see the library take it back.
    // Slot 0 is active too but has no flag, and must stay so.
    u8& deactivated = axis->mc_node->nc_mod->send_deactivated[0][2];
    deactivated = 1;
    machine.runCycles(1);
    EXPECT_TRUE(axis.isSendingPosition(0));
    EXPECT_FALSE(axis.isSendingPosition(2));
    // The flag has to be cleared once it is handled; otherwise it would stop a transmission
    // started later in the same slot.
    EXPECT_EQ(deactivated, 0);
}

} // namespace
} // namespace vrd7::host
