// The entries of a caller's parameter list, in all their formats. The list may lie at any alignment. Nothing here
// touches a channel or an object, so whoever transfers a list can use it.
#pragma once

#include "nc_manager/channels/request.h"
#include "shared/par_list.h"

namespace vrd7::man {

// 0 for an unknown format.
u32 entry_size(ParListFormat format);

// What is wrong with a list's header, or Error::none.
Error par_list_input_ok(const ParListHeader* header);

// One entry of a list with a valid header. A function that finds it unusable answers with the error record to report.
class list_entry {
public:
    list_entry(ParListFormat format, u8* entries, u32 index);

    ParId par_id() const { return load<ParId>(bytes_); }

    err_rec make_write(par_request& request, bool reserved_allowed) const;
    // When the drive has taken the value.
    void update_shadow() const;
    // When the drive has not answered, and may have either value. All ones stand for that.
    void forget_shadow() const;

    err_rec make_read(par_request& request, bool reserved_allowed) const;
    err_rec store(Bytes answer) const;

private:
    bool is_text() const { return format_ == ParListFormat::shortText || format_ == ParListFormat::longText; }
    std::span<char> text() const;
    u8* value() const;
    MutableBytes shadow() const;
    err_rec check(bool reserved_allowed) const;
    err_rec fault(Error number) const { return {par_id(), number, index_}; }

    ParListFormat format_;
    u32 index_;
    MutableBytes bytes_;
};

} // namespace vrd7::man
