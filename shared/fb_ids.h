// The ids by which function blocks identify themselves to the NC manager and to each other. The rows are in
// fb_ids.def; a constant is the block's name without "MC_" (MC_Power: power, MC_QV_CamIn: qvCamIn).
#pragma once

#include "shared/types.h"

namespace vrd7 {

enum class FbId : u16 {
    none = 0,
#define VRD7_FB(id, name, text) name = (id),
#include "shared/fb_ids.def"
#undef VRD7_FB
};

} // namespace vrd7
