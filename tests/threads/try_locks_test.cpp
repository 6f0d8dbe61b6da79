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

// The axis machine breaks a lock open when its holder has been cut off. The lock then has one holder at a time, which
// sees what the machine wrote before, and the cut-off holder's ticket fits no later grant.
TEST(UnderThreads, AKeyedLockBrokenOpenHasOneHolderAndTheOldTicketFitsNothing)
{
    constexpr u32 cutOffEvery = 50;
    KeyedLock lock;
    u32 guarded = 0;
    u32 breaks = 0;
    Ticket cutOff = Ticket::none; // handed to the machine, which knows that its holder no longer runs
    // While a holder is cut off the others take a few grants at most, far fewer than would bring its key round again.
    // Relaxed, so that only the lock orders what they guard.
    std::atomic<bool> gateClosed = false;
    std::jthread machine{[&](const std::stop_token& end) {
        while (!end.stop_requested()) {
            if (observe(cutOff) == Ticket::none) {
                std::this_thread::yield();
                continue;
            }
            ++guarded;
            ++breaks;
            lock.breakOpen();
            publish(cutOff, Ticket::none);
        }
    }};
    std::atomic<u32> grants = 0;
    contend([&, ticket = Ticket::none]() mutable {
        if (gateClosed.load(std::memory_order_relaxed) || !lock.take(ticket))
            return false;
        ++guarded;
        bool open = false;
        if (grants.fetch_add(1, std::memory_order_relaxed) % cutOffEvery != 0 ||
            !gateClosed.compare_exchange_strong(open, true, std::memory_order_relaxed)) {
            EXPECT_TRUE(lock.release(ticket));
            return true;
        }
        const Ticket stale = std::exchange(ticket, Ticket::none);
        publish(cutOff, stale);
        while (observe(cutOff) != Ticket::none)
            std::this_thread::yield();
        Ticket again = stale;
        EXPECT_FALSE(lock.release(again));
        gateClosed.store(false, std::memory_order_relaxed);
        return true;
    });
    machine.request_stop();
    machine.join();
    EXPECT_GT(breaks, 0U);
    EXPECT_EQ(guarded, taskCount * rounds + breaks);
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
