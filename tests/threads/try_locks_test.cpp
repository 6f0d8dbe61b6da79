// The host never pre-empts a task, so here the locks meet real threads. What they guard is plain data: in the tsan
// preset, a lock that does not order the accesses to it is reported even if no update happens to be lost.
#include "mc_library/core/axis/axis_machine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace vrd7::mc {
namespace {

constexpr u32 taskCount = 4;
constexpr u32 rounds = 2000; // the keys of a lock go round many times

// Each task tries again, as a block does in its next call, until it has succeeded in every round.
template <typename Attempt>
void contend(Attempt attempt)
{
    std::vector<std::jthread> tasks;
    for (u32 task = 0; task < taskCount; ++task) {
        tasks.emplace_back([attempt]() mutable {
            for (u32 round = 0; round < rounds; ++round) {
                while (!attempt())
                    std::this_thread::yield();
            }
        });
    }
}

TEST(UnderThreads, APlainLockHasOneHolder)
{
    PlainLock lock;
    u32 guarded = 0;
    contend([&] {
        const LockGuard guard{lock};
        return guard && ++guarded != 0;
    });
    EXPECT_EQ(guarded, taskCount * rounds);
    EXPECT_FALSE(lock.isHeld());
}

TEST(UnderThreads, AKeyedLockHasOneHolderAndOnlyItsTicketFits)
{
    KeyedLock lock;
    u32 guarded = 0;
    contend([&, ticket = Ticket::none]() mutable {
        EXPECT_FALSE(lock.release(ticket)); // as a block does that holds nothing
        if (!lock.take(ticket))
            return false;
        ++guarded;
        EXPECT_TRUE(lock.retake(ticket));
        EXPECT_NE(ticket, Ticket::none);
        ++guarded;
        EXPECT_TRUE(lock.release(ticket));
        return true;
    });
    EXPECT_EQ(guarded, 2 * taskCount * rounds);
    EXPECT_FALSE(lock.isHeld());
}

// The NC manager releases the lock of the stop configuration for the block that took it.
TEST(UnderThreads, AByteLockCanBeReleasedByAnotherTask)
{
    u8 lock = 0;
    u32 request = 0;
    bool submitted = false;
    u32 served = 0;
    std::jthread manager{[&] {
        for (u32 round = 0; round < taskCount * rounds; ++round) {
            while (!observe(submitted))
                std::this_thread::yield();
            served += std::exchange(request, 0);
            publish(submitted, false);
            unlock(lock);
        }
    }};
    contend([&] {
        if (!tryLock(lock))
            return false;
        ++request;
        publish(submitted, true);
        return true;
    });
    manager.join();
    EXPECT_EQ(served, taskCount * rounds);
}

TEST(UnderThreads, NoBlockOverwritesAnErrorStop)
{
    static VRD7AXIS_typ variable;
    nc_obj_head head{};
    head.p_user = &variable;
    McObj record{.nc_obj = &head};
    const AxisView axis{record};

    // Relaxed, so that it orders nothing that the code under test has left unordered.
    std::atomic<u32> attempts = 0;
    const std::jthread block{[&](const std::stop_token& end) {
        while (!end.stop_requested()) {
            if (!axis.enter(AxisState::discreteMotion) || !axis.enter(AxisState::standstill))
                std::this_thread::yield();
            attempts.fetch_add(1, std::memory_order_relaxed);
        }
    }};
    const auto letTheBlockRun = [&attempts] {
        for (const u32 before = attempts.load(std::memory_order_relaxed);
             attempts.load(std::memory_order_relaxed) - before < 2;)
            std::this_thread::yield();
    };
    for (u32 round = 0; round < rounds / 10; ++round) {
        letTheBlockRun();
        enterErrorStop(axis);
        letTheBlockRun();
        ASSERT_EQ(observe(record.state_word), AxisState::errorStop);
        publish(record.state_word, AxisState::standstill);
    }
}

} // namespace
} // namespace vrd7::mc
