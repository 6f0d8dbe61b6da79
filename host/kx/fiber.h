// A function that runs on a stack of its own below 4 GiB, and can pause.
#pragma once

#include "host/kx/arena.h"
#include "host/kx/sanitizers.h"

#include <functional>

namespace vrd7::host::os {

// Destroying a fiber that has not finished drops its stack without unwinding it, as deleting a task does.
class Fiber {
public:
    Fiber(std::function<void()> body, std::size_t stackSize);
    ~Fiber();
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    // Runs the body until it pauses or returns.
    void resume();
    // From within the body: back to the caller of resume().
    void pause();
    bool finished() const { return finished_; }

private:
    struct Entry;

    std::function<void()> body_;
    Block stack_;
    void* context_ = nullptr; // where the side that is not running will go on
    sanitizer::StackExtent callerStack_;
    void* thread_ = sanitizer::createThread();
    void* callerThread_ = nullptr;
    bool finished_ = false;
};

} // namespace vrd7::host::os
