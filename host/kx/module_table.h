// Module memory and the table of installed modules, which stands behind both module interfaces.
#pragma once

#include "host/kx/arena.h"
#include "platform/modules.h"

#include <map>
#include <string_view>
#include <vector>

namespace vrd7::host::os {

struct ModuleMemory {
    Block block;
    u8 type = kx::unknownMemory;
};

// What the table keeps of a module beside its public row.
struct InstalledModule {
    ModuleMemory memory;
    char name[kx::maxModuleNameLength + 1] = {};
    u32 attachments = 0;
};

class ModuleTable {
public:
    ModuleTable();

    // Module memory that is not installed. Null when there is no room.
    u8* allocate(u8 memoryType, u32 size);
    bool release(const void* block) { return loose_.erase(block) != 0; }
    std::size_t looseBlockCount() const { return loose_.size(); }
    // Whether installed or not.
    const ModuleMemory* memoryAt(const void* block) const;

    // A module keeps the row of the one that it replaces.
    kx::Status install(void* block, kx::ModuleHandle& module);
    // Installs a copy of the image, under a new name if one is given.
    kx::Status installCopy(Bytes image, u8 memoryType, const kx::PackedName* name, kx::ModuleHandle& module);
    void remove(kx::ModuleHandle module);

    kx::ModuleHandle find(std::string_view name) const;
    // The first module whose ident is greater.
    kx::ModuleHandle after(u32 ident) const;
    kx::ModuleHandle withIdent(u32 ident) const;
    u32 identOf(kx::ModuleHandle module) const;
    InstalledModule& operator[](kx::ModuleHandle module) { return modules_[identOf(module) - 1]; }
    kx::SystemTable rows() const;

    void powerOff();

private:
    static constexpr u32 capacity = 512;

    std::map<const void*, ModuleMemory> loose_;
    Block rowMemory_ = Block::zeroed(capacity * sizeof(kx::ModuleEntry));
    kx::ModuleEntry* rows_;
    std::vector<InstalledModule> modules_; // one a row; never moves, since names are handed out
};

} // namespace vrd7::host::os
