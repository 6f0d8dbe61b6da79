/*
 * Runs the blocks that set up send and receive channels between three drive models and checks the
 * number each block returns, the writes the drives receive and whether a value really arrives. The
 * fixture's helpers create one block at a time and hand it to a common routine that runs it,
 * reduces its outcome to one integer and releases it. Channels stay taken after the release, so
 * the calls within a test build on each other and their order matters. A result from 29200 up is
 * an error, and a smaller one is a channel or parameter number.
 */
#include "tests/mc_library/network/fixture.h"

namespace vrd7::host {
namespace {

// A block's result: a channel number or a ParID, or else its error number.
struct SetupTest : NetworkTest {
    using NetworkTest::NetworkTest;

    // The output is a reference to the block's own field, so it is read anew at each step: nonzero
    // exactly when the block is done, and zero again after the release. The result is therefore
    // taken before the release clears it.
    template <typename Instance, typename Output>
    int resultOf(Instance& block, const Output& output)
    {
        const Outcome outcome = machine.execute(block);
        EXPECT_EQ(outcome == done, output != Output{}) << testing::PrintToString(outcome);
        const int result = outcome == done ? static_cast<int>(output) : raw(outcome.error);
        EXPECT_EQ(machine.release(block), idle);
        EXPECT_EQ(output, Output{});
        return result;
    }

    // Zero leaves the choice to the block. As ParID it then takes 428 for master and 412 for
    // virtualMaster, and as channel of the receiving drive a free or shared one.
    int transfer(VRD7AXIS_typ& from, VRD7AXIS_typ& to, u16 parId = 0, u8 channel = 0)
    {
        auto& block = machine.block(MC_QV_InitMasterParIDTransfer, {&from, &to, ParId{parId}, channel});
        return resultOf(block, block.SlaveParID);
    }

    int send(u16 parId, u8 channel = 0)
    {
        auto& block = machine.block(MC_QV_InitSendParID, {&master, ParId{parId}, channel});
        return resultOf(block, block.SendChannel);
    }

    int receive(MC_QV_InitReceiveParID_typ inputs)
    {
        inputs.Axis = &slave;
        auto& block = machine.block(MC_QV_InitReceiveParID, inputs);
        return resultOf(block, block.ReceiveParID);
    }

    int receiveData(u16 bitOffset, u8 channel = 0)
    {
        auto& block = machine.block(MC_QV_InitReceiveNetworkData, {&slave, 3, bitOffset, 4, 2, channel});
        return resultOf(block, block.ReceiveParID);
    }

