// A controller without the two modules, on which tests play the modules' part.
#pragma once

#include "host/kx/controller.h"
#include "platform/kernel.h"

#include <gmock/gmock.h>
#include <list>

namespace vrd7::host {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

inline ControllerOptions withoutModules(ControllerOptions options = {})
{
    options.manager = false;
    options.library = false;
    return options;
}

class BareController : public testing::Test {
protected:
    static void invoke(void* callback) { (*static_cast<Callback*>(callback))(); }

    // The argument with which invoke() runs the callback.
    void* keep(Callback callback) { return &callbacks_.emplace_back(std::move(callback)); }

    kx::Ident spawn(const char* name, kx::Priority priority, Callback body)
    {
        kx::Ident task = 0;
        EXPECT_EQ(RtkCreateTask(name, priority, 4096, 4096, 0, invoke, keep(std::move(body)), &task), kx::ok);
        return task;
    }

    // Records "what@microseconds".
    void note(const std::string& what) { notes.push_back(what + '@' + std::to_string(controller.now().count())); }

    Callback noting(const char* what)
    {
        return [this, what] { note(what); };
    }

    std::vector<std::string> notes;
    Controller controller{withoutModules()};

private:
    std::list<Callback> callbacks_;
};

} // namespace vrd7::host
