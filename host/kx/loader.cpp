#include "host/kx/loader.h"

#include "host/kx/fatal.h"
#include "platform/loader.h"

#include <dlfcn.h>

namespace vrd7::host::os {
namespace {

template <typename Function>
Function* entryOf(void* library, const char* name)
{
    void* entry = dlsym(library, name);
    if (entry == nullptr)
        fatal("a module lacks an entry: ", dlerror());
    return reinterpret_cast<Function*>(entry);
}

// Both libraries define the same two names, so each must be asked through its own handle. The program links them,
// which is why they are found by their bare names and never need closing.
ModuleEntries entriesOf(const char* soname)
{
    void* library = dlopen(soname, RTLD_LAZY);
    if (library == nullptr)
        fatal("a module cannot be loaded: ", dlerror());
    auto* init = entryOf<decltype(__QVZ__ENTRY_INIT__)>(library, "__QVZ__ENTRY_INIT__");
    auto* exit = entryOf<decltype(__QVZ__ENTRY_EXIT__)>(library, "__QVZ__ENTRY_EXIT__");
    if (reinterpret_cast<std::uintptr_t>(init) > UINT32_MAX)
        fatal("something else occupies the link address of this module, so it lies above 4 GiB: ", soname);
    return {init, exit};
}

} // namespace

Library openManager()
{
    return {buildModuleImage({.name = "vrd7man", .type = kx::systemModule}), entriesOf("VRD7MAN.so")};
}

Library openMotionLibrary()
{
    return {buildModuleImage({.name = "vrd7_mc", .type = kx::libraryModule}), entriesOf("VRD7_MC.so")};
}

} // namespace vrd7::host::os
