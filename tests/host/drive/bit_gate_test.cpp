#include "tests/host/drive/bench.h"

namespace vrd7::host {
namespace {

constexpr u8 bitSlot = 5;
constexpr unsigned operandStep = 8;

// BIT instances as the digital cam switches use them: in mode 4 one packs the inputs of eight operands into one byte,
// in mode 9 each operand gates its own input into its own result.
class DriveBitGate : public DriveBench {
protected:
    DriveBitGate()
    {
        boot();
        send(ParId::createInstance, toNumber(instanceParId(ParId::bitMode, bitSlot)));
    }

    ParId operand(ParId ofFirst, unsigned number)
    {
        return instanceParId(offsetParId(ofFirst, operandStep * (number - 1)), bitSlot);
    }

    // Operand `number` reads the drive's constant one or zero.
    void feed(unsigned number, bool one, i32 mask, i32 shift)
    {
        send(operand(ParId::bitInput1, number), toNumber(one ? ParId::constantOne : ParId::constantZero));
        send(operand(ParId::bitOperandA1, number), mask);
        send(operand(ParId::bitOperandB1, number), shift);
    }
};

TEST_F(DriveBitGate, ModeFourPacksAllEightOperandsIntoOneByte)
{
    for (unsigned number = 1; number <= 8; ++number)
        feed(number, number % 3 != 0, 0xFF, static_cast<i32>(number - 1));
    send(instanceParId(ParId::bitMode, bitSlot), 4);
    EXPECT_EQ(drive.number(instanceParId(ParId::bitResultU8, bitSlot)), 0b11011011);
}

TEST_F(DriveBitGate, ModeNineGatesEachOperandByItsOwnOperandA)
{
    feed(2, true, 1, 0);
    feed(7, true, 0, 0);
    feed(3, false, 1, 0);
    send(instanceParId(ParId::bitMode, bitSlot), 9);
    EXPECT_EQ(drive.number(operand(ParId::bitResult1, 2)), 1);
    EXPECT_EQ(drive.number(operand(ParId::bitResult1, 7)), 0);
    EXPECT_EQ(drive.number(operand(ParId::bitResult1, 3)), 0);
    send(operand(ParId::bitOperandA1, 7), 1);
    EXPECT_EQ(drive.number(operand(ParId::bitResult1, 7)), 1);
}

} // namespace
} // namespace vrd7::host
