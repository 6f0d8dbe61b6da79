#include "tests/host/kx/fixture.h"

namespace vrd7::host {
namespace {

using testing::AllOf;
using testing::Field;

auto entry(u32 number, u32 info)
{
    return AllOf(Field(&LogEntry::number, number), Field(&LogEntry::info, info));
}

// Without a configuration the manager gives up in phase 0, and the library finds it so in its phase 1.
TEST(Loader, GivesEachLibraryItsOwnEntriesTheManagerFirst)
{
    for (int round = 0; round < 2; ++round) {
        Controller controller;
        controller.start();
        EXPECT_THAT(controller.logbook(),
                    ElementsAre(entry(10550, 32041), entry(10530, 128), entry(29499, 10530), entry(29498, 128)));
    }
}

} // namespace
} // namespace vrd7::host
