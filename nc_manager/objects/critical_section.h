// Holding one of the manager's critical sections, and the test-and-set that is built on them.
#pragma once

#include "platform/kernel.h"

namespace vrd7::man {

// Holds a section to the end of the scope; its holder may enter it again. Until start-up has created the sections
// there is no second task, so an ident of 0 holds nothing.
class [[nodiscard]] critical_section {
public:
    explicit critical_section(kx::Ident section)
        : section_{section}, entered_{section != 0 && RtkEnterCriticalSection(section) == kx::ok}
    {
    }

    ~critical_section()
    {
        if (entered_)
            RtkLeaveCriticalSection(section_);
    }

    critical_section(const critical_section&) = delete;
    critical_section& operator=(const critical_section&) = delete;

    bool entered() const { return entered_; }

private:
    kx::Ident section_;
    bool entered_;
};

// Turns a flag of 0 into 1. False when the flag is taken already or the section cannot be entered.
inline bool sem_alloc(u8& flag, kx::Ident section)
{
    const critical_section guard{section};
    if (!guard.entered() || flag != 0)
        return false;
    flag = 1;
    return true;
}

} // namespace vrd7::man
