// The two axes of a drive channel share its cam table, and their blocks may run in different tasks.
#include "mc_library/sync_motion/cam_table/cam_table.h"
#include "platform/nc_global.h"
#include "shared/text.h"

#include <gtest/gtest.h>

#include <array>
#include <barrier>
#include <string_view>
#include <thread>
#include <vector>

// No cam data object is looked up here.
vrd7::kx::Status ncda_id(vrd7::u16, const char*, vrd7::u32*)
{
    return vrd7::kx::notFound;
}

vrd7::kx::Status ncda_inf(vrd7::u32, const vrd7::u8**, vrd7::u32*, vrd7::u8*)
{
    return vrd7::kx::notFound;
}

namespace vrd7::mc {
namespace {

constexpr u32 rounds = 2000;

// Each task selects an entry for its cam, fills it as MC_CamTableSelect does once the download is done, and gives its
// reservation back. The table is cleared between rounds, as by a restart of the drive, so that empty entries are
// always being filled. Two tasks want the same cam; one wants a name that begins with another's.
TEST(UnderThreads, ACamTableEntryHoldsTheCamOfEveryInstanceThatSelectedIt)
{
    constexpr std::array<std::string_view, 4> cams{"Cam", "CamLong", "Cam", "Other"};
    struct Instance {
        u16 selected = 0;
    };
    std::array<Instance, cams.size()> instances;
    CamTable table;
    u32 wrong = 0;
    std::barrier roundEnd{cams.size(), [&]() noexcept {
                              for (std::size_t task = 0; task < cams.size(); ++task) {
                                  const u16 id = instances[task].selected;
                                  wrong += id == 0 || textOf(table[id].name) != cams[task] ||
                                           table[id].reserved_by != nullptr;
                              }
                              table = {};
                          }};
    std::vector<std::jthread> tasks;
    for (std::size_t task = 0; task < cams.size(); ++task) {
        tasks.emplace_back([&, task] {
            Instance& instance = instances[task];
            for (u32 round = 0; round < rounds; ++round) {
                const std::optional<u16> id = table.select(cams[task], true, &instance);
                instance.selected = id.value_or(0);
                if (id)
                    table[*id].holdObject(cams[task], true);
                table.release(&instance);
                roundEnd.arrive_and_wait();
            }
        });
    }
    tasks.clear();
    EXPECT_EQ(wrong, 0U);
}

} // namespace
} // namespace vrd7::mc
