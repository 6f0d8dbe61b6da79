#include "host/zwi/shared_interface.h"

#include <gmock/gmock.h>

namespace vrd7::host {
namespace {

using namespace std::chrono_literals;

// The records lie in static memory, which is below 4 GiB as a controller's is.
struct SharedMemory {
    u8 output[32];
    u8 input[76];
    zwi_mailbox request;
    zwi_mailbox response;
    u8 userOutput[20];
    u8 userInput[20];
    zwi_node_rec node;
    zwi_if_rec interface;
};
SharedMemory memory;

// One ZWI node, served as the interface module serves it in every cycle of its task class.
class Mailboxes : public testing::Test {
protected:
    Mailboxes()
    {
        memory = {};
        memory.node = {.request = memory.output,
                       .response = memory.input,
                       .acyclic_request = &memory.request,
                       .acyclic_response = &memory.response,
                       .user_output_length = sizeof memory.userOutput,
                       .user_output = memory.userOutput,
                       .user_input_length = sizeof memory.userInput,
                       .user_input = memory.userInput};
        memory.interface = {.node_count = 1, .nodes = &memory.node};
        module.connect(drive, memory.node);
    }

    // An acyclic request as the manager places it: sequence, code, ParID.
    void place(u8 code, ParId id, u32 length = 4)
    {
        ByteWriter{memory.request.frame}.write(++sequence).write(code).write(id);
        memory.request.length = length;
        memory.request.full = 1;
    }

    void cycle() { module.cycle(now += 2ms, 2ms); }

    Drive drive{DriveOptions{}};
    SharedInterface module{memory.interface};
    Duration now{0};
    u8 sequence = 0;
};

TEST_F(Mailboxes, AnAnswerIsHandedOverWithItsLengthAndTheNextWaitsUntilItIsTaken)
{
    constexpr u8 readErrorRecord = 0x10;
    constexpr u8 stale = 0xA5;
    std::fill(std::begin(memory.response.frame), std::end(memory.response.frame), stale);
    place(readErrorRecord, ParId::errorRecord);
    cycle();
    EXPECT_EQ(memory.request.full, 0u);
    ASSERT_EQ(memory.response.full, 1u);
    const u32 length = memory.response.length;
    ASSERT_GT(length, 4u);
    ASSERT_LT(length, sizeof memory.response.frame);
    EXPECT_EQ(memory.response.frame[0], sequence);
    // Only the answer is written: what lies behind it stays as it was.
    EXPECT_EQ(memory.response.frame[length], stale);

    // A second answer must not overwrite one that the manager has not taken.
    place(readErrorRecord, ParId::errorRecord);
    cycle();
    EXPECT_EQ(memory.response.frame[0], sequence - 1);
    memory.response.full = 0;
    cycle();
    EXPECT_EQ(memory.response.full, 1u);
    EXPECT_EQ(memory.response.frame[0], sequence);
}

TEST_F(Mailboxes, ARequestLongerThanItsFrameStopsTheProgram)
{
    place(0x10, ParId::errorRecord, sizeof memory.request.frame + 1);
    EXPECT_DEATH(cycle(), "longer than the frame");
}

} // namespace
} // namespace vrd7::host
