// The steps of the blocks that show one value of the channel's cyclic data for as long as they are enabled.
#pragma once

#include "mc_library/core/cyclic/setup.h"

namespace vrd7::mc {

enum class CyclicValueStep : u8 { idle, setUp = 6, read = 10, error = errorStep };

// The block B says which value that is and what becomes of it:
//   Error latchInputs();  CyclicReadItem item();  void show(const CyclicData&);
// and may say how it is read: SetupOptions setupOptions();
template <typename B, typename Instance>
struct CyclicValue : Block<Instance, CyclicValueStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::beforeSteps;

    using Base = Block<Instance, CyclicValueStep>;
    using Base::Base, Base::fb, Base::endCall;
    using typename Base::Step, typename Base::Next;

    SetupOptions setupOptions() const { return {}; }

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Enable && this->start() ? begin() : endCall;
        case Step::setUp: return this->require(Check::sameAxis) ? setUp() : endCall;
        case Step::read: return fb.Enable ? read() : Step::idle;
        case Step::error: return this->holdError();
        }
        return endCall;
    }

private:
    B& self() { return static_cast<B&>(*this); }

    Next begin()
    {
        if (const Error error = self().latchInputs(); error != Error::none)
            return this->fail(error);
        return this->awaitInit() ? Step::setUp : endCall;
    }

    Next setUp()
    {
        const SetupResult setup = CyclicReadInit(*this, {self().item()}, self().setupOptions());
        fb.Busy = setup.outcome == SetupOutcome::pending;
        return setup.done() ? this->accept(Step::read) : afterSetup(*this, setup, Step::read);
    }

    Next read()
    {
        if (this->require(Check::sameAxis)) {
            fb.Busy = true;
            self().show(this->axis.channel().cyclic);
        }
        return endCall;
    }
};

} // namespace vrd7::mc
