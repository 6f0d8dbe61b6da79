#include "host/kx/fatal.h"
#include "host/kx/image_format.h"
#include "host/kx/system.h"

namespace vrd7::host::os {
namespace {

ModuleTable& table()
{
    return theSystem().modules;
}

kx::ModuleEntry rowFor(const u8* image)
{
    const auto header = load<kx::ImageHeader>({image, sizeof(kx::ImageHeader)});
    const kx::ImageInfo info = infoOf(image);
    return {header.name, image, static_cast<u16>(info.version << 8 | info.revision), header.type};
}

kx::Status installFor(std::string_view function, void* image, kx::ModuleHandle& module)
{
    const ModuleMemory* memory = table().memoryAt(image);
    if (memory == nullptr || !holdsImage(memory->block.bytes()))
        return kx::invalidImage;
    char name[kx::maxModuleNameLength + 1];
    const kx::ModuleEntry row = rowFor(memory->block.data());
    conv_qvstr2asc(&row.name, name);
    if (const kx::Status failure = injectedFailure(function, name))
        return failure;
    return table().install(image, module);
}

} // namespace

ModuleTable::ModuleTable() : rows_{new (rowMemory_.data()) kx::ModuleEntry[capacity]{}}
{
    modules_.reserve(capacity);
}

u8* ModuleTable::allocate(u8 memoryType, u32 size)
{
    Block block = Block::dirty(size);
    u8* start = block.data();
    if (block)
        loose_[start] = {std::move(block), memoryType};
    return start;
}

const ModuleMemory* ModuleTable::memoryAt(const void* block) const
{
    for (const InstalledModule& module : modules_)
        if (block != nullptr && module.memory.block.data() == block)
            return &module.memory;
    return lookUp(loose_, block);
}

kx::Status ModuleTable::install(void* block, kx::ModuleHandle& module)
{
    ModuleMemory* memory = lookUp(loose_, block);
    if (memory == nullptr || !holdsImage(memory->block.bytes()))
        return kx::invalidImage;
    if (const kx::Status damage = MO_chk_checksum(block, kx::verifyChecksum))
        return damage;
    const kx::ModuleEntry row = rowFor(memory->block.data());
    InstalledModule installed;
    if (conv_qvstr2asc(&row.name, installed.name) != kx::ok)
        return kx::invalidImage;

    const kx::ModuleHandle replaced = find(installed.name);
    if (replaced != nullptr && (*this)[replaced].attachments != 0)
        return kx::notOwner;
    if (replaced == nullptr && modules_.size() == capacity)
        return kx::full;
    if (replaced == nullptr)
        modules_.emplace_back();

    const std::size_t index = replaced != nullptr ? identOf(replaced) - 1 : modules_.size() - 1;
    installed.memory = std::move(*memory);
    loose_.erase(block);
    modules_[index] = std::move(installed);
    rows_[index] = row;
    module = &rows_[index];
    return kx::ok;
}

kx::Status ModuleTable::installCopy(Bytes image, u8 memoryType, const kx::PackedName* name, kx::ModuleHandle& module)
{
    if (!holdsImage(image))
        return kx::invalidImage;
    u8* copy = allocate(memoryType, static_cast<u32>(image.size()));
    if (copy == nullptr)
        return kx::outOfMemory;
    copyBytes({copy, image.size()}, image);
    if (name != nullptr)
        store({copy + offsetof(kx::ImageHeader, name), sizeof *name}, *name);
    MO_chk_checksum(copy, kx::writeChecksum);
    const kx::Status status = install(copy, module);
    release(copy);
    return status;
}

void ModuleTable::remove(kx::ModuleHandle module)
{
    const u32 index = identOf(module) - 1;
    modules_[index] = {};
    rows_[index] = {};
}

kx::ModuleHandle ModuleTable::find(std::string_view name) const
{
    for (std::size_t index = 0; index < modules_.size(); ++index)
        if (rows_[index].image != nullptr && name == modules_[index].name)
            return &rows_[index];
    return nullptr;
}

kx::ModuleHandle ModuleTable::after(u32 ident) const
{
    for (std::size_t index = ident; index < modules_.size(); ++index)
        if (rows_[index].image != nullptr)
            return &rows_[index];
    return nullptr;
}

kx::ModuleHandle ModuleTable::withIdent(u32 ident) const
{
    return ident != 0 && ident <= modules_.size() && rows_[ident - 1].image != nullptr ? &rows_[ident - 1] : nullptr;
}

u32 ModuleTable::identOf(kx::ModuleHandle module) const
{
    if (module < rows_ || module >= rows_ + modules_.size())
        fatal("a module handle is not valid");
    return static_cast<u32>(module - rows_) + 1;
}

kx::SystemTable ModuleTable::rows() const
{
    return {rows_, sizeof(kx::ModuleEntry), static_cast<u32>(modules_.size())};
}

void ModuleTable::powerOff()
{
    loose_.clear();
    for (InstalledModule& module : modules_)
        module.attachments = 0;
}

extern "C" {

kx::Status MEM_gettyp(const void* image, u8* memoryType)
{
    const ModuleMemory* memory = table().memoryAt(image);
    *memoryType = memory != nullptr ? memory->type : kx::unknownMemory;
    return memory != nullptr ? kx::ok : kx::notFound;
}

kx::Status QvmAllocModuleMemory(u8 memoryType, u32 size, void** block)
{
    noteHeapCall();
    *block = nullptr;
    if (const kx::Status failure = injectedFailure(__func__))
        return failure;
    *block = table().allocate(memoryType, size);
    return *block != nullptr ? kx::ok : kx::outOfMemory;
}

kx::Status QvmFreeModuleMemory(void* block)
{
    noteHeapCall();
    return table().release(block) ? kx::ok : kx::invalidArgument;
}

kx::Status QvmFlushModuleMemory(void* block)
{
    return table().memoryAt(block) != nullptr ? injectedFailure(__func__) : kx::invalidArgument;
}

kx::ModuleHandle _moGetFirst()
{
    return table().after(0);
}

kx::ModuleHandle _moGetNext(kx::ModuleHandle module)
{
    return table().after(table().identOf(module));
}

kx::ModuleHandle _moFindByName(const char* name)
{
    return table().find(name);
}

u32 _moHandleToDataObjId(kx::ModuleHandle module)
{
    return table().identOf(module);
}

const char* _moGetNameRef(kx::ModuleHandle module)
{
    return table()[module].name;
}

const u8* _moGetModulePtr(kx::ModuleHandle module)
{
    return module->image;
}

u8 _moGetType(kx::ModuleHandle module)
{
    return module->type;
}

u8 _moGetMemType(kx::ModuleHandle module)
{
    return table()[module].memory.type;
}

u8 _moGetVersion(kx::ModuleHandle module)
{
    return static_cast<u8>(module->version >> 8);
}

u8 _moGetRevision(kx::ModuleHandle module)
{
    return static_cast<u8>(module->version);
}

kx::Status _moAttach(kx::ModuleHandle module)
{
    ++table()[module].attachments;
    return kx::ok;
}

kx::Status _moDetach(kx::ModuleHandle module)
{
    u32& attachments = table()[module].attachments;
    if (attachments == 0)
        return kx::notOwner;
    --attachments;
    return kx::ok;
}

kx::Status _moOffset(kx::ModuleHandle module, u32 section, u32* offset)
{
    const std::optional<Bytes> bytes = sectionOf(module->image, section);
    if (!bytes)
        return kx::invalidImage;
    *offset = static_cast<u32>(bytes->data() - module->image);
    return kx::ok;
}

kx::Status _moReadS(kx::ModuleHandle module, u32 offset, void* buffer, u32 length)
{
    ByteReader image{table()[module].memory.block.bytes()};
    image.seek(offset);
    copyBytes({static_cast<u8*>(buffer), length}, image.take(length));
    return image.ok() ? kx::ok : kx::invalidArgument;
}

kx::Status _QV_installEx(void* image, u32, u32, kx::ModuleHandle* module)
{
    return installFor(__func__, image, *module);
}

kx::Status _SS_get_tab(u32 number, kx::SystemTable* rows)
{
    if (number != kx::moduleTable)
        return kx::notFound;
    *rows = table().rows();
    return kx::ok;
}

kx::ModuleHandle _MO_modul_search(const char* name)
{
    return table().find(name);
}

kx::Status _QV_install(void* image, u32, u32* index, kx::ModuleHandle* module)
{
    const kx::Status status = installFor(__func__, image, *module);
    if (status == kx::ok)
        *index = table().identOf(*module) - 1;
    return status;
}

kx::Status _CopyQvmModuleByName(const char* name, const char* nameOfCopy)
{
    if (const kx::Status failure = injectedFailure(__func__, name))
        return failure;
    kx::ModuleHandle module = table().find(name);
    if (module == nullptr)
        return kx::notFound;
    kx::PackedName packed{};
    if (const kx::Status badName = conv_asc2qvstr(nameOfCopy, &packed))
        return badName;
    const ModuleMemory& original = table()[module].memory;
    return table().installCopy(original.block.bytes(), original.type, &packed, module);
}

} // extern "C"
} // namespace vrd7::host::os
