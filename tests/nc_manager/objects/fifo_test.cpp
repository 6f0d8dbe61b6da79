#include "nc_manager/objects/fifo.h"

#include <array>
#include <gtest/gtest.h>

namespace vrd7::man {
namespace {

TEST(Fifo, UsesEverySlotAndKeepsTheOrderAcrossTheWrap)
{
    nc_fifo<std::array<int, 3>> fifo;
    for (int round = 0; round < 4; ++round) {
        EXPECT_FALSE(fifo.pop());
        for (int value : {1, 2, 3})
            EXPECT_TRUE(fifo.push(value));
        EXPECT_FALSE(fifo.push(9));
        EXPECT_EQ(fifo.pop(), 1);
        EXPECT_TRUE(fifo.push(4));
        for (int value : {2, 3, 4})
            EXPECT_EQ(fifo.pop(), value);
    }
}

} // namespace
} // namespace vrd7::man
