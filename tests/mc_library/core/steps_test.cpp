// What a block's steps may be. These checks are made when this file compiles.
#include "mc_library/drive_services/network/master_link.h"
#include "mc_library/sync_motion/coupling/stop_coupling.h"

namespace vrd7::mc {
namespace {

enum class OwnStep : u8 {
    idle,
    link = firstLinkStep,
    send = lastLinkStep + 1,
    stop = firstStopStep,
    error = errorStep
};
enum class OtherStep : u8 { idle, send, error = errorStep };

static_assert(std::is_convertible_v<OwnStep, Next<OwnStep>> && std::is_convertible_v<EndCall, Next<OwnStep>>);
static_assert(!std::is_constructible_v<Next<OwnStep>, OtherStep>);
static_assert(!std::is_constructible_v<Next<OwnStep>, LinkState> && !std::is_constructible_v<Next<OwnStep>, StopStep>);
static_assert(!std::is_constructible_v<Next<OwnStep>, u8>);
static_assert(!std::is_constructible_v<Next<OwnStep>, Next<OtherStep>>);

static_assert(LinkSteps::liesApartIn<OwnStep> && StopSteps::liesApartIn<OwnStep>);
static_assert(LinkSteps::in<OwnStep>(LinkState::awaitSend) == OwnStep{4});

// A step that follows the first of the link's without a value of its own falls among them.
enum class FollowsLink : u8 { idle, link = firstLinkStep, send, error = errorStep };
enum class InStop : u8 { idle, stop = firstStopStep, awaitStandstill = firstStopStep + 2, error = errorStep };
enum class EntersNoLink : u8 { idle, send = lastLinkStep + 1, error = errorStep };

static_assert(!LinkSteps::liesApartIn<FollowsLink>);
static_assert(!StopSteps::liesApartIn<InStop>);
static_assert(!LinkSteps::liesApartIn<EntersNoLink>);

} // namespace
} // namespace vrd7::mc
