// The failures that platform calls have been told to have.
#pragma once

#include "host/kx/controller.h"

namespace vrd7::host::os {

class Failures {
public:
    void add(std::string_view function, Failure failure)
    {
        plans_.push_back({std::string{function}, std::move(failure)});
    }
    void clear() { plans_.clear(); }

    // Counts the call. Returns the status that it must fail with, or 0.
    kx::Status check(std::string_view function, std::string_view subject)
    {
        for (auto& [planned, failure] : plans_) {
            if (planned != function || failure.times == 0 || !(failure.subject.empty() || failure.subject == subject))
                continue;
            if (failure.after != 0) {
                --failure.after;
                continue;
            }
            if (failure.times != Failure::always)
                --failure.times;
            return failure.status;
        }
        return kx::ok;
    }

private:
    struct Plan {
        std::string function;
        Failure failure;
    };

    std::vector<Plan> plans_;
};

} // namespace vrd7::host::os
