// The locks with which blocks of different tasks share records. None of them waits: a block that finds one taken tries
// again in its next call. Taking and releasing are atomic, as a task can be pre-empted anywhere.
#pragma once

#include <vrd7/block.h>

namespace vrd7::mc {

// A lock in a byte of a shared record; 0 is free.
inline bool tryLock(u8& counter)
{
    u8 expected = 0;
    return __atomic_compare_exchange_n(&counter, &expected, u8{1}, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED);
}

inline void unlock(u8& counter)
{
    __atomic_store_n(&counter, u8{0}, __ATOMIC_RELEASE);
}

// A lock without a ticket. As a rule it is held within one call, through a LockGuard.
class PlainLock {
public:
    bool take() { return tryLock(counter_); }
    void release() { unlock(counter_); }
    bool isHeld() const { return __atomic_load_n(&counter_, __ATOMIC_ACQUIRE) != 0; }

private:
    u8 counter_ = 0;
};

//     const LockGuard record{axis->lockMcObj};
//     if (!record)
//         return endCall;
class LockGuard {
public:
    explicit LockGuard(PlainLock& lock) : held_{lock.take() ? &lock : nullptr} {}
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;
    ~LockGuard()
    {
        if (held_ != nullptr)
            held_->release();
    }

    explicit operator bool() const { return held_ != nullptr; }

private:
    PlainLock* held_;
};

// A lock that is held across calls. The ticket in the holder's instance is the record of what it holds: Ticket::none is
// never granted, and a release puts it back, so that releasing twice, or without holding, does nothing.
class KeyedLock {
public:
    bool take(Ticket& ticket) { return grant(ticket, Ticket::none); }

    // As take(), but the holder itself gets the lock again, with a new ticket.
    bool retake(Ticket& ticket) { return grant(ticket, ticket); }

    // False when the ticket did not hold the lock.
    bool release(Ticket& ticket)
    {
        if (ticket == Ticket::none)
            return false;
        const u16 key = raw(ticket);
        ticket = Ticket::none;
        u16 expected = key | heldBit;
        return __atomic_compare_exchange_n(&state_, &expected, key, false, __ATOMIC_RELEASE, __ATOMIC_RELAXED);
    }

    // Frees the lock whoever holds it. The key stays, so the old holder's ticket does not fit the next grant.
    void breakOpen() { __atomic_fetch_and(&state_, keyBits, __ATOMIC_RELEASE); }

    bool isHeld() const { return (__atomic_load_n(&state_, __ATOMIC_ACQUIRE) & heldBit) != 0; }

private:
    static constexpr u16 keyBits = 0xFF;
    static constexpr u16 heldBit = 0x100;

    bool grant(Ticket& ticket, Ticket presented)
    {
        u16 seen = __atomic_load_n(&state_, __ATOMIC_RELAXED);
        if ((seen & heldBit) != 0 && (seen & keyBits) != raw(presented))
            return false;
        const auto key = static_cast<u8>((seen & keyBits) % 255 + 1);
        const u16 held = key | heldBit;
        if (!__atomic_compare_exchange_n(&state_, &seen, held, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
            return false;
        ticket = Ticket{key};
        return true;
    }

    u16 state_ = 0;
};

} // namespace vrd7::mc
