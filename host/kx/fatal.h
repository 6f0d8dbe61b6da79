// Ends the program when the host is used in a way that no controller would survive.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vrd7::host::os {

[[noreturn, gnu::cold]] inline void fatal(std::string_view problem, std::string_view subject = "")
{
    std::fprintf(stderr, "VRD7 host: %.*s%.*s\n", static_cast<int>(problem.size()), problem.data(),
                 static_cast<int>(subject.size()), subject.data());
    std::abort();
}

} // namespace vrd7::host::os
