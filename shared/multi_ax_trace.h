// The user record of the multi-axis trace object.
#pragma once

#include "shared/axis.h"

namespace vrd7 {

struct ncMULTI_AX_TRACE {
    UserRecordHeader header;
    u8 reserved0[928];
    msg_text_req message;
    NcTestBlock nc_test;
};
VRD7_FIELD_AT(ncMULTI_AX_TRACE, message, 1004);
VRD7_FIELD_AT(ncMULTI_AX_TRACE, nc_test.request, 1054);
VRD7_SIZE_IS(ncMULTI_AX_TRACE, 1100);

} // namespace vrd7
