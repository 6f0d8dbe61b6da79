/*
 * Runs all tests on a low stack and returns their result.
 */
#include "host/kx/low_stack.h"

#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    int result = 1;
    vrd7::host::runOnLowStack([&result] { result = RUN_ALL_TESTS(); });
    return result;
}
