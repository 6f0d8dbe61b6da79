// The standard library's headers report a broken precondition, such as a substring that starts behind the end, through
// this function. The modules have no exceptions and no C++ runtime, so each gets its own, which stops the program.
#include <cstdio>
#include <cstdlib>
#include <string_view>

void std::__throw_out_of_range_fmt(const char* message, ...)
{
    std::fprintf(stderr, "VRD7: %s\n", message);
    std::abort();
}
