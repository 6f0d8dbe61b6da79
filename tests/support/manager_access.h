// Reaching the NC manager as its clients do.
#pragma once

#include "platform/kernel.h"
#include "platform/nc_global.h"
#include "shared/nc_records.h"

namespace vrd7::host {

struct Allocation {
    Status status;
    void* address;

    template <typename T>
    T* as() const
    {
        return reinterpret_cast<T*>(address);
    }
};

inline Allocation allocate(AllocRequest request)
{
    void* address = nullptr;
    const Status status = ncalloc(request.net, request.node, request.type, request.sub, &address);
    return {status, address};
}

inline Allocation accessByName(const char* name, u16 mode = 0)
{
    void* address = nullptr;
    const Status status = ncaccess(mode, name, &address);
    return {status, address};
}

// Of a manager that has started.
inline nc_list_head& ncList()
{
    return *allocate(alloc::ncList).as<nc_list_head>();
}

// A task, a FIFO or a critical section.
inline bool kernelHas(const char* name)
{
    kx::Ident ident = 0;
    return RtkGetIdent(name, &ident) == kx::ok;
}

} // namespace vrd7::host