    // What a receive channel of the slave shows when the master's parameter has a telling value.
    bool arrives(u16 parId, u16 receivedParId)
    {
        // The value is peculiar to the parameter, 7428 for ParID 428, so a channel that carries
        // another parameter is not taken for the right one.
        sender.setValue(ParId{parId}, 7000 + parId);
        machine.runCycles(3);
        return receiver.number(ParId{receivedParId}) == 7000 + parId;
    }
};

TEST_F(SetupTest, ATransferSetsUpBothDrivesOnceAndTheValueArrives)
{
    EXPECT_EQ(transfer(master, slave), 542);
    EXPECT_EQ(transfer(virtualMaster, slave), 543);
    EXPECT_EQ(transfer(master, slave, 428), 542);
    EXPECT_EQ(transfer(virtualMaster, third), 542);
    // Four transfers make two writes here: the repeat with 428 shares the first channel, and the
    // third drive listens to channel 2, which already sends 412.
    EXPECT_THAT(sender.writes(), ElementsAre(write(ParId{484}, 428), write(ParId{485}, 412)));
    EXPECT_THAT(receiver.writes(), ElementsAre(station(593, 1, 484), station(594, 1, 485)));
    EXPECT_THAT(machine.drive(3).writes(), ElementsAre(station(593, 1, 485)));
    EXPECT_TRUE(arrives(428, 542) && arrives(412, 543));
}

// Both axes sit on the same drive, where the slave can use the master's parameter directly, so the
// block returns that ParID itself.
TEST_F(SetupTest, WithinADriveChannelNothingIsTransferred)
{
    EXPECT_EQ(transfer(virtualMaster, master), 412);
    EXPECT_EQ(transfer(master, virtualMaster, 111), 111);
    EXPECT_THAT(sender.writes(), IsEmpty());
}

TEST_F(SetupTest, ChannelsRunOutAndWhatIsSentStaysInUse)
{
    int expected[] = {542, 543, 548, 29227};
    // Three parameters fill the master's send channels and the slave's first three receive
    // channels; the fourth parameter finds no send channel.
    for (int index = 0; const u16 parId : {428, 111, 113, 112})
        EXPECT_EQ(transfer(master, slave, parId), expected[index++]);
    // The third drive still has send channels, so it fills the slave's receive channels 4 and 5.
    // After that the receive side is the limit, for data points too.
    EXPECT_EQ(transfer(third, slave, 111), 902);
    EXPECT_EQ(transfer(third, slave, 113), 903);
    EXPECT_EQ(transfer(third, slave, 428), 29228);
    EXPECT_EQ(receiveData(0), 29228);

    // The virtual axis asks for a send channel that is confirmed, and finds no receive channel.
    EXPECT_EQ(transfer(virtualMaster, slave, 111), 29228);
    clearLogs();
    EXPECT_EQ(transfer(master, third, 111), 542);
    EXPECT_THAT(sender.writes(), IsEmpty());
}

TEST_F(SetupTest, DrivesThatCoupleToEachOtherInOneCycleAllSucceed)
{
    std::vector<MC_QV_InitMasterParIDTransfer_typ*> blocks;
    for (VRD7AXIS_typ* from : {&master, &slave, &third}) {
        // The blocks are stored by sender first, with Execute already set so that they start in
        // the same cycle. Index 5 goes from slave to third: node 5 / 3 + 1 = 2 sends 200, and node
        // 5 % 3 + 1 = 3 has to show it.
        for (VRD7AXIS_typ* to : {&master, &slave, &third})
            blocks.push_back(
                &machine.block(MC_QV_InitMasterParIDTransfer, {.Master = from, .Slave = to, .Execute = true}));
    }
    for (const u8 node : {1, 2, 3})
        machine.drive(node).setValue(ParId::inputSetPosition, 100 * node);
    machine.runCycles(100);
    for (int index = 0; index < 9; ++index) {
        ASSERT_EQ(outcomeOf(*blocks[index]), done) << index;
        EXPECT_EQ(machine.drive(index % 3 + 1).number(blocks[index]->SlaveParID), 100 * (index / 3 + 1));
    }
}

TEST_F(SetupTest, OnlyASendChannelChosenByItsNumberCanBeReassignedAndItIsNotShared)
{
    EXPECT_EQ(send(111), 1);
    EXPECT_EQ(send(111, 1), 1);
    // Channel 1 was first taken without a number, so its parameter has to stay. Asking for it by
    // number afterwards, as in the line above, does not make it reassignable.
    EXPECT_EQ(send(113, 1), 29262);
    EXPECT_EQ(send(113, 3), 3);
    EXPECT_EQ(send(428, 3), 3);
    // Channel 3 sends 428 too but may be reassigned at any time, so a new channel is taken.
    EXPECT_EQ(send(428), 2);
    EXPECT_EQ(send(0), 29217);
    EXPECT_EQ(send(111, 4), 29217);
    EXPECT_THAT(sender.writes(), ElementsAre(write(ParId{484}, 111), write(ParId{494}, 113), write(ParId{494}, 428),
                                             write(ParId{485}, 428)));
}

TEST_F(SetupTest, TheSameHoldsForReceiveChannels)
{
    EXPECT_EQ(transfer(master, slave, 111), 542);
    EXPECT_EQ(transfer(master, slave, 111, 1), 542);
    EXPECT_EQ(transfer(master, slave, 113, 1), 29263);
    EXPECT_EQ(receiveData(0, 1), 29263);
    EXPECT_EQ(transfer(master, slave, 113, 5), 903);
    EXPECT_EQ(transfer(master, slave, 428, 5), 903);
    EXPECT_EQ(transfer(master, slave, 428), 543);
    EXPECT_EQ(transfer(master, slave, 428, 6), 29217);
    EXPECT_TRUE(arrives(111, 542) && arrives(428, 903) && arrives(428, 543));
}

TEST_F(SetupTest, AReceiveChannelIsNotSharedOnceItsSendChannelCarriesSomethingElse)
{
    ASSERT_EQ(send(111, 3), 3);
    ASSERT_EQ(receive({.Master = &master, .ParID = ParId{111}}), 542);
    EXPECT_EQ(transfer(master, slave, 111), 542);
    ASSERT_EQ(send(113, 3), 3);
    // Receive channel 1 still listens to send channel 3, which carries 113 now, so sharing it
    // would give the wrong value.
    EXPECT_EQ(transfer(master, slave, 111), 543);
    EXPECT_TRUE(arrives(111, 543));
}

TEST_F(SetupTest, AReceiverFindsTheMastersChannelOrIsToldIt)
{
    ASSERT_EQ(send(111, 2), 2);
    clearLogs();
    EXPECT_EQ(receive({.Master = &master, .ParID = ParId{111}, .Mode = 3}), 542);
    // Names the same channel directly and leaves Mode at zero, so it shares 542 and writes
    // nothing: the mode 3 set before stays.
    EXPECT_EQ(receive({.Master = &master, .MasterChannel = 2}), 542);
    EXPECT_EQ(receive({.Master = &master, .Mode = 4, .MasterChannel = 2, .Channel = 4}), 902);
    EXPECT_THAT(receiver.writes(),
                ElementsAre(write(ParId{602}, 3), station(593, 1, 485), write(ParId{906}, 4), station(904, 1, 485)));
    EXPECT_THAT(sender.writes(), IsEmpty());

    receiver.refuse(ParId::receiveInterpolation4);
    EXPECT_EQ(receive({.Master = &master, .Mode = 1, .MasterChannel = 2, .Channel = 4}), 29226);
}

TEST_F(SetupTest, AMasterOutsideTheLibraryIsReceivedByItsChannels)
{
    VRD7AXIS_typ& foreign = machine.axis("Foreign");
    // What this master sends cannot be looked up by its ParID, so the caller has to give the
    // MasterChannel, as the next lines do.
    EXPECT_EQ(receive({.Master = &foreign, .ParID = ParId{111}}), 29217);
    EXPECT_EQ(receive({.Master = &foreign, .MasterChannel = 1}), 542);
    EXPECT_EQ(receive({.Master = &foreign, .MasterChannel = 3}), 543);
    EXPECT_EQ(receive({.Master = &foreign, .MasterChannel = 1}), 542);
    EXPECT_THAT(receiver.writes(), ElementsAre(write(ParId{602}, 0), station(593, 1, 484, 1), write(ParId{603}, 0),
                                               station(594, 1, 494, 1)));
    EXPECT_EQ(transfer(foreign, slave), 29200);
}

TEST_F(SetupTest, AReceiverRefusesBadInputs)
{
    VRD7AXIS_typ unbound{};
    // The copy is refused although the axis it was copied from is accepted in the test above, so
    // the address counts and not the contents.
    VRD7AXIS_typ copy = machine.axis("Foreign");
    const std::pair<MC_QV_InitReceiveParID_typ, int> cases[] = {
        {{.Master = &master}, 29217},
        {{.Master = &master, .ParID = ParId{111}}, 29217},
        {{.Master = &master, .Mode = 5, .MasterChannel = 1}, 29217},
        {{.Master = &master, .MasterChannel = 4}, 29217},
        {{.Master = &master, .MasterChannel = 1, .Channel = 6}, 29217},
        {{.Master = &slave, .MasterChannel = 1}, 29217},
        {{.MasterChannel = 1}, 29200},
        {{.Master = &copy, .MasterChannel = 1}, 29200},
        {{.Master = &unbound, .MasterChannel = 1}, 29489},
    };
    for (const auto& [inputs, error] : cases)
        EXPECT_EQ(receive(inputs), error);
    EXPECT_THAT(receiver.writes(), IsEmpty());
}

TEST_F(SetupTest, ADataPointIsTakenFromTheStationsFrame)
{
    // The offset counts bits, so byte 16 is given as 128.
    constexpr u16 monitoredPosition = 16 * 8;
    EXPECT_EQ(receiveData(monitoredPosition), 542);
    EXPECT_EQ(receiveData(monitoredPosition), 542);
    EXPECT_THAT(receiver.writes(), ElementsAre(write(ParId{602}, 2), write(ParId{922}, monitoredPosition),
                                               write(ParId{923}, 4), station(593, 3, 922)));
    EXPECT_EQ(receiveData(0, 5), 903);
    EXPECT_EQ(receiveData(32, 5), 903);
    EXPECT_EQ(receiveData(32), 543);
    EXPECT_EQ(receiveData(0, 6), 29217);

    receiver.refuse(Requests{ParId::dataPointType}.once());
    EXPECT_EQ(receiveData(64), 29226);
    // With 542 and 543 taken, 548 is next in line, so the refused request has kept no channel.
    EXPECT_EQ(receiveData(96), 548);
}

TEST_F(SetupTest, ARefusalOfEitherDriveLeavesItsChannelFree)
{
    sender.refuse(Requests{ParId::sendSource1}.once());
    EXPECT_EQ(transfer(master, slave, 113), 29226);
    receiver.refuse(Requests{ParId::receiveStation1}.once());
    EXPECT_EQ(transfer(master, slave, 111), 29226);
    EXPECT_EQ(transfer(master, slave, 111), 542);
    EXPECT_TRUE(arrives(111, 542));
}

TEST_F(SetupTest, ABlockThatGivesUpDoesNotPassItsAnswerToTheNext)
{
    sender.delay(Requests{ParId::sendSource1}.once(), 20ms);
    auto& first = machine.block(MC_QV_InitMasterParIDTransfer, {&master, &slave, ParId{113}});
    ASSERT_EQ(machine.trigger(first), busy);
    // The changed input ends the first block while the drive's delayed answer is still on its way.
    // That late answer belongs to 113 and must not complete the request for 111.
    first.MasterParID = ParId{112};
    EXPECT_EQ(transfer(master, slave, 111), 542);
    EXPECT_EQ(outcomeOf(first), Error::masterParIdChanged);
    EXPECT_TRUE(arrives(111, 542));
}

TEST_F(SetupTest, ANewEdgeWaitsForTheRunningRequest)
{
    sender.delay(Requests{ParId::sendSource1}.once(), 20ms);
    auto& block = machine.block(MC_QV_InitSendParID, {&master, ParId{111}});
    ASSERT_EQ(machine.trigger(block), busy);
    block.ParID = ParId{113};
    // The second edge comes while 111 is still unanswered. The block finishes that request, which
    // takes channel 1, and then starts on 113, which gets channel 2.
    ASSERT_EQ(machine.trigger(block), busy);
    EXPECT_TRUE(machine.runUntil([&] { return block.SendChannel == 2; }));
    EXPECT_THAT(sender.writes(), ElementsAre(write(ParId{484}, 111), write(ParId{485}, 113)));
}

TEST_F(SetupTest, AfterTheLossOfEitherDriveTheTransferIsSetUpAgain)
{
    for (const u8 node : {1, 2}) {
        Drive& lost = machine.drive(node);
        VRD7AXIS_typ& lostAxis = node == 1 ? master : slave;
        ASSERT_EQ(transfer(master, slave), 542);
        lost.ignore(Requests::all());
        auto& pending = machine.block(MC_QV_InitMasterParIDTransfer, {&master, &slave, ParId{111}});
        ASSERT_EQ(machine.execute(pending, 10ms), busy);
        lost.switchOff();
        EXPECT_THAT(machine.await(pending), testing::AnyOf(Error::communicationLost, Error::driveError));
        machine.release(pending);

        lost.behave();
        lost.switchOn();
        // Waits for init_done to fall first, since otherwise the next wait could pass on the state
        // from before the loss.
        ASSERT_TRUE(machine.runUntil([&] { return !recordOf(lostAxis)->init_done; }));
        ASSERT_TRUE(machine.runUntil([&] { return recordOf(lostAxis).isOnNetwork(); }));
        machine.takeErrors(lostAxis);
        machine.takeErrors(virtualMaster);
        EXPECT_EQ(transfer(master, slave), 542);
        EXPECT_TRUE(arrives(428, 542));
    }
}

struct WithoutSendArea : SetupTest {
    static MachineDescription description()
    {
        MachineDescription machine = threeDrives();
        machine.drives[2].model.mapping = basicLayout(1);
        machine.drives[2].model.mapping->front().driveToDrive = {};
        return machine;
    }

    WithoutSendArea() : SetupTest{description()} {}
};

TEST_F(WithoutSendArea, ADriveOnlyReceives)
{
    // A drive with an empty send area fails like one whose send channels are all taken, with
    // 29227.
    EXPECT_EQ(transfer(third, slave), 29227);
    EXPECT_EQ(transfer(slave, third), 542);
}

} // namespace
} // namespace vrd7::host
