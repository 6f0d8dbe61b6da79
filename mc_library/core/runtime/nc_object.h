// The NC object of a block whose object need not be an axis: the manager object ("ncNET_GLOBAL", which a program names
// by the reference 0xFFFFFFFF) or the multi-axis trace. Such a block latches its object as `object_latched` in place of
// `axis_latched`; the frame then finds the object again in every call, traces the block's events on it and fills
// `axis` when the object is an axis, so that all else works as for any block with an axis.
#pragma once

#include "mc_library/core/axis/axis_view.h"
#include "mc_library/core/module/mc_list.h"
#include "shared/status.h"

namespace vrd7::mc {

enum class ObjectKind : u8 { none, axis, manager, multiAxisTrace };

// Passed by value and used for one call, like an AxisView.
class NcObjectView {
public:
    NcObjectView() = default;

    // Empty when the library did not obtain the record.
    static NcObjectView manager();
    static NcObjectView multiAxisTrace();

    // For an address that a block has latched. Empty for null, and for an axis record that has lost its link since.
    static NcObjectView of(Addr32<void> latched);

    explicit operator bool() const { return kind_ != ObjectKind::none; }
    ObjectKind kind() const { return kind_; }
    bool isManager() const { return kind_ == ObjectKind::manager; }

    UserRecordHeader& header() const { return *header_; }
    msg_text_req& message() const { return *message_; }
    Addr32<void> record() const { return header_; }
    AxisView axis() const { return axis_; } // empty unless the object is an axis
    ncNET_GLOBAL& netGlobal() const;        // of the manager object only

    // The lock of the command area of the object's trace: the network trace's of the manager object, or the
    // multi-axis trace's. Null for an axis.
    KeyedLock* traceLock() const;

    // The reference by which the program names the object, as an Axis input holds it.
    u32 reference() const { return isManager() ? managerReference : record().bits(); }

private:
    NcObjectView(ObjectKind kind, UserRecordHeader* header, msg_text_req* message, AxisView axis = {})
        : kind_{kind}, header_{header}, message_{message}, axis_{axis}
    {
    }

    ObjectKind kind_ = ObjectKind::none;
    UserRecordHeader* header_ = nullptr;
    msg_text_req* message_ = nullptr;
    AxisView axis_;
};

struct ObjectResult {
    NcObjectView object;
    Error error = Error::none;
};

// The object of an Axis input that also takes 0xFFFFFFFF for the manager object, which libraryInitFailed says that
// the library lacks. Any other reference must pass axisValid().
ObjectResult objectOf(AxisRef reference, Addr32<void> latched);

// Submits an NC action on the object, as McNcaction() does on an axis.
Status McNcaction(NcObjectView object, u16 subject, u16 action, FbId id);

} // namespace vrd7::mc
