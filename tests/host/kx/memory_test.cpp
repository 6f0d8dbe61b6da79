#include "host/kx/arena.h"
#include "platform/memory.h"

#include "tests/host/kx/fixture.h"

namespace vrd7::host {
namespace {

using Memory = BareController;

bool isLow(const void* address)
{
    return reinterpret_cast<std::uintptr_t>(address) <= UINT32_MAX;
}

TEST_F(Memory, AllThatARecordCanPointAtIsLow)
{
    void* block = nullptr;
    ASSERT_EQ(TMP_alloc(100, &block), kx::ok);
    EXPECT_TRUE(isLow(block));
    EXPECT_TRUE(isLow(&controller.make<u32>()));
    EXPECT_TRUE(isLow("a literal"));
    const auto checkStack = [] {
        const u32 local = 0;
        EXPECT_TRUE(isLow(&local));
    };
    controller.call(checkStack);
    runOnLowStack([&] {
        controller.addProgram(1, checkStack);
        controller.start();
        controller.runCycles(2);
        checkStack();
    });
}

TEST_F(Memory, AHighVariableIsRefusedWithAdvice)
{
    const auto high = std::make_unique<u8[]>(1 << 24);
    ASSERT_FALSE(isLow(high.get()));
    EXPECT_DEATH(controller.registerVariable("Axis", high.get(), 4), "must lie below 4 GiB");
}

TEST_F(Memory, ABlockIsFreedOnceAndWithItsSize)
{
    void* block = nullptr;
    ASSERT_EQ(SM_malloc(kx::systemPool, 10, &block), kx::ok);
    EXPECT_EQ(controller.allocatedBlockCount(), 1u);
    EXPECT_EQ(SM_free(kx::systemPool, 12, block), kx::invalidArgument);
    EXPECT_EQ(SM_free(kx::systemPool, 10, block), kx::ok);
    EXPECT_EQ(SM_free(kx::systemPool, 10, block), kx::invalidArgument);
    EXPECT_EQ(controller.allocatedBlockCount(), 0u);

    EXPECT_EQ(SM_malloc(kx::systemPool, 0xFFFFFFFF, &block), kx::outOfMemory);
    EXPECT_EQ(block, nullptr);
}

#ifdef __SANITIZE_ADDRESS__
TEST_F(Memory, TheSanitizerCatchesAccessesOutsideABlock)
{
    void* block = nullptr;
    SM_malloc(kx::systemPool, 10, &block);
    volatile u8* bytes = static_cast<u8*>(block);
    bytes[9] = 1;
    EXPECT_DEATH(bytes[10] = 1, "AddressSanitizer");
    EXPECT_DEATH(bytes[-1] = 1, "AddressSanitizer");
    SM_free(kx::systemPool, 10, block);
    SM_malloc(kx::systemPool, 10, &block);
    EXPECT_DEATH(bytes[0] = 1, "AddressSanitizer");
}
#endif

TEST(Arena, GoesRoundWithoutTouchingLiveBlocks)
{
    const os::Block kept = os::Block::zeroed(100);
    for (int round = 0; round < 5; ++round) {
        const os::Block large{200 << 20};
        ASSERT_TRUE(large);
        EXPECT_TRUE(large.data() >= kept.data() + kept.size() || large.data() + large.size() <= kept.data());
    }
}

} // namespace
} // namespace vrd7::host
