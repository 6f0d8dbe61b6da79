#include "host/kx/fiber.h"

#include "host/kx/fatal.h"
#include "host/kx/low_stack.h"

// The bare switch: boost::context::fiber unwinds a stack with an exception, which the modules cannot pass on.
#include <boost/context/detail/fcontext.hpp>
#include <sys/mman.h>
#include <vector>

namespace vrd7::host::os {
namespace {

namespace context = boost::context::detail;

// The lowest page of a stack is inaccessible, so that an overflow faults.
constexpr std::size_t pageSize = 4096;

// Stacks are used again, since protecting a page costs more than all else in starting a fiber. Never destroyed, like
// the arena.
std::vector<Block>& spareStacks()
{
    static auto& stacks = *new std::vector<Block>;
    return stacks;
}

Block takeStack(std::size_t size)
{
    std::vector<Block>& spare = spareStacks();
    for (Block& candidate : spare) {
        if (candidate.size() != size)
            continue;
        Block stack = std::move(candidate);
        candidate = std::move(spare.back());
        spare.pop_back();
        sanitizer::allow(stack.data(), stack.size());
        return stack;
    }
    Block stack{size, pageSize};
    if (!stack || mprotect(stack.data(), pageSize, PROT_NONE) != 0)
        fatal("there is no memory for another stack");
    return stack;
}

} // namespace

struct Fiber::Entry {
    static void run(context::transfer_t from)
    {
        Fiber& fiber = *static_cast<Fiber*>(from.data);
        fiber.context_ = from.fctx;
        sanitizer::arriveOnStack(nullptr, fiber.callerStack_);
        fiber.body_();
        fiber.finished_ = true;
        fiber.pause();
    }
};

Fiber::Fiber(std::function<void()> body, std::size_t stackSize)
    : body_{std::move(body)},
      stack_{takeStack(stackSize)},
      context_{context::make_fcontext(stack_.data() + stackSize, stackSize, Entry::run)}
{
}

Fiber::~Fiber()
{
    sanitizer::destroyThread(thread_);
    spareStacks().push_back(std::move(stack_));
}

void Fiber::resume()
{
    void* frames = nullptr;
    void* const target = context_;
    sanitizer::StackExtent ownStack{stack_.data(), stack_.size()};
    callerThread_ = sanitizer::currentThread();
    sanitizer::leaveStack(&frames, ownStack);
    sanitizer::switchToThread(thread_);
    context_ = context::jump_fcontext(target, this).fctx;
    sanitizer::arriveOnStack(frames, ownStack);
}

void Fiber::pause()
{
    void* frames = nullptr;
    void* const target = context_;
    sanitizer::leaveStack(finished_ ? nullptr : &frames, callerStack_);
    sanitizer::switchToThread(callerThread_);
    context_ = context::jump_fcontext(target, nullptr).fctx;
    sanitizer::arriveOnStack(frames, callerStack_);
}

} // namespace vrd7::host::os

void vrd7::host::runOnLowStack(const std::function<void()>& code)
{
    constexpr std::size_t mainStackSize = 8 << 20;
    os::Fiber{code, mainStackSize}.resume();
}
