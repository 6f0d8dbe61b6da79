#include "tests/host/drive/bench.h"

namespace vrd7::host {
namespace {

constexpr u8 camconSlot = 2;
constexpr u8 logicSlot = 1;
constexpr u8 varSlot = 3;
constexpr u8 dioUnit = 2;

// A cam switch over the virtual axis' position, wired as MC_DigitalCamSwitch wires it: CAMCON, gated by a mask in a VAR
// through LOGIC, to output 3 of unit 2.
class DriveCamSwitch : public DriveBench {
protected:
    DriveCamSwitch() { boot(); }

    ParId camcon(ParId parameter) { return instanceParId(parameter, camconSlot); }

    void create(ParId parameter, u8 slot)
    {
        ASSERT_EQ(send(ParId::createInstance, toNumber(instanceParId(parameter, slot))), 0);
    }

    void writeRecord(u8 record, std::initializer_list<std::pair<f32, f32>> cams)
    {
        send(camcon(ParId::camconTrackIndex), record);
        send(camcon(ParId::camconCamCount), static_cast<f64>(cams.size()));
        u16 index = 1;
        for (const auto& [start, end] : cams) {
            send(camcon(ParId::camconCamIndex), index++);
            send(camcon(ParId::camconCamStart), start);
            send(camcon(ParId::camconCamEnd), end);
        }
    }

    void masterAt(i32 position)
    {
        drive.virtualAxis().definePosition(position);
        run();
    }

    bool output() { return (static_cast<u16>(drive.number(offsetParId(ParId::dioOutputs, dioUnit))) & 0b100) != 0; }
    f64 camOutput() { return drive.number(camcon(ParId::camconOutput)); }

    void wire(i32 interval, i32 start)
    {
        create(ParId::camconMode, camconSlot);
        create(ParId::logicMode, logicSlot);
        create(ParId::var0I32, varSlot);
        send(offsetParId(ParId::dioOutput3Source, dioUnit), toNumber(instanceParId(ParId::logicResult, logicSlot)));
        send(instanceParId(ParId::logicInput1, logicSlot), toNumber(camcon(ParId::camconOutput)));
        send(instanceParId(ParId::logicInput2, logicSlot), toNumber(instanceParId(ParId::var0I32, varSlot)));
        send(instanceParId(ParId::logicMode, logicSlot), 8);
        send(instanceParId(ParId::var0I32, varSlot), 1);
        send(camcon(ParId::camconInput), toNumber(ParId::positionVirtual));
        send(camcon(ParId::camconStartPosition), start);
        send(camcon(ParId::camconInterval), interval);
    }
};

TEST_F(DriveCamSwitch, TheOutputFollowsTheCamsOfTheActiveRecordWithinTheInterval)
{
    wire(3600, 7200);
    writeRecord(0, {{100, 200}, {3500, 50}});
    writeRecord(1, {{1000, 2000}});
    send(camcon(ParId::camconSelectTrack), 0);
    send(camcon(ParId::camconMode), 2);

    // 7200 + 3600 * k + place; the second cam wraps over the end of the interval.
    const std::pair<i32, bool> places[] = {{7300, true},        {7399, true},        {7400, false},
                                           {7200 + 3550, true}, {7200 + 3620, true}, {7200 + 3800, false},
                                           {-3600 + 150, true}, {7200 + 1500, false}};
    for (const auto& [position, inside] : places) {
        masterAt(position);
        EXPECT_EQ(output(), inside) << position;
    }

    // Selecting record 1 does nothing until the select mode is written, as the blocks write it.
    send(camcon(ParId::camconSelectMode), 0);
    send(camcon(ParId::camconSelectTrack), 1);
    masterAt(7200 + 1500);
    EXPECT_FALSE(output());
    EXPECT_EQ(drive.number(camcon(ParId::camconActiveTrack)), 0);
    send(camcon(ParId::camconSelectMode), 4);
    EXPECT_TRUE(output());
    EXPECT_EQ(drive.number(camcon(ParId::camconActiveTrack)), 1);

    // LOGIC in mode 8 is its truth table with input 1 and input 2 set: each input counts as set when it is not 0, so
    // any mask but 0 opens the gate, whatever its bits.
    for (const i32 mask : {2, 4, INT32_MIN, 1}) {
        send(instanceParId(ParId::var0I32, varSlot), mask);
        EXPECT_TRUE(output()) << mask;
    }

    // The mask gates the output, and the switch-off leaves it at 0.
    send(instanceParId(ParId::var0I32, varSlot), 0);
    EXPECT_FALSE(output());
    EXPECT_EQ(camOutput(), 1);
    send(camcon(ParId::camconMode), 0);
    send(camcon(ParId::camconOutput), 0);
    EXPECT_EQ(camOutput(), 0);
    send(offsetParId(ParId::dioOutput3Source, dioUnit), toNumber(ParId::constantZero));
    send(instanceParId(ParId::var0I32, varSlot), 1);
    EXPECT_FALSE(output());
}

TEST_F(DriveCamSwitch, ARecordWithoutCamsNeverSwitchesAndCommandsStillSetOtherOutputs)
{
    wire(0x40000000, 0);
    writeRecord(0, {});
    send(camcon(ParId::camconMode), 2);
    masterAt(0);
    EXPECT_EQ(camOutput(), 0);
    send(offsetParId(ParId::dioSetOutputs, dioUnit), 0b1001);
    const auto word = static_cast<u16>(drive.number(offsetParId(ParId::dioOutputs, dioUnit)));
    EXPECT_EQ(word, 0b1001);
    send(offsetParId(ParId::dioClearOutputs, dioUnit), 0b1000);
    EXPECT_EQ(static_cast<u16>(drive.number(offsetParId(ParId::dioOutputs, dioUnit))), 0b0001);
}

} // namespace
} // namespace vrd7::host
